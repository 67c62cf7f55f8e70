#pragma once
// Requests that reached no route of the stand-in, as "METHOD /path" (no
// query: it may carry secrets). Process-wide and header only, so the test
// runner can read what an in-process stand-in recorded without linking it.
// Any thread.
#include <mutex>
#include <string>
#include <vector>

namespace UnservedRequests {

inline std::mutex &lock() {
  static std::mutex m;
  return m;
}

inline std::vector<std::string> &seen() {
  static std::vector<std::string> list;
  return list;
}

inline void record(const std::string &request) {
  std::lock_guard<std::mutex> guard(lock());
  seen().push_back(request);
}

// What was recorded since the last take, oldest first; clears the record.
inline std::vector<std::string> take() {
  std::lock_guard<std::mutex> guard(lock());
  std::vector<std::string> out;
  out.swap(seen());
  return out;
}

}  // namespace UnservedRequests
