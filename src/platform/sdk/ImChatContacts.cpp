// Contacts of ImChatService: the list the service holds, requests and their
// answers, removals, and the queued events that tell of them.
#include "Dispatch.h"
#include "ImChatListener.h"
#include "ImChatMessagingChecks.h"
#include "ImChatService.h"
#include "ImTransport.h"
#include "Log.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

namespace {
// Gives a list of one id, or an empty list when the frame has no numeric "qid", so the handler can
// pass the result to acknowledge() either way.
QList<qint64> imContactsQid(const QJsonObject &frame) {
  const QJsonValue q = frame.value(QStringLiteral("qid"));
  return q.isDouble() ? QList<qint64>{q.toInteger()} : QList<qint64>{};
}
}  // namespace

// Keeps the order of first appearance: a, b, a gives a, b. A value that is not an array gives an
// empty list, so a caller that must tell a bad reply from an empty one has to check isArray()
// first.
ImContactList ImChatService::contactsFromWire(const QJsonValue &list) {
  ImContactList out;
  for (const QJsonValue &v : list.toArray()) {
    const ImContact c{v.toString()};
    if (imMessagingValidAccount(c.account) && !out.contains(c)) out.append(c);
  }
  return out;
}

// The lock covers this assignment alone. Callers that change the list read a copy with
// contactList(), edit it and store it here, so two such sequences must not run on different
// threads at once.
void ImChatService::setContacts(const ImContactList &contacts) {
  QMutexLocker lock(&mutex_);
  contacts_ = contacts;
}

ImContactList ImChatService::contactList() const {
  QMutexLocker lock(&mutex_);
  return contacts_;
}

void ImChatService::fetchContactsAsync(ContactsCompletion completion) {
  // Off the service's thread the call is queued again with copies of its arguments; Qt drops it if
  // the service is destroyed first.
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { fetchContactsAsync(completion); }, Qt::QueuedConnection);
    return;
  }
  auto finish = [completion](const ImContactList &c, const ImError &e) {
    if (completion) completion(c, e);
  };
  if (!isLoggedIn()) {
    Dispatch::mainAsync(this, [finish]() { finish({}, ImError::make(ImError::NotLoggedIn)); });
    return;
  }
  // Remembers which session asked. If session_ has moved on when the reply comes, say from 3 to 4,
  // the completion still gets the list but the held contacts stay untouched.
  const quint64 attempt = session_;
  requestRead({{"op", "contacts"}}, [this, finish, attempt](const QJsonObject &reply, const ImError &e) {
    if (e.isError()) return finish({}, e);
    const QJsonValue list = reply.value(QStringLiteral("contacts"));
    // Without this check a reply lacking the array would be read as an empty list and wipe the
    // held contacts.
    if (!list.isArray()) return finish({}, ImError::make(ImError::BadReply));
    const ImContactList out = contactsFromWire(list);
    if (attempt == session_) setContacts(out);
    finish(out, ImError());
  });
}

// Common path of the contact operations; it expects to be on the service's thread, which its
// callers see to. Refusals found here are posted, so the completion does not run inside the
// caller's own call.
void ImChatService::contactRequestOp(const QJsonObject &frame, ErrorCompletion completion, const QString &opId,
                                     std::function<void()> onSuccess) {
  auto finish = [completion](const ImError &e) {
    if (completion) completion(e);
  };
  if (!isLoggedIn()) {
    Dispatch::mainAsync(this, [finish]() { finish(ImError::make(ImError::NotLoggedIn)); });
    return;
  }
  const QString account = frame.value(QStringLiteral("account")).toString();
  if (!imMessagingValidAccount(account) || account == ownAccount()) {
    Dispatch::mainAsync(this, [finish]() { finish(ImError::make(ImError::InvalidArgument)); });
    return;
  }
  const quint64 attempt = session_;
  requestOp(frame, opId, [this, finish, onSuccess, attempt](const QJsonObject &, const ImError &e, bool tell) {
    // The contacts follow every answer that says it was done, late ones too.
    if (!e.isError() && onSuccess && attempt == session_) onSuccess();
    // Comes after onSuccess, so a completion that reads contactList() sees the change. When tell
    // is false the completion stays silent, though the list may have been updated.
    if (tell) finish(e);
  });
}

void ImChatService::requestContact(const QString &account, const QString &message, ErrorCompletion completion,
                                   const QString &opId) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { requestContact(account, message, completion, opId); },
                              Qt::QueuedConnection);
    return;
  }
  // No success step is passed: the peer joins the list only when handleContactEvent gets
  // "contactAccepted".
  contactRequestOp({{"op", "contactRequest"}, {"account", account}, {"message", message}}, completion, opId);
}

void ImChatService::acceptContactRequest(const QString &account, ErrorCompletion completion, const QString &opId) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { acceptContactRequest(account, completion, opId); },
                              Qt::QueuedConnection);
    return;
  }
  // The list is read when the answer arrives, not when the call is made, so changes in between are
  // kept.
  contactRequestOp({{"op", "contactAccept"}, {"account", account}}, completion, opId, [this, account]() {
    ImContactList list = contactList();
    if (!list.contains(ImContact{account})) list.append(ImContact{account});
    setContacts(list);
  });
}

void ImChatService::rejectContactRequest(const QString &account, const QString &reason, ErrorCompletion completion,
                                         const QString &opId) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { rejectContactRequest(account, reason, completion, opId); },
                              Qt::QueuedConnection);
    return;
  }
  contactRequestOp({{"op", "contactReject"}, {"account", account}, {"reason", reason}}, completion, opId);
}

void ImChatService::removeContact(const QString &account, bool removeOnServer, ErrorCompletion completion,
                                  const QString &opId) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { removeContact(account, removeOnServer, completion, opId); },
                              Qt::QueuedConnection);
    return;
  }
  // Shared by both ways of removing: at once for a local removal, or after the host's success
  // answer.
  auto forget = [this, account]() {
    ImContactList list = contactList();
    list.removeAll(ImContact{account});
    setContacts(list);
  };
  // Only the held copy changes here, so a later fetchContactsAsync brings the contact back if the
  // host still lists it.
  if (!removeOnServer) {
    if (isLoggedIn()) forget();
    // The login state is captured now, so the completion reports the state that decided whether
    // the contact was forgotten, even if it changes before the completion runs.
    Dispatch::mainAsync(this, [completion, in = isLoggedIn()]() {
      if (completion) completion(in ? ImError() : ImError::make(ImError::NotLoggedIn));
    });
    return;
  }
  contactRequestOp({{"op", "contactRemove"}, {"account", account}}, completion, opId, forget);
}

// These names must match the branches of handleContactEvent: one added only here would be
// acknowledged there without any effect.
bool ImChatService::isContactEvent(const QString &op) {
  return op == QLatin1String("contactRequest") || op == QLatin1String("contactAccepted") ||
         op == QLatin1String("contactRejected") || op == QLatin1String("contactRemoved") ||
         op == QLatin1String("groupJoined");
}

// Each path ends in acknowledge(), also for a group or sender that can't be read. List changes are
// stored before listeners are notified, so a listener asking for the list finds it up to date.
void ImChatService::handleContactEvent(const QJsonObject &frame) {
  const QList<qint64> qid = imContactsQid(frame);
  const QString op = frame.value(QStringLiteral("op")).toString();
  // Handled before the check of "from", which this event does not need.
  if (op == QLatin1String("groupJoined")) {
    const std::optional<ImGroup> group = ImGroup::fromWire(frame.value(QStringLiteral("group")).toObject());
    if (group) {
      ImGroupList groups = joinedGroups();
      // A repeated join replaces the old entry instead of adding a second, and moves it to the
      // end: groups 1, 2 and a join of 1 give 2, 1.
      groups.removeIf([&](const ImGroup &g) { return g.groupId == group->groupId; });
      groups.append(*group);
      setGroups(groups);
      const ImGroup g = *group;
      notify([g](ImChatListener *l) { l->onJoinedGroupByInvitation(g, ImError()); });
      notify([groups](ImChatListener *l) { l->onGroupListUpdated(groups, ImError()); });
    }
    return acknowledge(qid);
  }
  // The host names the other member in "from"; it is who acted, never a claim of a client.
  const QString from = frame.value(QStringLiteral("from")).toString();
  if (!imMessagingValidAccount(from)) {
    Log::line(QStringLiteral("messaging: unreadable contact event ignored"));
    return acknowledge(qid);
  }
  ImContactList list = contactList();
  if (op == QLatin1String("contactRequest")) {
    const QString message = frame.value(QStringLiteral("message")).toString();
    notify([from, message](ImChatListener *l) { l->onContactRequest(from, message); });
  } else if (op == QLatin1String("contactAccepted")) {
    // The contact may be in the list already, for instance after a fetch, so it is added only when
    // absent.
    if (!list.contains(ImContact{from})) list.append(ImContact{from});
    setContacts(list);
    notify([from](ImChatListener *l) { l->onContactRequestAccepted(from); });
  } else if (op == QLatin1String("contactRejected")) {
    notify([from](ImChatListener *l) { l->onContactRequestRejected(from); });
  } else if (op == QLatin1String("contactRemoved")) {
    // A removal changes the held list without a listener call, unlike the other events here.
    list.removeAll(ImContact{from});
    setContacts(list);
  }
  acknowledge(qid);
}
