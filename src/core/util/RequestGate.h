#pragma once
// One request a tap. A button that sends stays on while its request runs,
// and a host that answers at once answers before the second click of a double
// click lands: the page holds a gate for the action, and the tap goes ahead
// only when begin() opens it. The request's answer calls end().
//
// A send (feedback, a signature, a publish, a join, a pen-pal ask) is `Once`:
// a refused or failed send may be tried again, but after the host took it the
// same tap sends nothing more until the member changes what it would send
// (`what`, the page's text or the thing asked for) or the page goes.
//
// A switch (follow / unfollow) is `Toggle`: it takes one change per
// double-click time, so the second click of a double click never takes the
// first change back. Rows that show the same switch are made and refilled at
// will, so that time is kept per switch (`what`, such as "follow:100231") for
// the whole app, not per row.
#include <QString>

class RequestGate {
 public:
  enum class Kind { Once, Toggle };
  explicit RequestGate(Kind kind = Kind::Once) : kind_(kind) {}

  // Whether the tap that would send `what` goes ahead; false while this
  // gate's last request is still out.
  bool begin(const QString &what = QString());
  // The answer came; `taken` when the host did what was asked. May follow a
  // plain end() of the same request, once its outcome is read.
  void end(bool taken = false);
  bool isBusy() const { return busy_; }

 private:
  Kind kind_;
  bool busy_ = false;
  bool sent_ = false;
  QString pending_, sentWhat_;
};
