#include <gtest/gtest.h>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <httplib.h>
#include "Standin.h"
#include "UnservedRequests.h"
#include "TestImages.h"

namespace {
QByteArray pngBase64Lines(const QImage &img) { return TestImages::base64Lines(TestImages::pngOf(img)); }

std::string form(const QList<QPair<QString, QByteArray>> &fields) {
  QByteArray body;
  for (const auto &[k, v] : fields) {
    body += '&' + k.toUtf8().toPercentEncoding() + '=' + v.toPercentEncoding();
  }
  return body.mid(1).toStdString();
}

class UploadRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin = std::make_unique<Standin>(dir.path());
    ASSERT_TRUE(standin->start(0, 0));
    client = std::make_unique<httplib::Client>("127.0.0.1", standin->httpPort());
  }
  QJsonObject post(const std::string &path, const std::string &body) {
    auto res = client->Post(path, body, "application/x-www-form-urlencoded");
    EXPECT_TRUE(res);
    if (!res) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  }
  QTemporaryDir dir;
  std::unique_ptr<Standin> standin;
  std::unique_ptr<httplib::Client> client;
};
}  // namespace

TEST_F(UploadRoutesTest, StoresPicturesAndServesThemWithLargeVersions) {
  // Noise does not compress, so the form body is far above 8 KB.
  QImage a(700, 300, QImage::Format_RGB32);
  quint32 seed = 7;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) a.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
  QImage b(20, 40, QImage::Format_RGB32);
  b.fill(Qt::blue);
  const QByteArray imgs = pngBase64Lines(a) + "," + pngBase64Lines(b);
  ASSERT_GT(imgs.size(), 8192) << "large bodies must pass the host's form limit";
  const QJsonObject reply = post(Standin::imagePrefix() + "home/Upload", form({{"imgs", imgs}, {"type", "6"}}));
  ASSERT_EQ(reply["Result"].toInt(), 1);
  const QStringList entries = reply["path"].toString().split(',', Qt::SkipEmptyParts);
  ASSERT_EQ(entries.size(), 2);
  const QStringList first = entries[0].split('#');
  ASSERT_EQ(first.size(), 3);
  EXPECT_EQ(first[1], "700");
  EXPECT_EQ(first[2], "300");
  EXPECT_EQ(entries[1].section('#', 1), "20#40");

  auto got = client->Get(Standin::imagePrefix() + first[0].toStdString());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  QImage back;
  ASSERT_TRUE(back.loadFromData(QByteArray::fromStdString(got->body)));
  EXPECT_EQ(back.size(), QSize(700, 300));
  const std::string large = Standin::imagePrefix() + first[0].chopped(4).toStdString() + "_da.jpg";
  auto big = client->Get(large);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 200);
}

TEST_F(UploadRoutesTest, RefusesBadInputAndForeignPaths) {
  struct Case { const char *name; std::string body; };
  const std::vector<Case> cases = {
      {"no imgs", form({{"type", "6"}})},
      {"not base64", form({{"imgs", "@@@@"}, {"type", "6"}})},
      {"not a png", form({{"imgs", QByteArray("hello").toBase64()}, {"type", "7"}})},
  };
  for (const auto &c : cases) {
    const QJsonObject reply = post(Standin::imagePrefix() + "home/Upload", c.body);
    EXPECT_EQ(reply["Result"].toInt(), 0) << c.name;
    EXPECT_EQ(reply["Message"].toString(), QStringLiteral("上传失败")) << c.name;
  }
  for (const std::string p : {"uploads/../standin.json", "uploads/%2e%2e%2fx.jpg", "uploads/abc.jpg"}) {
    auto res = client->Get(Standin::imagePrefix() + p);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << p;
  }
  // None of them reached the picture route: each is an unserved path.
  EXPECT_EQ(UnservedRequests::take().size(), 3u);
}
