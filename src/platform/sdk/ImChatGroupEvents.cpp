// Groups as ImChatService receives them: the joined list, group events, group
// details, the robot accounts and leaving a chat room.
#include "Dispatch.h"
#include "ImChatListener.h"
#include "ImChatMessagingChecks.h"
#include "ImChatService.h"
#include "ImChatStore.h"
#include "ImTransport.h"
#include <QJsonArray>
#include <QJsonObject>

// Swaps in the whole list under the lock and tells no listener. Callers edit a copy from
// joinedGroups() and send onGroupListUpdated themselves.
void ImChatService::setGroups(const ImGroupList &groups) {
  QMutexLocker lock(&mutex_);
  groups_ = groups;
}

// Returns a copy, so the caller can walk or edit it after the lock is released.
ImGroupList ImChatService::joinedGroups() const {
  QMutexLocker lock(&mutex_);
  return groups_;
}

QStringList ImChatService::mutedGroupIds() const {
  QMutexLocker lock(&mutex_);
  QStringList ids;
  for (const ImGroup &g : groups_)
    if (!g.pushEnabled) ids.append(g.groupId);
  return ids;
}

void ImChatService::handleGroupEvent(const QJsonObject &frame) {
  const QList<qint64> qid = imMessagingQid(frame);
  const std::optional<ImGroup> group = ImGroup::fromWire(frame.value(QStringLiteral("group")).toObject());
  // A group that cannot be read changes nothing and tells nobody, but the event is still
  // acknowledged.
  if (!group) return acknowledge(qid);
  const bool left = frame.value(QStringLiteral("op")).toString() == QLatin1String("groupLeft");
  ImGroupList groups = joinedGroups();
  // Taking out the old entry first keeps one entry per id and also covers a group not yet listed.
  // An updated group moves to the end: A, B, C with an update for A becomes B, C, A.
  groups.removeIf([&](const ImGroup &g) { return g.groupId == group->groupId; });
  if (!left) groups.append(*group);
  setGroups(groups);
  const ImGroup g = *group;
  if (left) {
    // A missing reason reads as 0, which listeners take as removal by the owner.
    const int reason = frame.value(QStringLiteral("reason")).toInt();
    notify([g, reason](ImChatListener *l) { l->onGroupLeft(g, reason, ImError()); });
  } else {
    notify([g](ImChatListener *l) { l->onGroupInfoUpdated(g, ImError()); });
  }
  // Sent after the event for the single group. The new list is stored before either is raised, so
  // a listener asking joinedGroups() finds the change.
  notify([groups](ImChatListener *l) { l->onGroupListUpdated(groups, ImError()); });
  acknowledge(qid);
}

void ImChatService::fetchGroupInfoAsync(const QString &groupId, GroupCompletion completion) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { fetchGroupInfoAsync(groupId, completion); }, Qt::QueuedConnection);
    return;
  }
  requestGroup({{"op", "groupInfo"}, {"groupId", groupId}}, completion);
}

// Runs on the service's thread. A call made while signed out is answered through the main queue,
// not from inside the call itself.
void ImChatService::requestGroup(const QJsonObject &frame, GroupCompletion completion) {
  auto finish = [completion](const ImGroup &g, const ImError &e) {
    if (completion) completion(g, e);
  };
  if (!isLoggedIn()) {
    Dispatch::mainAsync(this, [finish]() { finish({}, ImError::make(ImError::NotLoggedIn)); });
    return;
  }
  requestRead(frame, [finish](const QJsonObject &reply, const ImError &e) {
    if (e.isError()) return finish({}, e);
    const std::optional<ImGroup> g = ImGroup::fromWire(reply.value(QStringLiteral("group")).toObject());
    if (!g) return finish({}, ImError::make(ImError::BadReply));
    finish(*g, ImError());
  });
}

void ImChatService::fetchRobotsAsync(RobotsCompletion completion) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { fetchRobotsAsync(completion); }, Qt::QueuedConnection);
    return;
  }
  auto finish = [completion](const ImRobotList &r, const ImError &e) {
    if (completion) completion(r, e);
  };
  if (!isLoggedIn()) {
    Dispatch::mainAsync(this, [finish]() { finish({}, ImError::make(ImError::NotLoggedIn)); });
    return;
  }
  requestRead({{"op", "robots"}}, [this, finish](const QJsonObject &reply, const ImError &e) {
    if (e.isError()) return finish({}, e);
    const QJsonValue list = reply.value(QStringLiteral("robots"));
    // A missing or malformed list is an error, not an empty result, and the robots kept so far
    // stay as they are.
    if (!list.isArray()) return finish({}, ImError::make(ImError::BadReply));
    ImRobotList out;
    for (const QJsonValue &v : list.toArray()) {
      const QString account = v.toObject().value(QStringLiteral("account")).toString();
      // One unusable account costs only its own entry; the rest of the list is still taken.
      if (!imMessagingValidAccount(account)) continue;
      ImRobot r;
      r.account = account;
      r.nickname = v.toObject().value(QStringLiteral("nickname")).toString();
      out.append(r);
    }
    {
      // The inner block releases the lock before the completion runs, so the completion may call
      // robotAccounts().
      QMutexLocker lock(&mutex_);
      robots_ = out;
    }
    finish(out, ImError());
  });
}

ImRobotList ImChatService::robotAccounts() const {
  QMutexLocker lock(&mutex_);
  return robots_;
}

// Reports only success or failure; the joined groups are left untouched.
void ImChatService::leaveChatRoomAsync(const QString &roomId, ErrorCompletion completion) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { leaveChatRoomAsync(roomId, completion); }, Qt::QueuedConnection);
    return;
  }
  if (!isLoggedIn()) {
    Dispatch::mainAsync(this, [completion]() { if (completion) completion(ImError::make(ImError::NotLoggedIn)); });
    return;
  }
  transport_->request({{"op", "leaveRoom"}, {"roomId", roomId}}, [completion](const QJsonObject &, const ImError &e) {
    if (completion) completion(e);
  });
}
