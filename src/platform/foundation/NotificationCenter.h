#pragma once
// Named notifications with an object and user info, delivered synchronously
// on the posting thread (the main thread). An observer is removed with its owner.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

struct Notification {
  QString name;
  QObject *object = nullptr;
  QVariant objectValue;  // a value posted as the object (a dictionary, a text)
  QVariantMap userInfo;
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification &)>;
  static NotificationCenter &defaultCenter();

  // The observer lives until removeObserver(owner) or until owner is destroyed.
  void addObserver(QObject *owner, const QString &name, Handler handler);
  void removeObserver(QObject *owner);
  void removeObserver(QObject *owner, const QString &name);

  void postNotificationName(const QString &name, QObject *object = nullptr, const QVariantMap &userInfo = {});
  void postNotificationName(const QString &name, const QVariant &objectValue, const QVariantMap &userInfo = {});
  void post(const Notification &n);

  int observerCount(const QString &name) const;

 private:
  NotificationCenter() = default;
  struct Entry {
    quint64 id;
    QObject *owner;
    QString name;
    std::shared_ptr<Handler> handler;
  };
  std::vector<Entry> entries_;
  quint64 next_ = 1;
  std::vector<QObject *> watched_;
};
