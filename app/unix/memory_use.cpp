#include "app/memory_use.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarvelo {

// glibc maps a large block of its own and unmaps it when freed, but by default raises that
// threshold to the size of each such block freed, after which the batches' blocks stay in the
// heap, scattered, once freed. A fixed threshold keeps them apart.
void give_large_blocks_back() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace tarvelo
