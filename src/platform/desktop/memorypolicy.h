#pragma once

namespace tockbell {

// A resident program holds little, but a long message passes through blocks of many megabytes
// while it is read, saved and shown. Once such a block is freed, glibc raises the size from
// which it maps blocks of their own to that block's size and serves later ones from its heap,
// which it seldom gives back: the process would hold its peak for good. A fixed size keeps
// every large block mapped, so it goes back to the system when freed.
void returnLargeBlocksWhenFreed();

} // namespace tockbell
