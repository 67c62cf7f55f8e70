// Group operations of ImChatService: making, renaming, adding and removing
// members, dissolving, leaving and muting (docs/im-protocol.md). The blocking
// forms are for worker threads: the request and its answer run on the
// service's thread while the caller waits for the completion.
#include "Dispatch.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "ImTransport.h"
#include <QJsonArray>
#include <QJsonObject>
#include <future>

namespace {
QJsonArray imGroupsAccounts(const QStringList &accounts) {
  QJsonArray out;
  for (const QString &a : accounts) out.append(a);
  return out;
}
}  // namespace

void ImChatService::groupOp(QJsonObject frame, bool leaves, GroupCompletion completion) {
  if (!onOwnThread()) {
    QMetaObject::invokeMethod(this, [=, this]() { groupOp(frame, leaves, completion); }, Qt::QueuedConnection);
    return;
  }
  // Signed out comes first: requestGroup says so.
  const QString groupId = frame.value(QStringLiteral("groupId")).toString();
  if (isLoggedIn() && frame.value(QStringLiteral("op")).toString() != QLatin1String("groupCreate") &&
      groupId.isEmpty()) {
    Dispatch::mainAsync(this, [completion]() {
      if (completion) completion({}, ImError::make(ImError::InvalidArgument));
    });
    return;
  }
  const quint64 attempt = session_;
  requestGroup(frame, completion, [this, leaves, attempt](const ImGroup &g) {
    if (attempt != session_) return;
    ImGroupList groups = joinedGroups();
    groups.removeIf([&](const ImGroup &j) { return j.groupId == g.groupId; });
    if (!leaves) groups.append(g);
    setGroups(groups);
    notify([groups](ImChatListener *l) { l->onGroupListUpdated(groups, ImError()); });
  });
}

ImGroup ImChatService::waitForGroup(const std::function<void(GroupCompletion)> &start, ImError *error) {
  auto fail = [error](ImError::Code code) {
    if (error) *error = ImError::make(code);
    return ImGroup();
  };
  // The answer comes on the service's thread: waiting there would never end.
  if (onOwnThread()) return fail(ImError::WrongThread);
  auto promise = std::make_shared<std::promise<std::pair<ImGroup, ImError>>>();
  std::future<std::pair<ImGroup, ImError>> answer = promise->get_future();
  // Only the completion holds the promise: a completion dropped unanswered
  // (the service went away) breaks it instead of leaving this thread waiting.
  start([p = std::move(promise)](const ImGroup &g, const ImError &e) { p->set_value({g, e}); });
  try {
    const auto [group, e] = answer.get();
    if (error) *error = e;
    return group;
  } catch (const std::future_error &) {
    return fail(ImError::ConnectionLost);
  }
}

ImGroup ImChatService::makeGroup(const QString &subject, const QString &description, const QStringList &invitees,
                                 const QString &welcome, const ImGroupSettings &settings, ImError *error) {
  return waitForGroup(
      [&](GroupCompletion done) { makeGroupAsync(subject, description, invitees, welcome, settings, done); }, error);
}

void ImChatService::makeGroupAsync(const QString &subject, const QString &description, const QStringList &invitees,
                                   const QString &welcome, const ImGroupSettings &settings,
                                   GroupCompletion completion) {
  groupOp({{"op", "groupCreate"},
           {"title", subject},
           {"description", description},
           {"members", imGroupsAccounts(invitees)},
           {"welcome", welcome},
           {"maxMembers", settings.maxMembers},
           {"isPublic", settings.groupKind >= 2}},
          false, completion);
}

void ImChatService::renameGroup(const QString &groupId, const QString &subject, GroupCompletion completion) {
  groupOp({{"op", "groupRename"}, {"groupId", groupId}, {"title", subject}}, false, completion);
}

void ImChatService::addGroupMembersAsync(const QStringList &accounts, const QString &groupId, const QString &welcome,
                                         GroupCompletion completion) {
  groupOp({{"op", "groupAdd"}, {"groupId", groupId}, {"accounts", imGroupsAccounts(accounts)}, {"welcome", welcome}},
          false, completion);
}

void ImChatService::removeGroupMembersAsync(const QStringList &accounts, const QString &groupId,
                                            GroupCompletion completion) {
  groupOp({{"op", "groupRemove"}, {"groupId", groupId}, {"accounts", imGroupsAccounts(accounts)}}, false, completion);
}

ImGroup ImChatService::dissolveGroup(const QString &groupId, ImError *error) {
  return waitForGroup([&](GroupCompletion done) { dissolveGroupAsync(groupId, done); }, error);
}

void ImChatService::dissolveGroupAsync(const QString &groupId, GroupCompletion completion) {
  groupOp({{"op", "groupDissolve"}, {"groupId", groupId}}, true, completion);
}

ImGroup ImChatService::quitGroup(const QString &groupId, ImError *error) {
  return waitForGroup([&](GroupCompletion done) { quitGroupAsync(groupId, done); }, error);
}

void ImChatService::quitGroupAsync(const QString &groupId, GroupCompletion completion) {
  groupOp({{"op", "groupQuit"}, {"groupId", groupId}}, true, completion);
}

void ImChatService::setGroupPushMuted(const QString &groupId, bool muted, GroupCompletion completion) {
  groupOp({{"op", "groupMute"}, {"groupId", groupId}, {"muted", muted}}, false, completion);
}
