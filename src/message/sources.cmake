target_sources(tockbell_core PRIVATE
    message/frmmessage.cpp
    message/messagepanel.cpp
    message/messageshape.cpp
)
