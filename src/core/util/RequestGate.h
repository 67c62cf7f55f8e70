#pragma once
// One request a tap. A button that sends stays on while its request runs, so
// the second click of a double click would send the request again (two
// identical feedback entries, two publishes). The page holds a gate for the
// action: the tap goes ahead only when begin() opens it, and the request's
// answer (or failure) calls end(), so the member can try again.
class RequestGate {
 public:
  // False while the last tap's request is still out.
  bool begin() {
    if (busy_) return false;
    busy_ = true;
    return true;
  }
  void end() { busy_ = false; }
  bool isBusy() const { return busy_; }

 private:
  bool busy_ = false;
};
