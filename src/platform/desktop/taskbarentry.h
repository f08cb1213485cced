#pragma once

class QWidget;

namespace tockbell {

// Keeps a top-level window off the taskbar and the pager (on X11 the window manager states
// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER), without changing how it is
// decorated, stacked or focused. Call it while the window is hidden, before each showing: a
// window manager drops the states of a window that is hidden. Does nothing off X11.
void keepOffTaskbar(QWidget *window);

} // namespace tockbell
