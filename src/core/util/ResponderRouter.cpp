#include "ResponderRouter.h"
#include <QPointer>
#include "Responder.h"
#include <QSet>

namespace {
const char *const kNextResponder = ui::kNextResponderProperty;
// Responders that pass events on recurse; a chain linked into a loop must
// end instead of overflowing the stack.
constexpr int kMaxHops = 512;
thread_local int hops = 0;
struct HopGuard {
  HopGuard() { ++hops; }
  ~HopGuard() { --hops; }
};
}  // namespace

void ResponderRouter::routerEventWithName(const QString &name, const QVariantMap &userInfo) {
  // Only QObjects have a chain above them.
  passRouterEvent(dynamic_cast<QObject *>(this), name, userInfo);
}

void ResponderRouter::sendRouterEvent(QObject *sender, const QString &name, const QVariantMap &userInfo) {
  if (!sender) return;
  if (auto *r = dynamic_cast<ResponderRouter *>(sender)) {
    r->routerEventWithName(name, userInfo);
    return;
  }
  passRouterEvent(sender, name, userInfo);
}

void ResponderRouter::passRouterEvent(QObject *from, const QString &name, const QVariantMap &userInfo) {
  if (!from || hops >= kMaxHops) return;
  HopGuard guard;
  QSet<QObject *> seen{from};
  for (QObject *o = nextResponder(from); o && !seen.contains(o); o = nextResponder(o)) {
    seen.insert(o);
    if (auto *r = dynamic_cast<ResponderRouter *>(o)) {
      r->routerEventWithName(name, userInfo);
      return;
    }
  }
}

void ResponderRouter::setNextResponder(QObject *object, QObject *next) {
  if (!object) return;
  object->setProperty(kNextResponder, next ? QVariant::fromValue(QPointer<QObject>(next)) : QVariant());
}

QObject *ResponderRouter::nextResponder(QObject *object) {
  if (!object) return nullptr;
  const QVariant link = object->property(kNextResponder);
  if (link.isValid()) {
    // A link to an object that is gone ends the chain rather than jumping.
    return link.value<QPointer<QObject>>().data();
  }
  return object->parent();
}
