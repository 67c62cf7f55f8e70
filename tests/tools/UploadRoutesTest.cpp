#include <gtest/gtest.h>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <httplib.h>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include "Clock.h"
#include "SecurityUtil.h"
#include "SignedInRoutes.h"
#include "Standin.h"
#include "StandinStore.h"
#include "SupplyKit.h"
#include "UnservedRequests.h"
#include "TestImages.h"

namespace {
constexpr const char *kUploadLetterCoding = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF";

// A letter body coded as the app codes it (start 3 of kUploadLetterCoding).
std::string uploadLetterBody(const QString &body) {
  const QString key = QString::fromLatin1(kUploadLetterCoding).mid(3, 16);
  QString iv;
  for (auto it = key.crbegin(); it != key.crend(); ++it) iv.append(*it);
  return SecurityUtil::encryptAESData(body, key, iv).value().toStdString();
}

QByteArray pngBase64Lines(const QImage &img) { return TestImages::base64Lines(TestImages::pngOf(img)); }

std::string form(const QList<QPair<QString, QByteArray>> &fields) {
  QByteArray body;
  for (const auto &[k, v] : fields) {
    body += '&' + k.toUtf8().toPercentEncoding() + '=' + v.toPercentEncoding();
  }
  return body.mid(1).toStdString();
}

class UploadRoutesTest : public SignedInRoutes {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(double(QDateTime::currentSecsSinceEpoch()));
    Clock::install(clock);
    SignedInRoutes::SetUp();
  }
  void TearDown() override {
    host.reset();
    Clock::install(nullptr);
  }
  // An upload as the app sends it, with the member's session (none when empty).
  QJsonObject upload(const std::string &body, const std::string &token) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("token", token);
    auto res = client().Post(Standin::imagePrefix() + "home/Upload", headers, body, "application/x-www-form-urlencoded");
    EXPECT_TRUE(res);
    if (!res) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  }
  // One small picture; its entry "uploads/<id>.jpg#w#h".
  QString uploadOne(const std::string &token) {
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(qRgb(40, 90, 200));
    const QJsonObject reply = upload(form({{"imgs", pngBase64Lines(img)}, {"type", "7"}}), token);
    EXPECT_EQ(reply["Result"].toInt(), 1) << QJsonDocument(reply).toJson().toStdString();
    return reply["path"].toString().section(',', 0, 0);
  }
  int served(const QString &entry) {
    auto res = client().Get(Standin::imagePrefix() + entry.section('#', 0, 0).toStdString());
    return res ? res->status : -1;
  }
  QStringList uploadFiles() const {
    return QDir(QDir(state.path()).filePath("uploads")).entryList(QDir::Files | QDir::NoDotAndDotDot);
  }
  std::shared_ptr<VirtualClock> clock;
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
  const QJsonObject reply = upload(form({{"imgs", imgs}, {"type", "6"}}), zhangToken);
  ASSERT_EQ(reply["Result"].toInt(), 1);
  const QStringList entries = reply["path"].toString().split(',', Qt::SkipEmptyParts);
  ASSERT_EQ(entries.size(), 2);
  const QStringList first = entries[0].split('#');
  ASSERT_EQ(first.size(), 3);
  EXPECT_EQ(first[1], "700");
  EXPECT_EQ(first[2], "300");
  EXPECT_EQ(entries[1].section('#', 1), "20#40");

  auto got = client().Get(Standin::imagePrefix() + first[0].toStdString());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  QImage back;
  ASSERT_TRUE(back.loadFromData(QByteArray::fromStdString(got->body)));
  EXPECT_EQ(back.size(), QSize(700, 300));
  const std::string large = Standin::imagePrefix() + first[0].chopped(4).toStdString() + "_da.jpg";
  auto big = client().Get(large);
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
    const QJsonObject reply = upload(c.body, zhangToken);
    EXPECT_EQ(reply["Result"].toInt(), 0) << c.name;
    EXPECT_EQ(reply["Message"].toString(), QStringLiteral("上传失败")) << c.name;
  }
  for (const std::string p : {"uploads/../standin.json", "uploads/%2e%2e%2fx.jpg", "uploads/abc.jpg"}) {
    auto res = client().Get(Standin::imagePrefix() + p);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << p;
  }
  // None of them reached the picture route: each is an unserved path.
  EXPECT_EQ(UnservedRequests::take().size(), 3u);
}

// Only a signed-in member uploads: no session, a made-up one or one that was
// signed out leave no file behind.
TEST_F(UploadRoutesTest, AnUploadNeedsASession) {
  QImage img(30, 20, QImage::Format_RGB32);
  img.fill(Qt::red);
  const std::string body = form({{"imgs", pngBase64Lines(img)}, {"type", "6"}});
  for (const std::string token : {std::string(), std::string("0123456789abcdef0123456789abcdef"), std::string(" ")}) {
    const QJsonObject reply = upload(body, token);
    EXPECT_EQ(reply["Result"].toInt(), -44) << token;
    EXPECT_FALSE(reply.contains("path")) << token;
  }
  EXPECT_TRUE(uploadFiles().isEmpty()) << uploadFiles().join(' ').toStdString();
  EXPECT_EQ(upload(body, liToken)["Result"].toInt(), 1);
  EXPECT_EQ(uploadFiles().size(), 2) << "the picture and its large version";
}

// An upload that no record names within an hour goes; one a record names,
// of any kind that names uploads, stays however old.
TEST_F(UploadRoutesTest, UnnamedUploadsGoAfterAnHourAndNamedOnesStay) {
  struct Kind {
    const char *what;
    std::function<void(const QString &entry)> name;
  };
  const Kind kinds[] = {
      {"a letter", [this](const QString &entry) {
         ASSERT_TRUE(host->store().update("letters", [&](QJsonObject &doc) {
           QJsonObject items = doc.value("items").toObject();
           items.insert("990001", QJsonObject{{"ID", "990001"}, {"CRUID", kZhang}, {"sState", "1"}, {"Image", entry + ", "}});
           doc.insert("items", items);
           return true;
         }));
       }},
      {"a supply post", [this](const QString &entry) {
         ASSERT_TRUE(host->store().update(supplykit::kSupplyDocument, [&](QJsonObject &doc) {
           QJsonArray posts = doc.value("posts").toArray();
           posts.prepend(QJsonObject{{"ID", 990002}, {"CRUID", kZhang}, {"Img", entry + ","}});
           doc.insert("posts", posts);
           return true;
         }));
       }},
  };
  QStringList named;
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.what);
    named << uploadOne(zhangToken);
    k.name(named.last());
  }
  const QString unnamed = uploadOne(zhangToken);
  const QString others = uploadOne(liToken);
  clock->advance(59 * 60);
  const QString later = uploadOne(zhangToken);
  EXPECT_EQ(served(unnamed), 200) << "within the hour it stays";
  clock->advance(2 * 60);
  // The next upload sweeps.
  const QString last = uploadOne(liToken);
  EXPECT_EQ(served(unnamed), 404);
  EXPECT_EQ(served(others), 404);
  for (const QString &entry : named) EXPECT_EQ(served(entry), 200) << entry.toStdString();
  EXPECT_EQ(served(later), 200);
  EXPECT_EQ(served(last), 200);
  const QString gone = unnamed.section('/', 1).section('.', 0, 0);
  for (const QString &file : uploadFiles()) EXPECT_FALSE(file.startsWith(gone)) << file.toStdString();
  EXPECT_EQ(uploadFiles().size(), 2 * (named.size() + 2));
  // A restart sweeps too, with the hour counted by the same clock.
  clock->advance(2 * 3600);
  host.reset();
  host = std::make_unique<Standin>(state.path());
  ASSERT_TRUE(host->start(0, 0));
  for (const QString &entry : named) EXPECT_EQ(served(entry), 200) << entry.toStdString();
  EXPECT_EQ(served(later), 404);
  EXPECT_EQ(served(last), 404);
}

// A member holds a bounded number of unnamed uploads: beyond it he is
// refused until a record names some of them or they go; another member is
// not held back by him.
TEST_F(UploadRoutesTest, AMembersUnnamedUploadsAreBounded) {
  QImage img(30, 20, QImage::Format_RGB32);
  img.fill(Qt::green);
  const QByteArray one = pngBase64Lines(img);
  QByteArray ten;
  for (int i = 0; i < 10; ++i) ten += (i ? "," : "") + one;
  QStringList entries;
  for (int i = 0; i < 5; ++i) {
    const QJsonObject reply = upload(form({{"imgs", ten}, {"type", "6"}}), zhangToken);
    ASSERT_EQ(reply["Result"].toInt(), 1) << i;
    entries << reply["path"].toString().split(',', Qt::SkipEmptyParts);
  }
  ASSERT_EQ(entries.size(), 50);
  const QJsonObject refused = upload(form({{"imgs", one}, {"type", "6"}}), zhangToken);
  EXPECT_EQ(refused["Result"].toInt(), 0);
  EXPECT_EQ(refused["Message"].toString(), QStringLiteral("未使用的图片过多，请稍后再试"));
  EXPECT_EQ(uploadFiles().size(), 100) << "the refused picture wrote nothing";
  EXPECT_FALSE(uploadOne(liToken).isEmpty());
  // A letter draft that names two of them makes room for two.
  httplib::Params draft{{"AddresseeCRUID", kLi},   {"AddresseeName", "李娜"}, {"AddresseePhone", "13912345672"},
                        {"Blessing", "好"},         {"CRUID", kZhang},         {"Greetings", "好"},
                        {"ID", ""},                {"Image", (entries[0] + "," + entries[1]).toStdString()},
                        {"RecoveryCoding", ""},    {"SecurityRules", ""},     {"Signature", "我"},
                        {"SignatureTime", "2026-12-14"}, {"Title", "问候"},   {"actionType", "1"},
                        {"content", uploadLetterBody("见字如面。")},           {"formName", ""},          {"invoke", "你好"},
                        {"k", "3"},                {"k_", ""},                {"sState", "1"},
                        {"sendTime", ""},          {"tType", "5"},            {"Coding", kUploadLetterCoding}};
  const QJsonObject saved = post("api/ViewData/c_CorrespondenceAction", draft, zhangToken);
  ASSERT_EQ(saved["Result"].toInt(), 1) << QJsonDocument(saved).toJson().toStdString();
  EXPECT_EQ(upload(form({{"imgs", one + "," + one}, {"type", "6"}}), zhangToken)["Result"].toInt(), 1);
  EXPECT_EQ(upload(form({{"imgs", one}, {"type", "6"}}), zhangToken)["Result"].toInt(), 0);
  // An hour on, the unnamed ones are gone and so is the bound's hold.
  clock->advance(3601);
  EXPECT_EQ(upload(form({{"imgs", ten}, {"type", "6"}}), zhangToken)["Result"].toInt(), 1);
  EXPECT_EQ(served(entries[0]), 200);
  EXPECT_EQ(served(entries[2]), 404);
}
