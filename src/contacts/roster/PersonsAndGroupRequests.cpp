// The contacts tab as the process's listener for contact events: requests
// looked up and kept in the member's new-friends store, the badge, and the
// answers to the member's own requests.
#include "PersonsAndGroupViewController.h"

#include "AppDelegateAccess.h"
#include "FriendSummary.h"
#include "ImChatService.h"
#include "NewFriendEntry.h"
#include "NotificationCenter.h"
#include "TabBarItem.h"
#include "UIAlertControllerShow.h"
#include "Value.h"

qint64 PersonsAndGroupViewController::pendingRequestCount() { return NewFriendEntry::waitingCount(NewFriendEntry::stored()); }

// Cells are reused, so a count of zero must both clear the text and hide the label; otherwise an
// older number could stay on the row.
void PersonsAndGroupViewController::showCount(PersonTableViewCell *cell, qint64 n) {
  cell->numberLabel()->setText(n > 0 ? QString::number(n) : QString());
  cell->numberLabel()->setVisible(n > 0);
}

// Counts from the store on each call rather than adding or subtracting, so the row and the tab
// badge can't drift apart. A count of zero gives the badge an empty text.
void PersonsAndGroupViewController::caculateNumber() {
  const qint64 n = pendingRequestCount();
  // Only while the stored cell still shows the new-friends row.
  if (cell_ && tableView_ && tableView_->indexPathForCell(cell_) == ui::IndexPath{0, 1}) showCount(cell_, n);
  AppDelegateAccess *app = AppDelegateAccess::current();
  if (app && app->personItem()) app->personItem()->setBadgeValue(n > 0 ? QString::number(n) : QString());
}

void PersonsAndGroupViewController::userDidAccept() { getFriendsList(); }

// The store is written first: both the observers of the notification and caculateNumber() then
// read a list that already holds the entry.
void PersonsAndGroupViewController::didGetSomeoneRequestDo(const QVariantMap &entry) {
  NewFriendEntry::store(NewFriendEntry::withEntry(NewFriendEntry::stored(), entry));
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("buddysDidChanged"));
  caculateNumber();
}

void PersonsAndGroupViewController::onContactRequest(const QString &account, const QString &message) {
  // A request from a member whose request still waits is neither kept twice nor looked up again.
  if (NewFriendEntry::isWaiting(NewFriendEntry::stored(), account)) return;
  // The lookup may answer after this page is gone, so the callback holds a guarded pointer and
  // tests it before any use.
  QPointer<PersonsAndGroupViewController> self(this);
  MemberLookup::lookUp(account, [self, account, message](MemberLookup::Kind kind, const QVariantMap &record) {
    // A failed lookup stores nothing. The request therefore doesn't count as waiting, and the same
    // request arriving again is looked up anew.
    if (!self || kind == MemberLookup::Kind::Failed) return;
    // Here the request is turned down at the chat service and never reaches the store, so neither
    // the hint nor the count changes.
    if (kind == MemberLookup::Kind::Refused) {
      self->chat_->rejectContactRequest(account, QStringLiteral("1"));
      return;
    }
    self->showHint(QStringLiteral("您有新的好友请求,点击‘新的朋友’查看"));
    self->didGetSomeoneRequestDo(NewFriendEntry::make(account, record, QStringLiteral("2"), NewFriendEntry::requestMessage(message)));
    self->caculateNumber();
  });
}

// Unless the lookup failed, the friends are loaded again, even when no record came back; the hint
// and the store entry need the record. The entry has type "1" and replaces a waiting "2" of the
// same member, which takes him out of the count.
void PersonsAndGroupViewController::onContactRequestAccepted(const QString &account) {
  QPointer<PersonsAndGroupViewController> self(this);
  MemberLookup::lookUp(account, [self, account](MemberLookup::Kind kind, const QVariantMap &record) {
    if (!self || kind == MemberLookup::Kind::Failed) return;
    if (kind == MemberLookup::Kind::Record)
      self->showHint(QStringLiteral("%1 同意了您的好友请求").arg(Value::text(record.value(QStringLiteral("yl3")))));
    self->getFriendsList();
    if (kind == MemberLookup::Kind::Record)
      self->didGetSomeoneRequestDo(NewFriendEntry::make(account, record, QStringLiteral("1"), QString()));
  });
}

// Needs a record for the name in the alert; without one nothing is shown or stored. The friends
// list is not loaded again, as a refusal adds no friend. Type "0" replaces whatever entry the
// store held for this member.
void PersonsAndGroupViewController::onContactRequestRejected(const QString &account) {
  QPointer<PersonsAndGroupViewController> self(this);
  MemberLookup::lookUp(account, [self, account](MemberLookup::Kind kind, const QVariantMap &record) {
    if (!self || kind != MemberLookup::Kind::Record) return;
    UIAlertControllerShow::showWithMessage(
        QStringLiteral("%1 拒绝了您的好友请求").arg(Value::text(record.value(QStringLiteral("yl3")))), self, {});
    self->didGetSomeoneRequestDo(NewFriendEntry::make(account, record, QStringLiteral("0"), QString()));
  });
}

void PersonsAndGroupViewController::onGroupLeft(const ImGroup &group, int, const ImError &) {
  showHint(QStringLiteral("您被“%1”的管理员移除群").arg(group.title));
}

void PersonsAndGroupViewController::onJoinedGroupByInvitation(const ImGroup &group, const ImError &) {
  showHint(QStringLiteral("您已被拉入“%1”群组").arg(group.title));
}
