/*
 * Keeps, for a messaging service, how many sign-outs are still to be refused and with which error.
 * A test sets the count with failNext, imSignOutRefusal uses up one refusal per call, and
 * failuresLeft reads the rest. They share one static table, and its mutex guards every access.
 */
#include "ImSignOutTestSeam.h"

#include <QHash>
#include <QMutex>
#include <QPair>

#include "ImChatService.h"
#include "ImSignOutRefusal.h"

namespace {
// The refusals still to come, by service; a service that goes takes its own with it.
struct SignOutSeamRefusals {
  QMutex mutex;
  QHash<const ImChatService *, QPair<int, ImError>> left;
  QHash<const ImChatService *, QMetaObject::Connection> watched;
};
SignOutSeamRefusals &signOutSeamRefusals() {
  static SignOutSeamRefusals refusals;
  return refusals;
}
}  // namespace

std::optional<ImError> imSignOutRefusal(const ImChatService *service) {
  SignOutSeamRefusals &r = signOutSeamRefusals();
  QMutexLocker lock(&r.mutex);
  auto it = r.left.find(service);
  if (it == r.left.end()) return std::nullopt;
  const ImError error = it->second;
  // With a count of 2 the first call leaves 1 and the second removes the entry.
  if (--it->first <= 0) r.left.erase(it);
  return error;
}

void ImSignOutTestSeam::failNext(const ImChatService *service, int count, const ImError &error) {
  SignOutSeamRefusals &r = signOutSeamRefusals();
  QMutexLocker lock(&r.mutex);
  if (count <= 0) {
    r.left.remove(service);
    return;
  }
  r.left.insert(service, {count, error});
  // One connection per service is enough, however often failNext is called.
  if (!r.watched.contains(service))
    r.watched.insert(service, QObject::connect(service, &QObject::destroyed, [service] {
      SignOutSeamRefusals &gone = signOutSeamRefusals();
      QMutexLocker goneLock(&gone.mutex);
      gone.left.remove(service);
      gone.watched.remove(service);
    }));
}

int ImSignOutTestSeam::failuresLeft(const ImChatService *service) {
  SignOutSeamRefusals &r = signOutSeamRefusals();
  QMutexLocker lock(&r.mutex);
  // An absent service yields a default pair, so 0.
  return r.left.value(service).first;
}
