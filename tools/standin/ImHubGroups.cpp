// Group operations of members on the messaging host: making a group, renaming,
// adding and removing members, dissolving, leaving and muting. The acting
// member is always the socket's signed-in account; only the owner renames,
// removes or dissolves. Each change and its event frames are stored in one
// step, then the events go out.
#include "CircleKit.h"
#include "ImAccountBook.h"
#include "ImHub.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QWebSocket>

namespace {
// Accounts of a frame's list: every entry a valid account, no repeats; nothing
// for a list that is not one.
std::optional<QStringList> imHubGroupAccounts(const QJsonValue &v) {
  // An empty list passes as an empty result, so each operation decides for itself: createGroup
  // makes a group of the owner alone, while addMembers and removeMembers answer badRequest.
  if (!v.isArray()) return std::nullopt;
  QStringList out;
  for (const QJsonValue &a : v.toArray()) {
    // One bad entry refuses the whole list; skipping it would let a request succeed for fewer
    // accounts than it named.
    if (!a.isString() || !ImAccountBook::isValidAccount(a.toString())) return std::nullopt;
    if (!out.contains(a.toString())) out.append(a.toString());
  }
  return out;
}

// "" for a fitting title; a longer one is refused whole, never cut.
QString imHubGroupTitleRefusal(const QString &title) {
  // Trimming serves only this test. The title is measured and stored with its outer spaces, and
  // its length is counted in UTF-16 units, so a character outside the basic plane counts as two.
  if (title.trimmed().isEmpty()) return QStringLiteral("badRequest");
  return title.size() > ImHub::kMaxGroupTitle ? QStringLiteral("titleTooLong") : QString();
}
}  // namespace

// Builds one frame for each recipient, as groupEntry is made for the account that will read it.
// The groupKey put on each item lets insertQueued replace a frame about the same group that still
// waits for that account. The 0 is the qid, which insertQueued fills in.
QList<ImHubStore::Queued> ImHub::groupFrames(const SeedData::Group &g, const QStringList &to, const QString &op,
                                             int reason) {
  QList<ImHubStore::Queued> items;
  for (const QString &account : to) {
    QJsonObject frame{{"op", op}, {"group", groupEntry(g, account)}};
    // Only groupLeft carries a reason: removeMembers passes 0 and dissolveGroupBy passes 1.
    if (op == QLatin1String("groupLeft")) frame.insert(QStringLiteral("reason"), reason);
    items.append({account, frame, 0, groupKey(g.groupId)});
  }
  return items;
}

// Gives the refusal code for the first account that cannot be invited, or an empty string. A robot
// gets the same answer as an account that does not exist.
QString ImHub::inviteesProblem(const QStringList &accounts) const {
  for (const QString &a : accounts)
    if (!accounts_.exists(a) || robots_.contains(a)) return QStringLiteral("noAccount");
  return {};
}

// Checks everything before an id is chosen, then stores the group, its limit, the invitees' frames
// and the answer kept for opId in one transaction. On success the outcome has an empty refusal and
// the new group.
ImHub::GroupOutcome ImHub::createGroup(const QString &owner, const QString &title, const QStringList &invitees,
                                       int maxMembers, bool isPublic, const QString &opId) {
  // doGroupOp turns a maxMembers that is not a whole number into -1, and it is refused here.
  if (!ImAccountBook::isValidAccount(owner) || maxMembers < 1 || maxMembers > kMaxGroupMembers)
    return {QStringLiteral("badRequest"), {}};
  if (const QString refusal = imHubGroupTitleRefusal(title); !refusal.isEmpty()) return {refusal, {}};
  // The owner stays first, so members.mid(1) below is exactly the invitees. With owner A and
  // invitees B, A, B the list becomes A, B.
  QStringList members{owner};
  for (const QString &a : invitees)
    if (!members.contains(a)) members.append(a);
  if (const QString p = inviteesProblem(members.mid(1)); !p.isEmpty()) return {p, {}};
  // A group starts with its owner's friends only.
  for (const QString &a : members.mid(1))
    if (!hubStore_.areContacts(owner, a)) return {QStringLiteral("badRequest"), {}};
  // The limit counts the owner: maxMembers 3 admits him and two invitees.
  if (members.size() > maxMembers) return {QStringLiteral("groupFull"), {}};
  // Ids are digits, long enough never to be read as a member's (shorter than 10).
  qint64 n = QDateTime::currentMSecsSinceEpoch();
  while (hubStore_.group(QString::number(n))) ++n;
  SeedData::Group g{QString::number(n), title, members, owner, isPublic};
  // The owner gets no groupJoined frame, since the reply to his request already carries the group.
  QList<ImHubStore::Queued> items = groupFrames(g, members.mid(1), QStringLiteral("groupJoined"));
  const std::optional<ImHubStore::Done> done = doneAs(owner, opId, {{"group", groupEntry(g, owner)}});
  switch (hubStore_.createGroup(g, maxMembers, items, done ? &*done : nullptr, kMaxOwnedGroups)) {
    case 1: break;
    case ImHubStore::kRefused: return {MemberLedger::kRefusalCode, {}};
    case ImHubStore::kTooMany: return {QStringLiteral("tooManyGroups"), {}};
    default: return {QStringLiteral("serverError"), {}};
  }
  // Sent only after the store has kept them, and by then insertQueued has given each item the qid
  // by which its reader confirms it.
  queueEvents(items);
  return {{}, g};
}

// The common path of rename, add, remove, dissolve and quit. It loads a copy of the group, lets
// change judge the actor and edit that copy, then stores the copy with the frames and the kept
// answer. change returns a refusal code, or an empty string after filling items; it sets gone when
// the group is to be deleted instead of written.
ImHub::GroupOutcome ImHub::changeGroupBy(const QString &actor, const QString &groupId, GroupChange change,
                                         const QString &opId) {
  std::optional<SeedData::Group> g = hubStore_.group(groupId);
  // A private group is nobody's business but its members'.
  if (!g || (!g->isPublic && !g->members.contains(actor))) return {QStringLiteral("noGroup"), {}};
  QList<ImHubStore::Queued> items;
  bool gone = false;
  const QString refused = change(*g, items, gone);
  // Nothing is stored yet at this point, so a refusal by change leaves the stored group as it was.
  if (!refused.isEmpty()) return {refused, *g};
  // Built after change has run, so a repeat of opId is answered with the group as this operation
  // left it.
  const std::optional<ImHubStore::Done> done = doneAs(actor, opId, {{"group", groupEntry(*g, actor)}});
  const ImHubStore::Done *kept = done ? &*done : nullptr;
  switch (gone ? hubStore_.dropGroup(groupId, items, kept) : hubStore_.changeGroup(*g, items, kept)) {
    case 1: break;
    case ImHubStore::kRefused: return {MemberLedger::kRefusalCode, *g};
    default: return {QStringLiteral("serverError"), *g};
  }
  queueEvents(items);
  return {{}, *g};
}

ImHub::GroupOutcome ImHub::renameGroupBy(const QString &actor, const QString &groupId, const QString &title,
                                         const QString &opId) {
  // The title is judged before the group is looked up, so a bad title gets its own code even when
  // the group does not exist.
  if (const QString refusal = imHubGroupTitleRefusal(title); !refusal.isEmpty()) return {refusal, {}};
  return changeGroupBy(actor, groupId, [&](SeedData::Group &g, QList<ImHubStore::Queued> &items, bool &) {
    if (g.owner != actor) return QStringLiteral("notOwner");
    g.title = title;
    // The actor is left out because his reply shows the new title.
    QStringList others = g.members;
    others.removeAll(actor);
    items = groupFrames(g, others, QStringLiteral("groupUpdated"));
    return QString();
  }, opId);
}

ImHub::GroupOutcome ImHub::addMembers(const QString &actor, const QString &groupId, const QStringList &accounts,
                                      const QString &opId) {
  if (accounts.isEmpty()) return {QStringLiteral("badRequest"), {}};
  if (const QString p = inviteesProblem(accounts); !p.isEmpty()) return {p, {}};
  // Read before the change starts; a group without a limit of its own gets the store's default of
  // 500.
  const int limit = hubStore_.maxMembers(groupId);
  // A circle's group also takes, from the circle's creator and managers, the
  // circle's members (a join they approved).
  const QJsonObject circle = circlekit::circleByGroup(store_, groupId);
  return changeGroupBy(actor, groupId, [&](SeedData::Group &g, QList<ImHubStore::Queued> &items, bool &) {
    if (!g.members.contains(actor)) return QStringLiteral("notMember");
    const bool circleManager = !circle.isEmpty() && circlekit::roleOf(circle, actor) >= 2;
    if (g.owner != actor && !circleManager) return QStringLiteral("notOwner");
    // The members from before the addition are kept apart, because they hear groupUpdated while
    // the new ones hear groupJoined.
    const QStringList before = g.members;
    QStringList added;
    // Present members are skipped without a refusal. g.members does not grow in this loop, so
    // accounts must hold no repeats, as imHubGroupAccounts ensures for socket requests.
    for (const QString &a : accounts)
      if (!g.members.contains(a)) added.append(a);
    // All or nothing: with 498 members, a limit of 500 and 3 new accounts, 501 is over and none of
    // them is added.
    if (before.size() + added.size() > limit) return QStringLiteral("groupFull");
    for (const QString &a : added)
      if (!hubStore_.areContacts(actor, a) && (circle.isEmpty() || circlekit::roleOf(circle, a) < 1))
        return QStringLiteral("badRequest");
    // Must come before the frames are built, so that groupEntry works from the enlarged group for
    // old and new members alike.
    g.members += added;
    QStringList others = before;
    others.removeAll(actor);
    items = groupFrames(g, added, QStringLiteral("groupJoined")) + groupFrames(g, others, QStringLiteral("groupUpdated"));
    return QString();
  }, opId);
}

ImHub::GroupOutcome ImHub::removeMembers(const QString &actor, const QString &groupId, const QStringList &accounts,
                                         const QString &opId) {
  if (accounts.isEmpty()) return {QStringLiteral("badRequest"), {}};
  return changeGroupBy(actor, groupId, [&](SeedData::Group &g, QList<ImHubStore::Queued> &items, bool &) {
    if (g.owner != actor) return QStringLiteral("notOwner");
    // The owner ends his own membership by dissolving, never by removing himself.
    if (accounts.contains(actor)) return QStringLiteral("badRequest");
    QStringList removed;
    // Accounts that are not members are passed over; the request is refused only when none of them
    // is one.
    for (const QString &a : accounts)
      if (g.members.contains(a)) removed.append(a);
    if (removed.isEmpty()) return QStringLiteral("notMember");
    for (const QString &a : removed) g.members.removeAll(a);
    QStringList others = g.members;
    others.removeAll(actor);
    // The removed accounts are no longer in g.members, so they have to be addressed from their own
    // list.
    items = groupFrames(g, removed, QStringLiteral("groupLeft"), 0) + groupFrames(g, others, QStringLiteral("groupUpdated"));
    return QString();
  }, opId);
}

ImHub::GroupOutcome ImHub::dissolveGroupBy(const QString &actor, const QString &groupId, const QString &opId) {
  const GroupOutcome out = changeGroupBy(actor, groupId, [&](SeedData::Group &g, QList<ImHubStore::Queued> &items, bool &gone) {
    if (g.owner != actor) return QStringLiteral("notOwner");
    // The member list is left whole here, as it still tells who must hear of the end; dropGroup
    // then deletes the stored group.
    QStringList others = g.members;
    others.removeAll(actor);
    items = groupFrames(g, others, QStringLiteral("groupLeft"), 1);
    gone = true;
    return QString();
  }, opId);
  // The callback runs later, so it takes copies of the function and the id; a reference to groupId
  // could outlive the caller's string.
  if (out.refused.isEmpty() && groupDissolved_) namings_.async([told = groupDissolved_, groupId] { told(groupId); });
  return out;
}

ImHub::GroupOutcome ImHub::quitGroupBy(const QString &actor, const QString &groupId, const QString &opId) {
  return changeGroupBy(actor, groupId, [&](SeedData::Group &g, QList<ImHubStore::Queued> &items, bool &) {
    if (!g.members.contains(actor)) return QStringLiteral("notMember");
    // A leaving owner would leave a group nobody may rename or dissolve.
    if (g.owner == actor) return QStringLiteral("isOwner");
    g.members.removeAll(actor);
    // The actor is already out of g.members, so this reaches exactly those who stay. The leaver
    // learns of it from his reply.
    items = groupFrames(g, g.members, QStringLiteral("groupUpdated"));
    return QString();
  }, opId);
}

// Checks the form of a group frame, runs the matching operation as the signed-in account, and
// answers under the frame's seq. Whether the account may do it is left to the operations, except
// for muting, which is handled here.
void ImHub::doGroupOp(QWebSocket *socket, const QJsonObject &frame) {
  const QJsonValue seq = frame.value(QStringLiteral("seq"));
  const QString op = frame.value(QStringLiteral("op")).toString();
  const QString me = sessions_.value(socket);
  const QString groupId = frame.value(QStringLiteral("groupId")).toString();
  const QJsonValue title = frame.value(QStringLiteral("title"));
  // Comes before any check against the present state: a repeated groupDissolve, run again, would
  // find no group and be refused although the first one succeeded.
  if (answeredBefore(socket, frame)) return;
  const QString opId = frame.value(QStringLiteral("opId")).toString();
  GroupOutcome out;
  if (op == QLatin1String("groupCreate")) {
    const std::optional<QStringList> members = imHubGroupAccounts(frame.value(QStringLiteral("members")));
    const QJsonValue max = frame.value(QStringLiteral("maxMembers"));
    if (!members || !title.isString() || !(max.isUndefined() || max.isDouble())) return fail(socket, seq, "badRequest");
    // A missing maxMembers means the largest allowed, and a missing isPublic means a private
    // group.
    out = createGroup(me, title.toString(), *members, max.isUndefined() ? kMaxGroupMembers : max.toInt(-1),
                      frame.value(QStringLiteral("isPublic")).toBool(), opId);
  } else if (groupId.isEmpty()) {
    return fail(socket, seq, "badRequest");
  } else if (op == QLatin1String("groupRename")) {
    if (!title.isString()) return fail(socket, seq, "badRequest");
    out = renameGroupBy(me, groupId, title.toString(), opId);
  } else if (op == QLatin1String("groupAdd") || op == QLatin1String("groupRemove")) {
    const std::optional<QStringList> accounts = imHubGroupAccounts(frame.value(QStringLiteral("accounts")));
    if (!accounts) return fail(socket, seq, "badRequest");
    out = op == QLatin1String("groupAdd") ? addMembers(me, groupId, *accounts, opId)
                                          : removeMembers(me, groupId, *accounts, opId);
  } else if (op == QLatin1String("groupDissolve")) {
    out = dissolveGroupBy(me, groupId, opId);
  } else if (op == QLatin1String("groupQuit")) {
    out = quitGroupBy(me, groupId, opId);
  } else {  // groupMute
    const QJsonValue muted = frame.value(QStringLiteral("muted"));
    if (!muted.isBool()) return fail(socket, seq, "badRequest");
    const std::optional<SeedData::Group> g = hubStore_.group(groupId);
    // Someone outside a public group hears notMember; for a private group the answer is the same
    // as for one that does not exist, as in changeGroupBy.
    if (!g || !g->members.contains(me)) return fail(socket, seq, g && g->isPublic ? "notMember" : "noGroup");
    QJsonObject entry = groupEntry(*g, me);
    // The store still has the old setting here, so the new one is written over it in the answer to
    // be kept.
    entry.insert(QStringLiteral("muted"), muted.toBool());
    const std::optional<ImHubStore::Done> done = doneAs(me, opId, {{"group", entry}});
    switch (hubStore_.setMuted(groupId, me, muted.toBool(), done ? &*done : nullptr)) {
      case 1: out = {QString(), *g}; break;
      case ImHubStore::kRefused: out = {MemberLedger::kRefusalCode, *g}; break;
      default: out = {QStringLiteral("serverError"), *g};
    }
  }
  // Two copies of one request can both pass answeredBefore. The second then fails in keepDone,
  // because its opId is already stored, and comes back as serverError; it is answered with the
  // first one's result instead.
  if (out.refused == QLatin1String("serverError") && answerIfDone(socket, frame)) return;
  if (!out.refused.isEmpty()) return fail(socket, seq, out.refused);
  reply(socket, seq, {{"group", groupEntry(out.group, me)}});
}
