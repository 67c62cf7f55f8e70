#include "CallCenter.h"

#include <QList>
#include <algorithm>

#include "Dispatch.h"

namespace callCenterFile {
QList<CallCenter *> &liveCenters() {
  // Never destroyed: a centre held in a static may go after it at exit.
  static auto *centers = new QList<CallCenter *>;  // main thread
  return *centers;
}
}  // namespace callCenterFile

CallCenter::CallCenter() { callCenterFile::liveCenters().append(this); }

CallCenter::~CallCenter() { callCenterFile::liveCenters().removeAll(this); }

void CallCenter::simulateCallEvent(CallState state) {
  Dispatch::mainAsync([state]() {
    const QList<CallCenter *> centers = callCenterFile::liveCenters();
    for (CallCenter *c : centers) {
      // A centre released by an earlier handler of this round hears nothing.
      if (callCenterFile::liveCenters().contains(c) && c->handler_) c->handler_(state);
    }
  });
}
