#include "platform/desktop/memorypolicy.h"

#include <malloc.h>

namespace tockbell {

void returnLargeBlocksWhenFreed()
{
#ifdef M_MMAP_THRESHOLD
    // glibc's own starting value; setting it turns off the raising.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

} // namespace tockbell
