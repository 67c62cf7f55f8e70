// The stand-in's seed members keep their sex as the app writes it (1 a man,
// 0 a woman once the ID number proves it, -1 before): each one's against his
// ID number, the circle statistics counting them, and a data folder seeded
// before brought in line when the host starts on it.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>

#include "ImSeedSession.h"
#include "RouteKit.h"
#include "SeedData.h"
#include "Standin.h"
#include "StandinStore.h"
#include "StandinSuite.h"

namespace {

QJsonArray seedMembers() {
  QFile f(QDir(SeedData::fixtureDir()).filePath(QStringLiteral("members.json")));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
  return QJsonDocument::fromJson(f.readAll()).array();
}

QJsonObject storedRecord(const StandinStore &store, const char *phone) {
  return store.document(kMembers).value(kByPhone).toObject().value(phone).toObject().value("record").toObject();
}

}  // namespace

// As the profile form's identity step writes it: the 17th digit of the ID
// number, odd a man (1), even a woman (0); -1 for a member without one.
TEST(SeedMembers, EachSexIsAsTheAppWritesIt) {
  const QJsonArray members = seedMembers();
  ASSERT_GT(members.size(), 5);
  for (const QJsonValue &v : members) {
    const QJsonObject record = v.toObject().value("record").toObject();
    const QString number = record.value("sCode").toString();
    SCOPED_TRACE(record.value("cruID").toString().toStdString());
    const QJsonValue expected = number.size() == 18 ? QJsonValue(number.at(16).digitValue() % 2) : QJsonValue(-1);
    EXPECT_EQ(record.value("sex"), expected) << "ID number «" << number.toStdString() << "»";
    // The lists' own copy of the sex, where a record keeps one, says the same.
    if (record.contains("yl4")) EXPECT_EQ(record.value("yl4"), expected);
  }
}

class SeedMembersStatistics : public StandinSuite {};

// 诚信圈·北京 holds 王芳 (a woman by her ID number) and 刘洋 (none yet): the
// statistics count her, where a stored 2 counted nobody.
TEST_F(SeedMembersStatistics, CircleStatisticsCountTheSeedMembers) {
  const QString token = imseed::apiToken(standin->httpPort(), imseed::kWang);
  ASSERT_FALSE(token.isEmpty());
  httplib::Client http("127.0.0.1", standin->httpPort());
  http.set_read_timeout(60, 0);
  const httplib::Result res = http.Post(Standin::apiPrefix() + "API/GetMyCirclePeopleDetails",
                                        httplib::Headers{{"token", token.toStdString()}}, httplib::Params{{"mcid", "301"}});
  ASSERT_TRUE(res && res->status == 200);
  const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  ASSERT_EQ(reply.value("Result").toInt(), 1) << res->body;
  const QJsonObject data = reply.value("Data").toObject();
  EXPECT_EQ(data.value("Count").toInt(), 2);
  EXPECT_EQ(data.value("Nan").toInt(), 0);
  EXPECT_EQ(data.value("Nv").toInt(), 1);
}

// A folder seeded before keeps what it holds, but a seed member's sex the app
// never writes (王芳's 2, 孙丽's none) becomes the seed's; a sex the app wrote
// (张伟's, proven again with another number) and a member who is not the
// seed's stay as they are.
TEST(SeedMembers, AFolderSeededBeforeTakesTheSeedsSexesAtStart) {
  QTemporaryDir dir;
  {
    Standin first(dir.path());
    ASSERT_TRUE(first.start());
  }
  {
    StandinStore store(dir.path());
    ASSERT_TRUE(store.update(kMembers, [](QJsonObject &doc) {
      QJsonObject byPhone = doc.value(kByPhone).toObject();
      const auto change = [&](const char *phone, const std::function<void(QJsonObject &)> &edit) {
        QJsonObject entry = byPhone.value(phone).toObject();
        QJsonObject record = entry.value("record").toObject();
        edit(record);
        entry.insert("record", record);
        byPhone.insert(phone, entry);
      };
      change("15012345673", [](QJsonObject &r) { r.insert("sex", 2); });
      change("13600136000", [](QJsonObject &r) { r.remove("sex"); });
      change("13800138001", [](QJsonObject &r) { r.insert("sex", 0); });
      byPhone.insert("13700000009", QJsonObject{{"record", QJsonObject{{"cruID", "100999"}, {"sex", 2}}}});
      doc.insert(kByPhone, byPhone);
      return true;
    }));
  }
  Standin again(dir.path());
  ASSERT_TRUE(again.start());
  EXPECT_EQ(storedRecord(again.store(), "15012345673").value("sex"), QJsonValue(0)) << "王芳";
  EXPECT_EQ(storedRecord(again.store(), "13600136000").value("sex"), QJsonValue(0)) << "孙丽";
  EXPECT_EQ(storedRecord(again.store(), "13800138001").value("sex"), QJsonValue(0)) << "张伟, as he proved it";
  EXPECT_EQ(storedRecord(again.store(), "13700000009").value("sex"), QJsonValue(2)) << "not a seed member";
  EXPECT_EQ(storedRecord(again.store(), "15012345673").value("sName"), QJsonValue("王芳")) << "the rest kept";
}
