/*
 * Keeps one flat list of observers and calls those whose name matches, in the order they were
 * added. Both postNotificationName() overloads build a Notification for post(), which looks each
 * entry up again by id just before calling it. No lock guards the list, so adding, removing and
 * posting belong on one thread.
 */
#include "NotificationCenter.h"
#include <algorithm>

NotificationCenter &NotificationCenter::defaultCenter() {
  static NotificationCenter c;
  return c;
}

void NotificationCenter::addObserver(QObject *owner, const QString &name, Handler handler) {
  entries_.push_back({next_++, owner, name, std::make_shared<Handler>(std::move(handler))});
  // An owner is connected to destroyed once, however many names it observes. removeObserver()
  // leaves it in watched_, so observing again adds no second connection.
  if (owner && std::find(watched_.begin(), watched_.end(), owner) == watched_.end()) {
    watched_.push_back(owner);
    QObject::connect(owner, &QObject::destroyed, [this, owner]() {
      removeObserver(owner);
      watched_.erase(std::remove(watched_.begin(), watched_.end(), owner), watched_.end());
    });
  }
}

void NotificationCenter::removeObserver(QObject *owner) {
  std::erase_if(entries_, [owner](const Entry &e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(QObject *owner, const QString &name) {
  std::erase_if(entries_, [&](const Entry &e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::postNotificationName(const QString &name, QObject *object, const QVariantMap &userInfo) {
  post({name, object, {}, userInfo});
}

void NotificationCenter::postNotificationName(const QString &name, const QVariant &objectValue,
                                              const QVariantMap &userInfo) {
  post({name, nullptr, objectValue, userInfo});
}

void NotificationCenter::post(const Notification &n) {
  // Snapshot ids first: handlers may add or remove observers while we deliver.
  std::vector<quint64> ids;
  for (const Entry &e : entries_)
    if (e.name == n.name) ids.push_back(e.id);
  for (quint64 id : ids) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry &e) { return e.id == id; });
    if (it == entries_.end()) continue;  // removed by an earlier handler
    // This shared reference keeps the handler alive while it runs, even if it removes its own
    // entry.
    std::shared_ptr<Handler> h = it->handler;
    (*h)(n);
  }
}

int NotificationCenter::observerCount(const QString &name) const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.name == name; }));
}
