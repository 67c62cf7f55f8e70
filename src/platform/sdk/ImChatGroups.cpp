// Group operations of ImChatService: making, renaming, adding and removing
// members, dissolving, leaving and muting (docs/im-protocol.md). The blocking
// forms are for worker threads: the request and its answer run on the
// service's thread while the caller waits for the completion.
#include "Dispatch.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include <QJsonArray>
#include <QJsonObject>
#include <future>
#include <memory>
#include <utility>

namespace {
QJsonArray imGroupsAccounts(const QStringList &accounts) {
  QJsonArray out;
  for (const QString &a : accounts) out.append(a);
  return out;
}
}  // namespace

// The common path of the group operations. It moves to the service's thread, checks the sign-in
// and the group id, sends the frame, then brings the joined list in line with the group in the
// answer. opId is handed to requestOp unchanged.
void ImChatService::groupOp(QJsonObject frame, bool leaves, GroupCompletion completion, const QString &opId) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { groupOp(frame, leaves, completion, opId); }, Qt::QueuedConnection);
    return;
  }
  // For failures found before anything is sent: they are told from the main queue, after this call
  // has returned. Answers to a request use told below instead.
  auto finish = [this, completion](const ImGroup &g, const ImError &e) {
    Dispatch::mainAsync(this, [completion, g, e]() {
      if (completion) completion(g, e);
    });
  };
  if (!isLoggedIn()) return finish({}, ImError::make(ImError::NotLoggedIn));
  // A new group has no id yet, so groupCreate alone may come without one. The others end here with
  // InvalidArgument when the id is empty.
  if (frame.value(QStringLiteral("op")).toString() != QLatin1String("groupCreate") &&
      frame.value(QStringLiteral("groupId")).toString().isEmpty())
    return finish({}, ImError::make(ImError::InvalidArgument));
  // Remembered so that an answer arriving in a later session does not put this session's group
  // into the list of the next.
  const quint64 attempt = session_;
  // With tell false the completion stays silent, but the joined list below is still updated.
  requestOp(frame, opId, [this, leaves, attempt, completion](const QJsonObject &reply, const ImError &e, bool tell) {
    auto told = [&](const ImGroup &g, const ImError &error) {
      if (tell && completion) completion(g, error);
    };
    if (e.isError()) return told({}, e);
    const std::optional<ImGroup> g = ImGroup::fromWire(reply.value(QStringLiteral("group")).toObject());
    if (!g) return told({}, ImError::make(ImError::BadReply));
    // The joined groups follow every answer that says it was done, late ones too.
    if (attempt == session_) {
      ImGroupList groups = joinedGroups();
      // The same replacement by id as for group events. With A and B joined, quitting A leaves B,
      // while renaming A gives B, A.
      groups.removeIf([&](const ImGroup &j) { return j.groupId == g->groupId; });
      if (!leaves) groups.append(*g);
      setGroups(groups);
      notify([groups](ImChatListener *l) { l->onGroupListUpdated(groups, ImError()); });
    }
    // Told last, so a completion reading joinedGroups() sees the result of its own operation.
    told(*g, ImError());
  });
}

// Turns an asynchronous operation into a blocking one: start receives a completion that fulfils a
// promise, and the caller sleeps on its future. On failure an empty group is returned, and the
// cause goes to error if one was given.
ImGroup ImChatService::waitForGroup(const std::function<void(GroupCompletion)> &start, ImError *error) {
  auto fail = [error](ImError::Code code) {
    if (error) *error = ImError::make(code);
    return ImGroup();
  };
  // The answer comes on the service's thread: waiting there would never end.
  if (onOwnThread()) return fail(ImError::WrongThread);
  // Shared because a promise cannot be copied, while the completion holding it is copied on its
  // way through groupOp.
  auto promise = std::make_shared<std::promise<std::pair<ImGroup, ImError>>>();
  std::future<std::pair<ImGroup, ImError>> answer = promise->get_future();
  // Only the completion holds the promise: a completion dropped unanswered
  // (the service went away) breaks it instead of leaving this thread waiting.
  // This thread takes the first answer; one told again later finds it gone.
  start([p = std::move(promise), waiting = std::make_shared<bool>(true)](const ImGroup &g, const ImError &e) {
    // Setting a promise a second time would throw on the service's thread, so the flag lets one
    // answer through.
    if (std::exchange(*waiting, false)) p->set_value({g, e});
  });
  try {
    const auto [group, e] = answer.get();
    if (error) *error = e;
    return group;
  } catch (const std::future_error &) {
    return fail(ImError::ConnectionLost);
  }
}

// Capturing by reference holds here because this call does not return until the wait is over, and
// makeGroupAsync copies its arguments when it changes threads.
ImGroup ImChatService::makeGroup(const QString &subject, const QString &description, const QStringList &invitees,
                                 const QString &welcome, const ImGroupSettings &settings, ImError *error) {
  return waitForGroup(
      [&](GroupCompletion done) { makeGroupAsync(subject, description, invitees, welcome, settings, done); }, error);
}

void ImChatService::makeGroupAsync(const QString &subject, const QString &description, const QStringList &invitees,
                                   const QString &welcome, const ImGroupSettings &settings,
                                   GroupCompletion completion, const QString &opId) {
  // Any groupKind of 2 or more makes a public group: 1 sends isPublic false, 2 sends true.
  groupOp({{"op", "groupCreate"},
           {"title", subject},
           {"description", description},
           {"members", imGroupsAccounts(invitees)},
           {"welcome", welcome},
           {"maxMembers", settings.maxMembers},
           {"isPublic", settings.groupKind >= 2}},
          false, completion, opId);
}

void ImChatService::renameGroup(const QString &groupId, const QString &subject, GroupCompletion completion,
                                const QString &opId) {
  groupOp({{"op", "groupRename"}, {"groupId", groupId}, {"title", subject}}, false, completion, opId);
}

void ImChatService::addGroupMembersAsync(const QStringList &accounts, const QString &groupId, const QString &welcome,
                                         GroupCompletion completion, const QString &opId) {
  groupOp({{"op", "groupAdd"}, {"groupId", groupId}, {"accounts", imGroupsAccounts(accounts)}, {"welcome", welcome}},
          false, completion, opId);
}

void ImChatService::removeGroupMembersAsync(const QStringList &accounts, const QString &groupId,
                                            GroupCompletion completion, const QString &opId) {
  groupOp({{"op", "groupRemove"}, {"groupId", groupId}, {"accounts", imGroupsAccounts(accounts)}}, false, completion,
          opId);
}

ImGroup ImChatService::dissolveGroup(const QString &groupId, ImError *error) {
  return waitForGroup([&](GroupCompletion done) { dissolveGroupAsync(groupId, done); }, error);
}

void ImChatService::dissolveGroupAsync(const QString &groupId, GroupCompletion completion, const QString &opId) {
  // Passing true takes the group out of the joined list once the host confirms, instead of storing
  // it again.
  groupOp({{"op", "groupDissolve"}, {"groupId", groupId}}, true, completion, opId);
}

ImGroup ImChatService::quitGroup(const QString &groupId, ImError *error) {
  return waitForGroup([&](GroupCompletion done) { quitGroupAsync(groupId, done); }, error);
}

void ImChatService::quitGroupAsync(const QString &groupId, GroupCompletion completion, const QString &opId) {
  groupOp({{"op", "groupQuit"}, {"groupId", groupId}}, true, completion, opId);
}

void ImChatService::setGroupPushMuted(const QString &groupId, bool muted, GroupCompletion completion,
                                      const QString &opId) {
  // The joined entry is replaced by the group in the answer, so mutedGroupIds() follows the
  // pushEnabled the host returned, not the value passed here.
  groupOp({{"op", "groupMute"}, {"groupId", groupId}, {"muted", muted}}, false, completion, opId);
}
