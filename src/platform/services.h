#pragma once

#include "platform/mdlgeneral.h"

namespace tockbell {

class Clock;
class KeyState;
class MessageBoxService;
class ProcessControl;
class SoundService;

// The platform services the windows use; the program passes the real ones, tests fakes.
struct Services {
    Clock *clock = nullptr;
    MessageBoxService *messageBox = nullptr;
    ProcessControl *process = nullptr;
    SoundService *sound = nullptr;
    KeyState *keys = nullptr;
    UrlOpener openUrl;
};

} // namespace tockbell
