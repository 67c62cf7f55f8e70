/*
 * Fills the store with sample members from a JSON fixture and reads sample messaging groups from
 * another. Seeding writes members only while the stored document has none; on later runs the same
 * fixture serves just to repair stored sexes. Both ways end in a walk over the stored members, not
 * the fixture, that gives each cruID a messaging account. Phone lookups read that same document,
 * while groups are parsed from their file at each call and not stored here.
 */
#include "SeedData.h"
#include "RouteKit.h"
#include "BuildConfig.h"
#include "ImAccountBook.h"
#include "PasswordHash.h"
#include "StandinStore.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

// This clone's fixture folder (SeedFixtureDir.cpp).
extern const char kStandinFixtureDir[];

QString SeedData::sourceFixtureDir() { return QString::fromUtf8(kStandinFixtureDir); }

QString SeedData::fixtureDir() {
  // Read at each call, and a variable set to nothing counts as unset. The value is decoded in the
  // system's local encoding, unlike the built-in path, which is UTF-8.
  const QByteArray env = qgetenv("STANDIN_FIXTURES");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  return sourceFixtureDir();
}

// Any other text, a missing or misspelt status included, reads as Active, so a new state has to be
// added here or its members pass as active.
SeedData::Status SeedData::statusFromText(const QString &text) {
  if (text == QLatin1String("unactivated")) return Status::Unactivated;
  if (text == QLatin1String("incomplete")) return Status::Incomplete;
  if (text == QLatin1String("unverified")) return Status::Unverified;
  return Status::Active;
}

int SeedData::seed(StandinStore &store, ImAccountBook &accounts) {
  return seed(store, accounts, QDir(fixtureDir()).filePath(QStringLiteral("members.json")));
}

namespace {
// A sex as the app writes it into a record: 1 or 0 once the member proved
// his identity (by his ID number), -1 until then.
bool isWrittenSex(const QJsonValue &sex) {
  // A missing field or the string "1" is no double and fails, as do 2 and 0.5.
  return sex.isDouble() && (sex.toDouble() == 1 || sex.toDouble() == 0 || sex.toDouble() == -1);
}

// Seed members stored before their sex was kept as the app writes it (2, or
// none at all) take the fixture's; a sex the app wrote is left as it is, and
// a member who is not the fixture's (another cruID on the phone) too.
bool mendSeedSexes(StandinStore &store, const QJsonArray &fixture) {
  QHash<QString, QJsonValue> sexes;
  for (const QJsonValue &v : fixture) {
    const QJsonObject seedMember = v.toObject();
    const QJsonObject record = seedMember.value("record").toObject();
    // A fixture entry with no usable sex of its own stays out of the table and so can mend
    // nothing.
    if (isWrittenSex(record.value("sex")))
      sexes.insert(seedMember.value("phone").toString() + QLatin1Char('/') + record.value("cruID").toString(),
                   record.value("sex"));
  }
  bool mended = false;
  const bool stored = store.update(kMembers, [&](QJsonObject &doc) {
    QJsonObject byPhone = doc.value(kByPhone).toObject();
    for (auto it = byPhone.begin(); it != byPhone.end(); ++it) {
      QJsonObject entry = it.value().toObject();
      QJsonObject record = entry.value("record").toObject();
      const auto sex = sexes.constFind(it.key() + QLatin1Char('/') + record.value("cruID").toString());
      if (sex == sexes.constEnd() || isWrittenSex(record.value("sex"))) continue;
      record.insert("sex", *sex);
      // Qt's JSON getters hand out copies, so a change has to be put back level by level: record
      // into entry, entry into byPhone, and byPhone into the document.
      entry.insert("record", record);
      it.value() = entry;
      mended = true;
    }
    doc.insert(kByPhone, byPhone);
    return mended;
  });
  // The callback answers false when there was nothing to mend, so a false from the update is a
  // failure only if a record was changed.
  return stored || !mended;
}
}  // namespace

// A missing or malformed fixture ends the run with -1 only while no members are stored; otherwise
// the accounts are still checked and the answer is 0. A store update that fails gives -1 too,
// before any account is made.
int SeedData::seed(StandinStore &store, ImAccountBook &accounts, const QString &fixtureFile) {
  int added = 0;
  const bool empty = store.document(kMembers).value(kByPhone).toObject().isEmpty();
  QFile f(fixtureFile);
  if (!f.open(QIODevice::ReadOnly)) {
    if (empty) {
      std::fprintf(stderr, "无法读取会员样例文件 %s\n", qPrintable(fixtureFile));
      return -1;
    }
  } else {
    const QJsonDocument parsed = QJsonDocument::fromJson(f.readAll());
    if (!parsed.isArray()) {
      std::fprintf(stderr, "会员样例文件格式错误 %s\n", qPrintable(fixtureFile));
      if (empty) return -1;
    } else if (!empty) {
      if (!mendSeedSexes(store, parsed.array())) return -1;
    } else {
      // Keyed by phone, so of two entries with the same phone the later one stays. All are
      // gathered first and stored in a single update.
      QJsonObject byPhone;
      for (const QJsonValue &v : parsed.array()) {
        const QJsonObject seedMember = v.toObject();
        const QString phone = seedMember.value("phone").toString();
        const QString password = seedMember.value("password").toString();
        const QJsonObject record = seedMember.value("record").toObject();
        // Login needs the phone and password, and the messaging account needs the cruID, so an
        // entry lacking one of them is skipped without a message.
        if (phone.isEmpty() || password.isEmpty() || record.value("cruID").toString().isEmpty()) continue;
        // Only the hash reaches the state folder.
        byPhone.insert(phone, QJsonObject{{"password", PasswordHash::make(password)},
                                          {"status", seedMember.value("status").toString(QStringLiteral("active"))},
                                          {"record", record}});
        ++added;
      }
      // With no usable entry nothing is written: the document stays empty, and the next run tries
      // the fixture again.
      if (added > 0 && !store.update(kMembers, [&](QJsonObject &doc) {
            doc.insert(kByPhone, byPhone);
            return true;
          }))
        return -1;
    }
  }
  // Every member signs in to the messaging host with the shared password.
  const QJsonObject all = store.document(kMembers).value(kByPhone).toObject();
  // Reading the stored members back also covers those who were not in the fixture. Accounts that
  // exist are passed over, so the walk can be repeated at every start.
  for (const QJsonValue &m : all) {
    const QString account = m.toObject().value("record").toObject().value("cruID").toString();
    if (!account.isEmpty() && !accounts.exists(account))
      accounts.registerAccount(account, QString::fromUtf8(BuildConfig::kImPassword));
  }
  // Mended records are not counted: a run that only repaired sexes answers 0.
  return added;
}

// A null out just asks whether the phone is known. On false, out is left untouched, so a caller
// must not read it then.
bool SeedData::findByPhone(const StandinStore &store, const QString &phone, Member *out) {
  const QJsonValue v = store.document(kMembers).value(kByPhone).toObject().value(phone);
  if (!v.isObject()) return false;
  const QJsonObject m = v.toObject();
  if (out) {
    out->phone = phone;
    out->passwordHash = m.value("password").toObject();
    out->status = statusFromText(m.value("status").toString());
    out->record = m.value("record").toObject();
  }
  return true;
}

QList<SeedData::Group> SeedData::loadGroups() {
  return loadGroups(QDir(fixtureDir()).filePath(QStringLiteral("groups.json")));
}

QList<SeedData::Group> SeedData::loadGroups(const QString &fixtureFile) {
  QList<Group> groups;
  QFile f(fixtureFile);
  // A file that cannot be opened is passed over silently, while a malformed one leaves a line on
  // stderr.
  if (!f.open(QIODevice::ReadOnly)) return groups;
  const QJsonDocument parsed = QJsonDocument::fromJson(f.readAll());
  if (!parsed.isArray()) {
    std::fprintf(stderr, "群组样例文件格式错误 %s\n", qPrintable(fixtureFile));
    return groups;
  }
  for (const QJsonValue &v : parsed.array()) {
    const QJsonObject entry = v.toObject();
    Group g{entry.value("groupId").toString(), entry.value("title").toString(), {}};
    if (g.groupId.isEmpty()) continue;
    for (const QJsonValue &m : entry.value("members").toArray())
      if (m.isString() && !m.toString().isEmpty()) g.members.append(m.toString());
    g.owner = entry.value("owner").toString();
    // Has to follow the loop above, which drops blank members: ["", "a", "b"] with no owner gives
    // "a". A group without members keeps an empty owner.
    if (g.owner.isEmpty() && !g.members.isEmpty()) g.owner = g.members.first();
    g.isPublic = entry.value("isPublic").toBool();
    groups.append(g);
  }
  return groups;
}
