#pragma once
// The microphone permission. A desktop has no permission prompt: the request
// is offered and answers at once with whether a microphone is there (the
// system's or a simulated one).
#include <functional>

class RecordPermission {
 public:
  using Answer = std::function<void(bool granted)>;

  // Whether the system offers a permission request at all.
  static bool isRequestOffered();
  // Asks for the permission; answer may run before this returns (always here).
  static void request(const Answer &answer);
};
