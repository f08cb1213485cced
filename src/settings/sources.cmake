target_sources(tockbell_core PRIVATE
    settings/conversions.cpp
    settings/loosevalue.cpp
    settings/settingsio.cpp
    settings/settingsrecord.cpp
)
