#include "Dispatch.h"
#include "UnderWay.h"
#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QRunnable>
#include <QMutex>
#include <QWaitCondition>
#include <algorithm>
#include <cerrno>
#include <deque>
#include <mutex>
#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace Dispatch {

// Each job counts as work under way until it has run (UnderWay): what it
// posts or starts is counted before it ends.
void mainAsync(std::function<void()> fn) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [fn = std::move(fn), hold = UnderWay::Hold(UnderWay::Kind::Work)]() { fn(); },
      Qt::QueuedConnection);
}

void mainAsync(QObject *guard, std::function<void()> fn) {
  QPointer<QObject> g(guard);
  mainAsync([g, fn = std::move(fn)]() {
    if (g) fn();
  });
}

void globalAsync(std::function<void()> fn) {
  QThreadPool::globalInstance()->start([fn = std::move(fn), hold = UnderWay::Hold(UnderWay::Kind::Work)]() {
    setBackgroundPriority();
    fn();
  });
}

Clock::TimerId after(double seconds, std::function<void()> fn) {
  return Clock::instance().schedule(seconds, std::move(fn));
}

Clock::TimerId after(double seconds, QObject *guard, std::function<void()> fn) {
  QPointer<QObject> g(guard);
  return after(seconds, [g, fn = std::move(fn)]() {
    if (g) fn();
  });
}

void cancel(Clock::TimerId id) {
  if (id) Clock::instance().cancel(id);
}

void once(std::once_flag &flag, const std::function<void()> &fn) { std::call_once(flag, fn); }

void setBackgroundPriority() {
  thread_local bool lowered = false;
  if (lowered) return;
  const QCoreApplication *app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) return;
  lowered = true;
#if defined(__linux__)
  // The nice value is each thread's own on Linux. Workers go ten steps below
  // the main thread (whose id is the process id), so a process started niced
  // still has its workers below its main thread. Measured from the main
  // thread, not from this one: a thread made by a lowered one starts lowered
  // and must not step down again. 19 is as low as a thread goes.
  constexpr int kBackgroundSteps = 10;
  constexpr int kLowestNice = 19;
  errno = 0;
  const int mainNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  if (errno != 0) return;
  const int target = std::min(mainNice + kBackgroundSteps, kLowestNice);
  const id_t self = static_cast<id_t>(gettid());
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, self);
  if (errno == 0 && now < target) setpriority(PRIO_PROCESS, self, target);
#endif
}

struct SerialQueue::Impl {
  QString label;
  QMutex mutex;
  QWaitCondition idle;
  std::deque<std::function<void()>> jobs;
  bool running = false;
};

SerialQueue::SerialQueue(const QString &label) : d(std::make_shared<Impl>()) { d->label = label; }
SerialQueue::~SerialQueue() { drain(); }

void SerialQueue::async(std::function<void()> fn) {
  std::shared_ptr<Impl> impl = d;
  QMutexLocker lock(&impl->mutex);
  impl->jobs.push_back([fn = std::move(fn), hold = UnderWay::Hold(UnderWay::Kind::Work)]() { fn(); });
  if (impl->running) return;
  impl->running = true;
  QThreadPool::globalInstance()->start([impl]() {
    setBackgroundPriority();
    for (;;) {
      std::function<void()> job;
      {
        QMutexLocker l(&impl->mutex);
        if (impl->jobs.empty()) {
          impl->running = false;
          impl->idle.wakeAll();
          return;
        }
        job = std::move(impl->jobs.front());
        impl->jobs.pop_front();
      }
      job();
    }
  });
}

void SerialQueue::drain() {
  QMutexLocker lock(&d->mutex);
  while (d->running) d->idle.wait(&d->mutex);
}

}  // namespace Dispatch

RepeatingTimer::~RepeatingTimer() { stop(); }

void RepeatingTimer::start(double interval, std::function<void()> fn) {
  stop();
  interval_ = interval;
  fn_ = std::move(fn);
  active_ = true;
  arm();
}

void RepeatingTimer::arm() {
  std::weak_ptr<int> alive = alive_;
  id_ = Dispatch::after(interval_, [this, alive]() {
    if (alive.expired() || !active_) return;
    arm();  // re-arm first so fn may stop() the timer
    auto fn = fn_;
    fn();
  });
}

void RepeatingTimer::stop() {
  if (!active_) return;
  active_ = false;
  Dispatch::cancel(id_);
  id_ = 0;
}
