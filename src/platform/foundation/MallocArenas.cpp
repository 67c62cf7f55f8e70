#include "MallocArenas.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// One arena by default: two, four and eight measured in turn gave a burst no
// shorter blocks and held more memory (docs/im-protocol.md).
void MallocArenas::limit(int count) {
#if defined(__GLIBC__)
  // A limit given in the environment wins, so other settings can be measured.
  if (std::getenv("MALLOC_ARENA_MAX")) return;
  if (count > 0) mallopt(M_ARENA_MAX, count);
#else
  (void)count;
#endif
}
