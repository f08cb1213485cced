#pragma once

#include "platform/keystate.h"

#include <memory>

namespace tockbell {

// Ctrl, Shift and F1 followed through XInput2 raw key events on the root window, seeded with
// XQueryKeymap when watching starts. No key is grabbed.
class X11KeyState final : public KeyState {
    Q_OBJECT
public:
    // Null when the platform is not xcb or the server lacks XInput 2.2.
    static std::unique_ptr<X11KeyState> create(QObject *parent = nullptr);
    ~X11KeyState() override;

    void setWatching(bool on) override;
    std::int16_t keyState(int virtualKey) override;

private:
    X11KeyState(QObject *parent);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tockbell
