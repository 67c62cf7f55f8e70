#pragma once
// The allocator's arenas. glibc gives threads arenas of their own; what a
// worker allocated and freed stays resident there beside the live data, so
// the app and its benchmarks share the one limit set here before any thread
// starts.
namespace MallocArenas {
inline constexpr int kDefaultCount = 8;
// At most `count` arenas (the main one included); no effect off glibc or
// when MALLOC_ARENA_MAX is set.
void limit(int count = kDefaultCount);
}  // namespace MallocArenas
