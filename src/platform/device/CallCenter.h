#pragma once
// Cellular calls as the app hears of them. This machine has no telephony, so
// only tests raise call events (simulateCallEvent). Handlers run on the main
// queue.
#include <functional>

class CallCenter {
 public:
  enum class CallState { Dialing, Incoming, Connected, Disconnected };
  CallCenter();
  ~CallCenter();
  CallCenter(const CallCenter &) = delete;
  CallCenter &operator=(const CallCenter &) = delete;

  void setCallEventHandler(std::function<void(CallState)> handler) { handler_ = std::move(handler); }

  // Tests: a cellular call event reaches every live call centre.
  static void simulateCallEvent(CallState state);

 private:
  std::function<void(CallState)> handler_;
};
