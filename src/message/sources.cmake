target_sources(tockbell_core PRIVATE
    message/frmmessage.cpp
)
