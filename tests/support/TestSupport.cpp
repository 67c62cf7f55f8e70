/*
 * Waits for tests by turning the Qt event loop by hand against real time, and finds the source
 * tree.
 */
#include "TestSupport.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QThread>

// This clone's source folder (SourceRoot.cpp).
extern const char kAppSourceRoot[];

namespace TestSupport {
bool waitUntil(const std::function<bool()> &pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() >= timeoutMs) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // processEvents leaves deferred deletes alone while no outer event loop runs, so objects given
    // to deleteLater would outlive the wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
  }
  return true;
}

void pauseThenCheckNothing(int ms) { QTest::qWait(ms); }

QString sourceRoot() { return QString::fromUtf8(kAppSourceRoot); }
}  // namespace TestSupport
