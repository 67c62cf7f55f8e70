#include "SeedData.h"
#include "RouteKit.h"
#include "BuildConfig.h"
#include "ImAccountBook.h"
#include "PasswordHash.h"
#include "StandinStore.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

namespace {
}  // namespace

QString SeedData::fixtureDir() {
  const QByteArray env = qgetenv("STANDIN_FIXTURES");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  return QString::fromUtf8(STANDIN_FIXTURE_DIR);
}

SeedData::Status SeedData::statusFromText(const QString &text) {
  if (text == QLatin1String("unactivated")) return Status::Unactivated;
  if (text == QLatin1String("incomplete")) return Status::Incomplete;
  if (text == QLatin1String("unverified")) return Status::Unverified;
  return Status::Active;
}

int SeedData::seed(StandinStore &store, ImAccountBook &accounts) {
  return seed(store, accounts, QDir(fixtureDir()).filePath(QStringLiteral("members.json")));
}

int SeedData::seed(StandinStore &store, ImAccountBook &accounts, const QString &fixtureFile) {
  int added = 0;
  if (store.document(kMembers).value(kByPhone).toObject().isEmpty()) {
    QFile f(fixtureFile);
    if (!f.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "无法读取会员样例文件 %s\n", qPrintable(fixtureFile));
      return -1;
    }
    const QJsonDocument parsed = QJsonDocument::fromJson(f.readAll());
    if (!parsed.isArray()) {
      std::fprintf(stderr, "会员样例文件格式错误 %s\n", qPrintable(fixtureFile));
      return -1;
    }
    QJsonObject byPhone;
    for (const QJsonValue &v : parsed.array()) {
      const QJsonObject seedMember = v.toObject();
      const QString phone = seedMember.value("phone").toString();
      const QString password = seedMember.value("password").toString();
      const QJsonObject record = seedMember.value("record").toObject();
      if (phone.isEmpty() || password.isEmpty() || record.value("cruID").toString().isEmpty()) continue;
      // Only the hash reaches the state folder.
      byPhone.insert(phone, QJsonObject{{"password", PasswordHash::make(password)},
                                        {"status", seedMember.value("status").toString(QStringLiteral("active"))},
                                        {"record", record}});
      ++added;
    }
    if (added > 0 && !store.update(kMembers, [&](QJsonObject &doc) {
          doc.insert(kByPhone, byPhone);
          return true;
        }))
      return -1;
  }
  // Every member signs in to the messaging host with the shared password.
  const QJsonObject all = store.document(kMembers).value(kByPhone).toObject();
  for (const QJsonValue &m : all) {
    const QString account = m.toObject().value("record").toObject().value("cruID").toString();
    if (!account.isEmpty() && !accounts.exists(account))
      accounts.registerAccount(account, QString::fromUtf8(BuildConfig::kImPassword));
  }
  return added;
}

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
    if (g.owner.isEmpty() && !g.members.isEmpty()) g.owner = g.members.first();
    g.isPublic = entry.value("isPublic").toBool();
    groups.append(g);
  }
  return groups;
}
