/*
 * Counts the stored member's pending friend requests and shows the number on the contacts tab. The
 * count is taken afresh from the preferences on each "login" notification or direct call to
 * caculateNumber; nothing is cached here.
 */
#include "PersonsAndGroupViewController.h"

#include "AppDelegateAccess.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "NotificationCenter.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "TabBarItem.h"
#include "Value.h"

PersonsAndGroupViewController::PersonsAndGroupViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("好友录"));
  ImClient::shared().chatService().attachListener(this);
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("login"),
                                                  [this](const Notification &) { caculateNumber(); });
}

PersonsAndGroupViewController::~PersonsAndGroupViewController() = default;

qint64 PersonsAndGroupViewController::pendingRequestCount() {
  const QVariant stored = Preferences::standard().objectForKey(SessionStore::memberId() + QStringLiteral("_newF"));
  // A missing store or one of another type counts as none. Entries of types 2, 1 and 2 give 2.
  if (!Value::isList(stored)) return 0;
  qint64 n = 0;
  for (const QVariant &entry : stored.toList()) {
    if (Value::isMap(entry) && Value::longLongValue(entry.toMap().value(QStringLiteral("type"))) == 2) ++n;
  }
  return n;
}

void PersonsAndGroupViewController::caculateNumber() {
  AppDelegateAccess *app = AppDelegateAccess::current();
  // Without the app object or its tab item there is nothing to put a badge on.
  if (!app || !app->personItem()) return;
  const qint64 n = pendingRequestCount();
  app->personItem()->setBadgeValue(n > 0 ? QString::number(n) : QString());
}
