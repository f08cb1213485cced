#pragma once

namespace tockbell {

// The look of the windows: the desktop's own style, set up before the first window exists.
void InitXPStyles();

} // namespace tockbell
