#pragma once
// Where the receive path spends the main thread, by step, for the burst
// benchmark's report of long stalls. Only a thread that switched it on
// (`traced`) counts; elsewhere a scope costs one thread-local load. Nested
// scopes count their own time only.
#include <array>
#include <chrono>
#include <cstdint>

namespace ImBusyTrace {

enum Step { FrameDecode, Receive, StoreWrite, Confirm, Listeners, ListRefresh, ListRead, ListReload, StoreWait, kSteps };

inline const char *stepName(int step) {
  static const char *const names[kSteps] = {"frame decode", "receive", "store write", "confirm", "listeners",
                                            "list refresh", "list read", "list reload", "store wait"};
  return step >= 0 && step < kSteps ? names[step] : "?";
}

inline thread_local bool traced = false;
inline thread_local std::array<std::int64_t, kSteps> spentNs{};
inline thread_local std::array<int, kSteps> calls{};

class Scope {
 public:
  explicit Scope(Step step) : step_(step), on_(traced) {
    if (!on_) return;
    parent_ = current();
    current() = this;
    start_ = now();
  }
  ~Scope() {
    if (!on_) return;
    const std::int64_t took = now() - start_;
    spentNs[step_] += took - childNs_;
    ++calls[step_];
    if (parent_) parent_->childNs_ += took;
    current() = parent_;
  }
  Scope(const Scope &) = delete;
  Scope &operator=(const Scope &) = delete;

 private:
  static std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  static Scope *&current() {
    static thread_local Scope *top = nullptr;
    return top;
  }
  Step step_;
  bool on_;
  Scope *parent_ = nullptr;
  std::int64_t start_ = 0;
  std::int64_t childNs_ = 0;
};

}  // namespace ImBusyTrace
