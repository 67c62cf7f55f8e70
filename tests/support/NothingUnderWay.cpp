/*
 * Both waits poll on the calling thread and turn its event loop between checks, so replies can
 * land meanwhile; the second feeds the registry's count to the first.
 */
#include "NothingUnderWay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include "UnderWay.h"

namespace TestSupport {

std::string waitUntilQuiet(const std::function<bool()> &idle, const std::function<QString()> &underWay,
                           int timeoutMs) {
  QElapsedTimer t;
  t.start();
  int quiet = 0;
  for (;;) {
    const bool now = idle();
    quiet = now ? quiet + 1 : 0;
    // At 5, the sixth idle check in a row returns, even past the timeout.
    if (quiet > kQuietTurns) return {};
    if (t.elapsed() >= timeoutMs)
      return QStringLiteral("still under way after %1 ms: %2").arg(timeoutMs).arg(underWay()).toStdString();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // processEvents alone can leave deleteLater objects alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!now) QThread::msleep(1);
  }
}

std::string waitUntilNothingUnderWay(const std::function<int()> &ignored, int timeoutMs) {
  return waitUntilQuiet([&] { return UnderWay::total() <= (ignored ? ignored() : 0); }, [] { return UnderWay::describe(); },
                        timeoutMs);
}

}  // namespace TestSupport
