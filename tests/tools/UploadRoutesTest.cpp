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
#include "UploadRoutesFixture.h"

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
  for (const std::string &token : {std::string(), std::string("0123456789abcdef0123456789abcdef"), std::string(" ")}) {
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

// A member holds a bounded number of unnamed uploads: beyond it his oldest
// give way, never his newest, another member's, or one a record names.
TEST_F(UploadRoutesTest, AMembersUnnamedUploadsAreBoundedAndHisOldestGiveWay) {
  QImage img(30, 20, QImage::Format_RGB32);
  img.fill(Qt::green);
  const QByteArray one = pngBase64Lines(img);
  QByteArray ten;
  for (int i = 0; i < 10; ++i) ten += (i ? "," : "") + one;
  const QString others = uploadOne(liToken);
  QStringList entries;
  for (int i = 0; i < 5; ++i) {
    clock->advance(1);
    const QJsonObject reply = upload(form({{"imgs", ten}, {"type", "6"}}), zhangToken);
    ASSERT_EQ(reply["Result"].toInt(), 1) << i;
    entries << reply["path"].toString().split(',', Qt::SkipEmptyParts);
  }
  ASSERT_EQ(entries.size(), 50);
  clock->advance(1);
  const QJsonObject more = upload(form({{"imgs", one + "," + one}, {"type", "6"}}), zhangToken);
  ASSERT_EQ(more["Result"].toInt(), 1) << QJsonDocument(more).toJson().toStdString();
  // Two of the first ten went; which two of them is the host's choice.
  int firstGone = 0;
  for (int i = 0; i < 10; ++i) firstGone += served(entries[i]) == 404;
  EXPECT_EQ(firstGone, 2);
  for (int i = 10; i < 50; ++i) EXPECT_EQ(served(entries[i]), 200) << i;
  EXPECT_EQ(served(others), 200);
  EXPECT_EQ(uploadFiles().size(), 2 * (50 + 1)) << "the picture and its large version of each held one";

  // A letter draft that names two of them takes them out of the bound: the
  // next two uploads push out two others of the first ten, never those.
  QStringList kept;
  for (int i = 0; i < 10 && kept.size() < 2; ++i)
    if (served(entries[i]) == 200) kept << entries[i];
  ASSERT_EQ(kept.size(), 2);
  httplib::Params draft{{"AddresseeCRUID", kLi},   {"AddresseeName", "李娜"}, {"AddresseePhone", "13912345672"},
                        {"Blessing", "好"},         {"CRUID", kZhang},         {"Greetings", "好"},
                        {"ID", ""},                {"Image", (kept[0] + "," + kept[1]).toStdString()},
                        {"RecoveryCoding", ""},    {"SecurityRules", ""},     {"Signature", "我"},
                        {"SignatureTime", "2026-12-14"}, {"Title", "问候"},   {"actionType", "1"},
                        {"content", uploadLetterBody("见字如面。")},           {"formName", ""},          {"invoke", "你好"},
                        {"k", "3"},                {"k_", ""},                {"sState", "1"},
                        {"sendTime", ""},          {"tType", "5"},            {"Coding", kUploadLetterCoding}};
  const QJsonObject saved = post("api/ViewData/c_CorrespondenceAction", draft, zhangToken);
  ASSERT_EQ(saved["Result"].toInt(), 1) << QJsonDocument(saved).toJson().toStdString();
  clock->advance(1);
  EXPECT_EQ(upload(form({{"imgs", one + "," + one + "," + one + "," + one}, {"type", "6"}}), zhangToken)["Result"].toInt(), 1);
  EXPECT_EQ(served(kept[0]), 200);
  EXPECT_EQ(served(kept[1]), 200);
  int stillFirst = 0;
  for (int i = 0; i < 10; ++i) stillFirst += served(entries[i]) == 200;
  EXPECT_EQ(stillFirst, 6) << "the two named ones and four held";
  // More than a member may ever hold at once is refused whole.
  QByteArray fiftyOne = ten + "," + ten + "," + ten + "," + ten + "," + ten + "," + one;
  const QJsonObject whole = upload(form({{"imgs", fiftyOne}, {"type", "6"}}), zhangToken);
  EXPECT_EQ(whole["Result"].toInt(), 0);
  EXPECT_EQ(whole["Message"].toString(), QStringLiteral("图片过大"));
  EXPECT_EQ(served(entries[49]), 200) << "a refused upload lets nothing go";
  // An hour on, the unnamed ones are gone; the named ones stay.
  clock->advance(3601);
  EXPECT_EQ(upload(form({{"imgs", ten}, {"type", "6"}}), zhangToken)["Result"].toInt(), 1);
  EXPECT_EQ(served(kept[0]), 200);
  EXPECT_EQ(served(entries[20]), 404);
}
