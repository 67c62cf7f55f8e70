// The stand-in's roster lookup "mobile/InstantMessaging/GetImListByIMIDStr":
// a bare list of member summaries in the order asked, unknown ids left out,
// and only for a live session.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

#include "ImSeedSession.h"
#include "StandinSuite.h"

class ImListRoutesTest : public StandinSuite {
 protected:
  QJsonDocument post(const httplib::Params &form, const QString &token) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    httplib::Headers headers;
    if (!token.isEmpty()) headers.emplace("token", token.toStdString());
    const auto res = http.Post(Standin::apiPrefix() + "mobile/InstantMessaging/GetImListByIMIDStr", headers, form);
    EXPECT_TRUE(res && res->status == 200);
    lastBody = res ? res->body : std::string();
    return QJsonDocument::fromJson(QByteArray::fromStdString(lastBody));
  }
  std::string lastBody;
};

TEST_F(ImListRoutesTest, SummariesInTheOrderAskedForALiveSession) {
  const QString token = imseed::apiToken(standin->httpPort(), imseed::kLi);
  ASSERT_FALSE(token.isEmpty());
  const QJsonDocument doc = post({{"ids", "10025839,999999,100231,0100231,1002417"}, {"phone", "1"}}, token);
  ASSERT_TRUE(doc.isArray()) << lastBody;
  const QJsonArray list = doc.array();
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list[0].toObject().value("cruID").toString(), "10025839");
  EXPECT_EQ(list[1].toObject().value("cruID").toString(), "100231");
  EXPECT_EQ(list[1].toObject().value("yl3").toString(), QStringLiteral("张伟"));
  EXPECT_EQ(list[1].toObject().value("yl2").toString(), "Upload/Head/100231.jpg");
  EXPECT_EQ(list[1].toObject().value("isOver").toInt(), 1);
  EXPECT_EQ(list[2].toObject().value("cruID").toString(), "1002417");
  // Summaries only: no phone, password or session.
  for (const char *secret : {"13800138001", "password", "zhangwei123", "token"})
    EXPECT_EQ(lastBody.find(secret), std::string::npos) << secret;

  EXPECT_TRUE(post({{"ids", ""}, {"phone", "1"}}, token).array().isEmpty());
}

TEST_F(ImListRoutesTest, NoLiveSessionIsRefused) {
  for (const QString &token : {QString(), QStringLiteral("0123456789abcdef")}) {
    const QJsonDocument doc = post({{"ids", "100231"}, {"phone", "1"}}, token);
    ASSERT_TRUE(doc.isObject()) << lastBody;
    EXPECT_EQ(doc.object().value("Result").toInt(), -44);
  }
}

// A record that keeps its sex only as "sex" answers it as "yl4": 1 a man,
// 0 a woman, null when unknown (-1: no identity proven yet).
TEST_F(ImListRoutesTest, TheSexOfARecordComesAsYl4) {
  const QString token = imseed::apiToken(standin->httpPort(), imseed::kLi);
  ASSERT_FALSE(token.isEmpty());
  const QJsonArray list = post({{"ids", "100231,1002417,10025839,100264,100301"}, {"phone", "1"}}, token).array();
  ASSERT_EQ(list.size(), 5) << lastBody;
  EXPECT_EQ(list[0].toObject().value("yl4").toInt(-9), 1);
  EXPECT_EQ(list[1].toObject().value("yl4").toInt(-9), 0);
  EXPECT_EQ(list[2].toObject().value("yl4").toInt(-9), 0);
  EXPECT_TRUE(list[3].toObject().value("yl4").isNull());
  EXPECT_EQ(list[4].toObject().value("yl4").toInt(-9), 1) << "a record's own yl4 stays";
}
