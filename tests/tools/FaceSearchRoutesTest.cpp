// The stand-in's face-photo search: a real picture gets the members who
// allow being found by face, in id order; anything else a failure code.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <httplib.h>

#include "Standin.h"
#include "StandinSeed.h"
#include "TestImages.h"

// A namespace of its own: the test programs are built in unity batches.
namespace face_search_routes_test {
using TestImages::base64Lines;
using TestImages::pngOf;

// A noisy picture: its PNG does not compress, so the body is well above 8 KB.
QImage noise(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  quint32 seed = 11;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
  return img;
}

class FaceSearchRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin = std::make_unique<Standin>(dir.path());
    ASSERT_TRUE(standin->start(0, 0));
    client = std::make_unique<httplib::Client>("127.0.0.1", standin->httpPort());
  }
  QJsonObject search(const std::string &body) {
    auto res = client->Post(Standin::apiPrefix() + "API/FaceShiBie1", body, "application/x-www-form-urlencoded");
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, 200);
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  }
  static std::string imgBody(const QByteArray &field) {
    return ("img=" + field.toPercentEncoding()).toStdString();
  }
  QTemporaryDir dir;
  std::unique_ptr<Standin> standin;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(FaceSearchRoutesTest, APictureFindsTheMembersWhoAllowItInIdOrder) {
  const QByteArray field = base64Lines(pngOf(noise(120, 90)));
  ASSERT_GT(field.size(), 8192);
  const QJsonObject reply = search(imgBody(field));
  ASSERT_EQ(reply["Result"].toInt(), 1);
  const QJsonArray data = reply["Data"].toArray();
  // The seed members with "isFaceSearch" "1" are 李娜 (1002417) and one more;
  // every entry carries the three keys the app reads, ids ascending.
  ASSERT_GE(data.size(), 1);
  QStringList ids;
  for (const QJsonValue &v : data) {
    const QJsonObject e = v.toObject();
    EXPECT_TRUE(e.contains("HeadImg"));
    EXPECT_FALSE(e["UserName"].toString().isEmpty());
    ids << e["CRUID"].toString();
  }
  QStringList sorted = ids;
  sorted.sort();
  EXPECT_EQ(ids, sorted);
  EXPECT_TRUE(ids.contains("1002417"));
  EXPECT_FALSE(ids.contains("100231")) << "a member who said no is never found";
  // The same picture gives the same answer.
  EXPECT_EQ(search(imgBody(field)), reply);
}

TEST_F(FaceSearchRoutesTest, WhatIsNotAPictureIsRefused) {
  struct Case {
    const char *name;
    std::string body;
    int result;
  };
  const Case cases[] = {
      {"empty body", "", -201},
      {"no img field", "type=1", -201},
      {"empty img", "img=", -201},
      {"blank img", "img=%20%0D%0A", -201},
      {"not Base64", imgBody("!!!not base64***"), -200},
      {"Base64 of text", imgBody(base64Lines("hello, this is no picture")), -200},
      {"truncated PNG", imgBody(base64Lines(pngOf(noise(20, 20)).left(40))), -200},
      {"one good, one bad", imgBody(base64Lines(pngOf(noise(8, 8))) + "," + base64Lines("junk")), -200},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QJsonObject reply = search(c.body);
    EXPECT_EQ(reply["Result"].toInt(), c.result);
    EXPECT_FALSE(reply.contains("Data"));
  }
}

TEST(FaceSearchRoutesEmptyTest, NobodyWhoAllowsItMeansNotFound) {
  QTemporaryDir fixtures, data;
  const QJsonArray members = QJsonDocument::fromJson(
      R"([{"phone":"13800000001","password":"secret-1","record":{"cruID":"7","sName":"甲","yl2":"Upload/Head/7.jpg","isFaceSearch":"0"}},
          {"phone":"13800000002","password":"secret-2","record":{"cruID":"8","sName":"乙","yl2":"Upload/Head/8.jpg"}}])").array();
  ASSERT_EQ(members.size(), 2);
  const std::unique_ptr<Standin> standin = StandinSeed::start(fixtures, data.path(), members);
  ASSERT_TRUE(standin);
  httplib::Client client("127.0.0.1", standin->httpPort());
  const std::string body = ("img=" + base64Lines(pngOf(noise(16, 16))).toPercentEncoding()).toStdString();
  auto res = client.Post(Standin::apiPrefix() + "API/FaceShiBie1", body, "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  EXPECT_EQ(reply["Result"].toInt(), 0);
  EXPECT_FALSE(reply.contains("Data"));
}

}  // namespace face_search_routes_test
