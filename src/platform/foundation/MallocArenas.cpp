#include "MallocArenas.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// Eight arenas: with one, the main thread waited on the allocator's lock behind
// the link's and the store's threads in a burst (blocks over 33 ms with the chat
// open); eight keep every burst under it with its growth under the 60 MB goal
// (docs/im-protocol.md).
void MallocArenas::limit(int count) {
#if defined(__GLIBC__)
  // A limit given in the environment wins, so other settings can be measured.
  if (std::getenv("MALLOC_ARENA_MAX")) return;
  if (count > 0) mallopt(M_ARENA_MAX, count);
#else
  (void)count;
#endif
}
