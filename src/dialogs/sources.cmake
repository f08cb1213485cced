target_sources(tockbell_core PRIVATE
    dialogs/frmsettings.cpp
)
