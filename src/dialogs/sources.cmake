target_sources(tockbell_core PRIVATE
    dialogs/accessibility.cpp
    dialogs/frmabout.cpp
    dialogs/frminput.cpp
    dialogs/frmsettings.cpp
    dialogs/linkmouse.cpp
)
