#pragma once
// Named events that travel up the responder chain: a view sends an event and
// each responder on the way either handles it or passes it on. A QObject
// takes part by also deriving from ResponderRouter; objects that do not are
// passed over. The next responder of an object is the one linked with
// setNextResponder (a root view links to its controller), else its parent.
#include <QObject>
#include <QString>
#include <QVariantMap>

class ResponderRouter {
 public:
  virtual ~ResponderRouter() = default;

  // Override to handle the names you know; call the inherited form for the
  // others. The inherited form passes the event to the next responder; at
  // the end of the chain the event is dropped.
  virtual void routerEventWithName(const QString &name, const QVariantMap &userInfo);

  // Sends an event from `sender`: to sender itself when it takes part,
  // otherwise to the first responder above it.
  static void sendRouterEvent(QObject *sender, const QString &name, const QVariantMap &userInfo);
  // Passes an event to the first responder above `from`.
  static void passRouterEvent(QObject *from, const QString &name, const QVariantMap &userInfo);

  static void setNextResponder(QObject *object, QObject *next);
  static QObject *nextResponder(QObject *object);
};
