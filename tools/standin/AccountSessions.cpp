// Sessions of the API host: what a sign-in hands out and every route checks.
// {"tokens": {token hash: {"member", "lastUsed", "endsAt" once replaced,
//  "replaces" until its first use}}, "members": {member: [token hashes,
// oldest first]}}: a session is found by its token, a member's by his id, and
// neither walks the others'. Whoever watches (the messaging host) is told of
// every end.
#include "AccountRoutes.h"
#include "Clock.h"
#include "StandinStore.h"
#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>
#include <mutex>
#include <utility>

namespace {
const QString kSessions = QStringLiteral("sessions");
const QString kTokens = QStringLiteral("tokens");
const QString kMemberSessions = QStringLiteral("members");
const QString kMember = QStringLiteral("member");
const QString kLastUsed = QStringLiteral("lastUsed");
const QString kEndsAt = QStringLiteral("endsAt");
// On a new session that replaced another, until its first use ends that one.
const QString kReplaces = QStringLiteral("replaces");

// Every use of a session since the host started, in memory: the order in
// which a member's sessions were last used, exact while the host runs, by a
// count of uses, so a clock set back or held orders nothing wrong. The
// document keeps each session's last use only to kUseWrittenEverySeconds, so
// a request does not write; after a restart that coarser time orders the
// sessions not used since, all of them before any that was.
struct SessionUses {
  struct Use {
    qint64 writtenMs = 0;
    quint64 order = 0;  // of the uses since the start; 0 for none
    bool operator<(const Use &o) const {
      if ((order == 0) != (o.order == 0)) return order == 0;
      return order != 0 ? order < o.order : writtenMs < o.writtenMs;
    }
  };
  std::mutex mutex;
  QHash<QString, Use> byKey;
  quint64 counter = 0;

  void note(const QString &key) {
    std::lock_guard<std::mutex> lock(mutex);
    byKey.insert(key, Use{0, ++counter});
  }
  // The last use of a session: the one seen here, else the written one.
  Use last(const QString &key, qint64 writtenSeconds) {
    std::lock_guard<std::mutex> lock(mutex);
    return byKey.value(key, Use{writtenSeconds * 1000, 0});
  }
  void forget(const QString &key) {
    std::lock_guard<std::mutex> lock(mutex);
    byKey.remove(key);
  }
};

SessionUses &usesOf(StandinStore &store) { return store.companion<SessionUses>(); }

QString keyOf(const QString &token) {
  return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

qint64 nowSeconds() { return qint64(Clock::instance().now()); }

bool sessionIsLive(const QJsonValue &entry, qint64 now) {
  const QJsonObject o = entry.toObject();
  if (o.value(kMember).toString().isEmpty()) return false;
  if (o.contains(kEndsAt) && now >= o.value(kEndsAt).toInteger()) return false;
  return now - o.value(kLastUsed).toInteger() < AccountRoutes::kTokenIdleSeconds;
}

// A folder of an older version kept every session at the top of the
// document, one a sign-in without end: its live ones are taken over once,
// each member's newest few.
void shapeSessions(QJsonObject &doc, qint64 now) {
  if (doc.contains(kTokens) || doc.isEmpty()) return;
  QHash<QString, QList<QPair<qint64, QString>>> live;
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (sessionIsLive(it.value(), now))
      live[it.value().toObject().value(kMember).toString()].append({it.value().toObject().value(kLastUsed).toInteger(), it.key()});
  QJsonObject tokens, members;
  for (auto it = live.begin(); it != live.end(); ++it) {
    std::sort(it->begin(), it->end());
    QJsonArray kept;
    for (qsizetype i = std::max<qsizetype>(0, it->size() - AccountRoutes::kSessionsPerMember); i < it->size(); ++i) {
      kept.append(it->at(i).second);
      tokens.insert(it->at(i).second, doc.value(it->at(i).second));
    }
    members.insert(it.key(), kept);
  }
  doc = QJsonObject{{kTokens, tokens}, {kMemberSessions, members}};
}

// The stored session of a token hash, in either shape of the document.
QJsonValue sessionOf(const QJsonObject &doc, const QString &key) {
  return doc.contains(kTokens) ? doc.value(kTokens).toObject().value(key) : doc.value(key);
}

// Who is told of sessions that end (the messaging host, which closes the
// links signed in with them).
struct SessionEndWatch {
  std::mutex mutex;
  AccountRoutes::SessionEndWatcher watcher;

  void tell(const QList<QPair<QString, qint64>> &ends) {
    if (ends.isEmpty()) return;
    AccountRoutes::SessionEndWatcher copy;
    {
      std::lock_guard<std::mutex> lock(mutex);
      copy = watcher;
    }
    if (!copy) return;
    for (const auto &[key, at] : ends) copy(key, at);
  }
};

SessionEndWatch &watchOf(StandinStore &store) { return store.companion<SessionEndWatch>(); }

// Drops a session from the member's list (a handful of entries).
void dropFromMember(QJsonObject &members, const QString &member, const QString &key) {
  QJsonArray mine = members.value(member).toArray();
  for (qsizetype i = 0; i < mine.size(); ++i)
    if (mine.at(i).toString() == key) mine.removeAt(i--);
  if (mine.isEmpty()) members.remove(member);
  else members.insert(member, mine);
}
}  // namespace

QString AccountRoutes::openSession(StandinStore &store, const QString &cruID, const QString &previousToken) {
  auto *random = QRandomGenerator::system();
  const QString token = QString::fromLatin1(
      QCryptographicHash::hash(QByteArray::number(random->generate64()) + QByteArray::number(random->generate64()),
                               QCryptographicHash::Sha256)
          .toHex());
  const QString key = keyOf(token);
  const QString previous = previousToken.trimmed().isEmpty() ? QString() : keyOf(previousToken.trimmed());
  const qint64 now = nowSeconds();
  SessionUses &uses = usesOf(store);
  QList<QPair<QString, qint64>> ends;
  const bool stored = store.update(kSessions, [&](QJsonObject &doc) {
    ends.clear();
    shapeSessions(doc, now);
    QJsonObject tokens = doc.value(kTokens).toObject();
    QJsonObject members = doc.value(kMemberSessions).toObject();
    // Only the member's own sessions are looked at (his share, a handful):
    // the void ones go, the copy's earlier one is replaced (a token found in
    // his list only, so nobody ends another member's session by naming it),
    // and at his share a replaced one ends first, else the one he used least
    // recently. A replaced session counts until it ends, so a copy signing in
    // over and over never holds more than the share.
    QStringList mine;
    QString replaced;
    for (const QJsonValue &held : members.value(cruID).toArray()) {
      const QString heldKey = held.toString();
      QJsonObject entry = tokens.value(heldKey).toObject();
      if (!sessionIsLive(entry, now)) {
        tokens.remove(heldKey);
        uses.forget(heldKey);
        ends.append({heldKey, now});
        continue;
      }
      if (heldKey == previous && !entry.contains(kEndsAt)) {
        entry.insert(kEndsAt, now + kReplacedSessionGraceSeconds);
        // Never used, it is over at its own grace; what it replaced too.
        entry.remove(kReplaces);
        tokens.insert(heldKey, entry);
        uses.forget(heldKey);
        replaced = heldKey;
        ends.append({heldKey, now + kReplacedSessionGraceSeconds});
      }
      mine << heldKey;
    }
    const auto lastUse = [&](const QString &k) {
      return uses.last(k, tokens.value(k).toObject().value(kLastUsed).toInteger());
    };
    while (mine.size() >= kSessionsPerMember) {
      // The first opened among the replaced; among the others the least
      // recently used, the first opened among equals (as written times after
      // a restart can be).
      const auto firstReplaced = std::find_if(mine.cbegin(), mine.cend(), [&](const QString &k) {
        return tokens.value(k).toObject().contains(kEndsAt);
      });
      const QString ending = firstReplaced != mine.cend()
                                 ? *firstReplaced
                                 : *std::min_element(mine.cbegin(), mine.cend(), [&](const QString &a, const QString &b) {
                                     return lastUse(a) < lastUse(b);
                                   });
      mine.removeOne(ending);
      tokens.remove(ending);
      uses.forget(ending);
      if (ending == replaced) replaced.clear();
      ends.append({ending, now});
    }
    mine << key;
    QJsonObject entry{{kMember, cruID}, {kLastUsed, now}};
    if (!replaced.isEmpty()) entry.insert(kReplaces, replaced);
    tokens.insert(key, entry);
    members.insert(cruID, QJsonArray::fromStringList(mine));
    doc.insert(kTokens, tokens);
    doc.insert(kMemberSessions, members);
    return true;
  });
  if (!stored) return QString();
  uses.note(key);
  watchOf(store).tell(ends);
  return token;
}

QString AccountRoutes::memberForToken(const StandinStore &store, const QString &token) {
  if (token.trimmed().isEmpty()) return {};
  const QJsonValue entry = sessionOf(store.document(kSessions), keyOf(token));
  return sessionIsLive(entry, nowSeconds()) ? entry.toObject().value(kMember).toString() : QString();
}

QString AccountRoutes::memberForToken(StandinStore &store, const QString &token) {
  if (token.trimmed().isEmpty()) return {};
  const QString key = keyOf(token);
  const qint64 now = nowSeconds();
  const QJsonObject entry = sessionOf(store.document(kSessions), key).toObject();
  if (!sessionIsLive(entry, now)) return {};
  const QString member = entry.value(kMember).toString();
  // A replaced session answers through its grace but is used no more.
  if (entry.contains(kEndsAt)) return member;
  SessionUses &uses = usesOf(store);
  uses.note(key);
  // The first use of a session ends the one it replaced: what that one had
  // under way was sent before this.
  if (!entry.contains(kReplaces) && now - entry.value(kLastUsed).toInteger() < kUseWrittenEverySeconds) return member;
  QList<QPair<QString, qint64>> ends;
  store.update(kSessions, [&](QJsonObject &doc) {
    ends.clear();
    shapeSessions(doc, now);
    QJsonObject tokens = doc.value(kTokens).toObject();
    QJsonObject stored = tokens.value(key).toObject();
    if (stored.isEmpty() || stored.contains(kEndsAt)) return false;  // ended or replaced meanwhile
    const bool stale = now - stored.value(kLastUsed).toInteger() >= kUseWrittenEverySeconds;
    if (!stored.contains(kReplaces) && !stale) return false;  // another use got here first
    const QString old = stored.take(kReplaces).toString();
    if (!old.isEmpty() && tokens.value(old).toObject().contains(kEndsAt)) {
      tokens.remove(old);
      uses.forget(old);
      QJsonObject members = doc.value(kMemberSessions).toObject();
      dropFromMember(members, member, old);
      doc.insert(kMemberSessions, members);
      ends.append({old, now});
    }
    if (stale) stored.insert(kLastUsed, now);
    tokens.insert(key, stored);
    doc.insert(kTokens, tokens);
    return true;
  });
  watchOf(store).tell(ends);
  return member;
}

AccountRoutes::Session AccountRoutes::sessionForSignIn(StandinStore &store, const QString &token) {
  if (token.trimmed().isEmpty()) return {};
  const QString key = keyOf(token);
  const QJsonObject entry = sessionOf(store.document(kSessions), key).toObject();
  if (!sessionIsLive(entry, nowSeconds()) || entry.contains(kEndsAt)) return {};
  const QString member = memberForToken(store, token);
  return member.isEmpty() ? Session{} : Session{member, key};
}

qint64 AccountRoutes::sessionEndsBy(const StandinStore &store, const QString &key) {
  const QJsonValue entry = sessionOf(store.document(kSessions), key);
  const qint64 now = nowSeconds();
  if (!sessionIsLive(entry, now)) return 0;
  const QJsonObject o = entry.toObject();
  const qint64 idle = o.value(kLastUsed).toInteger() + kTokenIdleSeconds;
  return o.contains(kEndsAt) ? std::min(idle, o.value(kEndsAt).toInteger()) : idle;
}

void AccountRoutes::endSession(StandinStore &store, const QString &key) {
  if (key.isEmpty()) return;
  const qint64 now = nowSeconds();
  QList<QPair<QString, qint64>> ends;
  store.update(kSessions, [&](QJsonObject &doc) {
    ends.clear();
    shapeSessions(doc, now);
    QJsonObject tokens = doc.value(kTokens).toObject();
    const QJsonObject entry = tokens.value(key).toObject();
    const QString member = entry.value(kMember).toString();
    if (member.isEmpty()) return false;
    QJsonObject members = doc.value(kMemberSessions).toObject();
    QStringList ending{key};
    // What it replaced is over at its first use anyway; unused, it ends now.
    const QString replaced = entry.value(kReplaces).toString();
    if (!replaced.isEmpty() && tokens.value(replaced).toObject().value(kMember).toString() == member) ending << replaced;
    for (const QString &k : ending) {
      tokens.remove(k);
      dropFromMember(members, member, k);
      ends.append({k, now});
    }
    doc.insert(kTokens, tokens);
    doc.insert(kMemberSessions, members);
    return true;
  });
  for (const auto &end : std::as_const(ends)) usesOf(store).forget(end.first);
  watchOf(store).tell(ends);
}

void AccountRoutes::endSessionOfToken(StandinStore &store, const QString &token) {
  if (!token.trimmed().isEmpty()) endSession(store, keyOf(token.trimmed()));
}

void AccountRoutes::revokeTokensOf(StandinStore &store, const QString &cruID) {
  if (cruID.isEmpty()) return;
  const qint64 now = nowSeconds();
  SessionUses &uses = usesOf(store);
  QList<QPair<QString, qint64>> ends;
  store.update(kSessions, [&](QJsonObject &doc) {
    ends.clear();
    shapeSessions(doc, now);
    QJsonObject members = doc.value(kMemberSessions).toObject();
    if (!members.contains(cruID)) return false;
    QJsonObject tokens = doc.value(kTokens).toObject();
    for (const QJsonValue &held : members.take(cruID).toArray()) {
      tokens.remove(held.toString());
      uses.forget(held.toString());
      ends.append({held.toString(), now});
    }
    doc.insert(kTokens, tokens);
    doc.insert(kMemberSessions, members);
    return true;
  });
  watchOf(store).tell(ends);
}

void AccountRoutes::watchSessionEnds(StandinStore &store, SessionEndWatcher watcher) {
  SessionEndWatch &watch = watchOf(store);
  std::lock_guard<std::mutex> lock(watch.mutex);
  watch.watcher = std::move(watcher);
}
