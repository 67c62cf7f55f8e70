// What the image host holds for whom: unnamed uploads bounded by bytes for
// each member and in all, pictures larger than the app sends refused, a
// refused publish's uploads kept for the member's next try, a
// publish that names pictures the host does not hold for the member refused,
// and the hour of an unnamed upload counted from when it came even when the
// clock is set back.
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPainter>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "StandinStore.h"
#include "SupplyKit.h"
#include "UnnamedUploads.h"
#include "UploadRoutesFixture.h"

namespace {

// The seed post's picture: never uploaded, drawn by the image host.
const char *const kSeedPicture = "uploads/Seedpicture000000000000000000001.jpg";

class UnnamedUploadsTest : public UploadRoutesTest {
 protected:
  void SetUp() override {
    // Supply post 6001 is 李娜's, with one picture of the seed data.
    QFile supply(QDir(fixtures.path()).filePath("supply.json"));
    ASSERT_TRUE(supply.open(QIODevice::WriteOnly));
    supply.write(QJsonDocument(QJsonArray{QJsonObject{
                                   {"ID", 6001}, {"CRUID", kLi}, {"yl3", "李娜"}, {"Title", "茶叶"}, {"Content", "明前龙井"},
                                   {"yl1", 1}, {"yl2", "13912345672"}, {"Sex", 0}, {"dataPublishPoint", "116.404,39.915"},
                                   {"Img", QString::fromLatin1(kSeedPicture) + "#64#48,"}, {"ageMinutes", 5}}})
                     .toJson());
    supply.close();
    UploadRoutesTest::SetUp();
  }
  void TearDown() override {
    unnameduploads::setBounds({});
    UploadRoutesTest::TearDown();
  }

  // A supply post of 张伟 naming these picture entries, as the form sends it.
  QJsonObject publish(const QStringList &pictures, const char *title = "供应红茶") {
    const httplib::Params fields{
        {"CRUID", kZhang}, {"yl2", "13912345678"}, {"Title", title}, {"sy_dq", "杭州市"}, {"yl1", "1"}, {"yl3", "张伟"},
        {"yl5", "5"}, {"Content", "正山小种，欢迎联系。"}, {"dataPublishPoint", "120.500000,30.250000"},
        {"lng", "120.500000"}, {"lat", "30.250000"}, {"keyword", "红茶"}, {"dataSource", "IOS"},
        {"Img", pictures.join(',').toStdString()}, {"yl7", "0"}, {"dataPublishAddress", "西湖区文三路"}};
    return post("api/ViewData/SupplyDemand_Add", fields, zhangToken);
  }
  // A letter draft of 张伟 naming these picture entries; tType "9" is refused.
  QJsonObject draft(const QStringList &pictures, const char *tType = "5") {
    const httplib::Params fields{
        {"AddresseeCRUID", kLi}, {"AddresseeName", "李娜"}, {"AddresseePhone", "13912345672"}, {"Blessing", "好"},
        {"CRUID", kZhang}, {"Greetings", "好"}, {"ID", ""}, {"Image", pictures.join(',').toStdString()},
        {"RecoveryCoding", ""}, {"SecurityRules", ""}, {"Signature", "我"}, {"SignatureTime", "2026-12-14"},
        {"Title", "问候"}, {"actionType", "1"}, {"content", uploadLetterBody("见字如面。")}, {"formName", ""},
        {"invoke", "你好"}, {"k", "3"}, {"k_", ""}, {"sState", "1"}, {"sendTime", ""}, {"tType", tType},
        {"Coding", kUploadLetterCoding}};
    return post("api/ViewData/c_CorrespondenceAction", fields, zhangToken);
  }
  static QImage plain(int hue, QSize size = {40, 30}) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(hue, 220, 220));
    return img;
  }
  // The hue at the centre of the picture the image host serves for the entry.
  int servedHue(const QString &entry) {
    auto res = client().Get(Standin::imagePrefix() + entry.section('#', 0, 0).toStdString());
    QImage img;
    if (!res || res->status != 200 || !img.loadFromData(QByteArray::fromStdString(res->body))) return -1;
    return img.pixelColor(img.width() / 2, img.height() / 2).hsvHue();
  }
  qint64 uploadBytesOnDisk() const {
    qint64 total = 0;
    const QDir dir(QDir(state.path()).filePath("uploads"));
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) total += f.size();
    return total;
  }
  int zhangsPosts() {
    int n = 0;
    for (const QJsonValue &v : host->store().document(supplykit::kSupplyDocument).value("posts").toArray())
      n += v.toObject().value("CRUID").toVariant().toString() == kZhang;
    return n;
  }
};

// Bytes bound a member's unnamed uploads and all of them together: his own
// oldest make room for him, and the oldest of whoever holds most for the
// host's bound.
TEST_F(UnnamedUploadsTest, UnnamedUploadsAreBoundedByBytesForEachMemberAndInAll) {
  // A small picture holds one block for the picture and one for its large version.
  const qint64 one = unnameduploads::diskBytes(1);
  unnameduploads::setBounds({50, 3 * one, 5 * one});
  QStringList zhang, li;
  for (int i = 0; i < 4; ++i) {
    clock->advance(1);
    zhang << uploadOne(zhangToken, plain(10 * i));
  }
  EXPECT_EQ(served(zhang[0]), 404) << "his oldest made room for his fourth";
  for (int i = 1; i < 4; ++i) EXPECT_EQ(served(zhang[i]), 200) << i;
  for (int i = 0; i < 3; ++i) {
    clock->advance(1);
    li << uploadOne(liToken, plain(200 + 10 * i));
  }
  // Six held would pass the host's five: of the two holding most, the one
  // holding longer gives way, 张伟 his oldest.
  EXPECT_EQ(served(zhang[1]), 404);
  for (const QString &e : QStringList{zhang[2], zhang[3], li[0], li[1], li[2]}) EXPECT_EQ(served(e), 200) << e.toStdString();
  EXPECT_LE(uploadBytesOnDisk(), 5 * one);

  // A picture whose JPEG alone passes what a member may hold is refused whole.
  QImage noise(160, 160, QImage::Format_RGB32);
  quint32 seed = 11;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
  const QJsonObject refused = upload(form({{"imgs", pngBase64Lines(noise)}, {"type", "6"}}), zhangToken);
  EXPECT_EQ(refused["Result"].toInt(), 0);
  EXPECT_EQ(refused["Message"].toString(), QStringLiteral("图片过大"));
  EXPECT_EQ(served(zhang[2]), 200) << "a refused upload lets nothing go";
  EXPECT_EQ(uploadFiles().size(), 10);
}

// The app sends pictures with a shorter side of 640 points at most, a side
// no longer than the host takes: anything larger is refused with the host's
// words, from its header alone, and nothing is written.
TEST_F(UnnamedUploadsTest, APictureLargerThanTheAppSendsIsRefused) {
  struct Case {
    QSize size;
    bool taken;
  };
  const Case cases[] = {
      {{640, 8000}, true},   {{2666, 1920}, true}, {{641, 8000}, false},
      {{1921, 1921}, false}, {{3500, 3500}, false}, {{8001, 10}, false},
  };
  int held = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height()).toStdString());
    // One colour of a palette: a few bytes of PNG, however large.
    QImage picture(c.size, QImage::Format_Indexed8);
    picture.setColorTable({qRgb(30, 120, 200)});
    picture.fill(0);
    const QJsonObject reply = upload(form({{"imgs", pngBase64Lines(picture)}, {"type", "6"}}), zhangToken);
    EXPECT_EQ(reply["Result"].toInt(), c.taken ? 1 : 0);
    if (c.taken) {
      ++held;
      EXPECT_EQ(reply["path"].toString().section('#', 1), QStringLiteral("%1#%2,").arg(c.size.width()).arg(c.size.height()));
    } else {
      EXPECT_EQ(reply["Message"].toString(), QStringLiteral("图片过大"));
    }
    EXPECT_EQ(uploadFiles().size(), 2 * held);
  }
}

// A refused publish leaves its uploads the member's: the same pictures,
// named again without the word, are taken and shown. Refused posts that each
// uploaded anew never keep him from uploading and publishing: his own oldest
// give way at his bounds. A refused letter's uploads stay his the same way,
// and those no record names go with the hour.
TEST_F(UnnamedUploadsTest, RefusedPublishesNeverKeepAMemberFromPublishing) {
  QList<QStringList> rounds;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    clock->advance(1);
    QStringList nine;
    for (int i = 0; i < 9; ++i) nine << uploadOne(zhangToken, plain(15 + 30 * i));
    ASSERT_EQ(nine.size(), 9);
    const QJsonObject refused = publish(nine, "代开发票");
    EXPECT_EQ(refused["Result"].toInt(), -23);
    EXPECT_EQ(refused["Message"].toString(), QStringLiteral("包含敏感词汇"));
    for (const QString &e : nine) EXPECT_EQ(served(e), 200) << e.toStdString();
    rounds << nine;
  }
  // Six rounds of nine pass the 50 a member holds: his four oldest went.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(served(rounds[0][i]), i < 4 ? 404 : 200) << i;

  const QJsonObject taken = publish(rounds.last());
  ASSERT_EQ(taken["Result"].toInt(), 1) << QJsonDocument(taken).toJson().toStdString();
  EXPECT_EQ(taken["Message"].toString(), QStringLiteral("发布成功"));
  const QJsonObject stored = host->store().document(supplykit::kSupplyDocument).value("posts").toArray().at(0).toObject();
  EXPECT_EQ(stored.value("Img").toString(), rounds.last().join(','));
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(servedHue(rounds.last()[i]), 15 + 30 * i, 3) << i;

  const QStringList two{uploadOne(zhangToken, plain(100)), uploadOne(zhangToken, plain(300))};
  const QJsonObject letter = draft(two, "9");
  EXPECT_EQ(letter["Result"].toInt(), 0);
  EXPECT_EQ(letter["Message"].toString(), QStringLiteral("书信信息无效"));
  for (const QString &e : two) EXPECT_EQ(served(e), 200) << e.toStdString();
  const QJsonObject saved = draft(two);
  ASSERT_EQ(saved["Result"].toInt(), 1) << QJsonDocument(saved).toJson().toStdString();

  clock->advance(3601);
  const QString lis = uploadOne(liToken);  // sweeps
  for (int round = 0; round < 5; ++round) EXPECT_EQ(served(rounds[round][8]), 404) << round;
  EXPECT_NEAR(servedHue(rounds.last()[0]), 15, 3);
  EXPECT_NEAR(servedHue(two[1]), 300, 3);
  EXPECT_EQ(uploadFiles().size(), 2 * (9 + 2 + 1)) << "the post's, the letter's and 李娜's newest";
}

// A post or letter may name only the member's own uploads the host still
// holds; a refusal says so in the host's words and stores nothing. The image
// host draws the seed data's pictures only: a name it no longer holds is
// not found, whatever names it.
TEST_F(UnnamedUploadsTest, APublishNamingPicturesTheHostDoesNotHoldIsRefused) {
  const QString swept = uploadOne(zhangToken, plain(0)), alsoSwept = uploadOne(zhangToken, plain(60));
  clock->advance(3601);
  const QString lis = uploadOne(liToken, plain(120));  // sweeps the two
  ASSERT_EQ(served(swept), 404);
  const QString made = QStringLiteral("uploads/0123456789abcdefABCDEF0123456789.jpg#40#30");
  struct Case {
    const char *what;
    std::function<QStringList()> pictures;
  };
  const Case cases[] = {
      {"swept", [&] { return QStringList{swept}; }},
      {"another member's", [&] { return QStringList{lis}; }},
      {"never made", [&] { return QStringList{made}; }},
      {"one held, one swept", [&] { return QStringList{uploadOne(zhangToken), alsoSwept}; }},
      {"the seed post's", [&] { return QStringList{QString::fromLatin1(kSeedPicture) + "#64#48"}; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool asLetter : {false, true}) {
      const QStringList pictures = c.pictures();
      const QJsonObject refused = asLetter ? draft(pictures) : publish(pictures);
      EXPECT_EQ(refused["Result"].toInt(), 0) << asLetter;
      EXPECT_EQ(refused["Message"].toString(), QStringLiteral("图片已过期，请重新上传")) << asLetter;
      // His own upload named beside them stays his for the next try.
      if (pictures.size() == 2) EXPECT_EQ(served(pictures[0]), 200);
    }
  }
  EXPECT_EQ(zhangsPosts(), 0);
  EXPECT_TRUE(host->store().document("letters").value("items").toObject().isEmpty());
  EXPECT_EQ(served(lis), 200) << "another member's upload is not his to let go";

  // A post that names a picture the host no longer holds (as one stored
  // before these checks may) shows none; the seed post still shows its own.
  ASSERT_TRUE(host->store().update(supplykit::kSupplyDocument, [&](QJsonObject &doc) {
    QJsonArray posts = doc.value("posts").toArray();
    posts.prepend(QJsonObject{{"ID", 990001}, {"CRUID", kZhang}, {"Img", swept + ","}});
    doc.insert("posts", posts);
    return true;
  }));
  EXPECT_EQ(served(swept), 404);
  EXPECT_EQ(served(QString::fromLatin1(kSeedPicture)), 200);
  EXPECT_EQ(served(QString::fromLatin1(kSeedPicture).replace(".jpg", "_da.jpg")), 200);

  // His fresh upload is taken, and stays his post's.
  const QString fresh = uploadOne(zhangToken, plain(240));
  ASSERT_EQ(publish({fresh})["Result"].toInt(), 1);
  clock->advance(2 * 3600);
  uploadOne(liToken);
  EXPECT_NEAR(servedHue(fresh), 240, 3);
}

// An upload stamped later than the host's clock (set back since it came) is
// fresh: its hour counts from the step back, and a letter may still name it.
TEST_F(UnnamedUploadsTest, AnUploadStampedLaterThanNowIsFresh) {
  const QString unnamed = uploadOne(zhangToken), named = uploadOne(zhangToken);
  clock->advance(60);
  clock->setNow(clock->now() - 2 * 3600);
  uploadOne(liToken);  // sweeps
  EXPECT_EQ(served(unnamed), 200);
  EXPECT_EQ(served(named), 200);
  const QJsonObject saved = draft({named});
  ASSERT_EQ(saved["Result"].toInt(), 1) << QJsonDocument(saved).toJson().toStdString();
  clock->advance(59 * 60);
  uploadOne(liToken);
  EXPECT_EQ(served(unnamed), 200) << "within an hour of the step back";
  clock->advance(2 * 60);
  uploadOne(liToken);
  EXPECT_EQ(served(unnamed), 404);
  EXPECT_EQ(served(named), 200);
}

// The image host beside a flood of accounts made for it (each would need a
// phone and an identity, so a handful is cheap).
class UnnamedUploadSharesTest : public UnnamedUploadsTest {
 protected:
  static constexpr int kFloodAccounts = 16;
  static QString floodPhone(int i) { return QStringLiteral("137000000%1").arg(i, 2, 10, QLatin1Char('0')); }

  QJsonArray seededMembers() const override {
    QJsonArray members = UnnamedUploadsTest::seededMembers();
    for (int i = 0; i < kFloodAccounts; ++i)
      members.append(QJsonObject{{"phone", floodPhone(i)},
                                 {"password", "flood12345"},
                                 {"record", QJsonObject{{"cruID", QString::number(3000001 + i)}, {"yl3", "账号"}, {"isOver", 1}}}});
    return members;
  }

  // One row of noise repeated down a tall picture: a few KB of PNG, as
  // every row but the first is the one above it, and far more as a JPEG.
  static QImage noiseRows() {
    QImage img(160, 2000, QImage::Format_RGB32);
    quint32 seed = 5;
    auto *first = reinterpret_cast<QRgb *>(img.scanLine(0));
    for (int x = 0; x < img.width(); ++x) first[x] = 0xff000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
    for (int y = 1; y < img.height(); ++y) std::memcpy(img.scanLine(y), first, size_t(img.bytesPerLine()));
    return img;
  }
};

// The flood's accounts upload such pictures on four streams, turning the
// host's total over many times, while 张伟 uploads nine pictures and
// publishes them a minute later, and 李娜 leaves one upload unnamed. At the
// total the accounts holding most give way, each above its share: his post
// is taken with his own pictures, and her upload stays until its hour is over.
TEST_F(UnnamedUploadSharesTest, AMembersUploadsOutlastAFloodOfManyAccounts) {
  std::vector<std::string> flooders;
  for (int i = 0; i < kFloodAccounts; ++i) {
    flooders.push_back(signIn(floodPhone(i).toLatin1().constData(), "flood12345"));
    ASSERT_FALSE(flooders.back().empty()) << i;
  }
  const std::string body = form({{"imgs", pngBase64Lines(noiseRows())}, {"type", "6"}});
  ASSERT_EQ(upload(body, flooders[0])["Result"].toInt(), 1);
  const qint64 jpeg = uploadBytesOnDisk() / 2;
  ASSERT_GT(jpeg, qint64(10 * body.size())) << "small as a request, large on disk";
  // Three accounts fill the total; the eight of them, many times over.
  const qint64 one = unnameduploads::diskBytes(jpeg);
  unnameduploads::setBounds({50, 8 * one, 24 * one});

  std::atomic<int> taken{0};
  const auto flood = [&](int each) {
    std::vector<std::thread> streams;
    for (int s = 0; s < 4; ++s)
      streams.emplace_back([&, s] {
        for (int k = 0; k < each; ++k) taken += upload(body, flooders[size_t(2 * s + k % 2)])["Result"].toInt() == 1;
      });
    for (std::thread &t : streams) t.join();
  };
  flood(12);
  const QString lis = uploadOne(liToken, plain(200));
  // Eight of them flood here.
  QStringList nine;
  {
    std::thread beside([&] { flood(12); });
    for (int i = 0; i < 9; ++i) nine << uploadOne(zhangToken, plain(15 + 30 * i));
    beside.join();
  }
  // A minute of the flood, the clock moved between its rounds.
  for (int step = 0; step < 6; ++step) {
    clock->advance(10);
    flood(12);
  }
  EXPECT_EQ(taken.load(), 8 * 48) << "every upload of the flood is taken, its own oldest giving way";
  EXPECT_LE(uploadBytesOnDisk(), 24 * one);

  const QJsonObject published = publish(nine);
  ASSERT_EQ(published["Result"].toInt(), 1) << QJsonDocument(published).toJson().toStdString();
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(servedHue(nine[i]), 15 + 30 * i, 3) << i;
  EXPECT_NEAR(servedHue(lis), 200, 3);
  clock->advance(3600);
  uploadOne(zhangToken);  // sweeps
  EXPECT_EQ(served(lis), 404);
  EXPECT_NEAR(servedHue(nine[0]), 15, 3);
}

// The shape of 130 accounts each holding about 5 MB of small pictures
// (every share levelled to 4 MB, below the 6 MB of a member's nine photos),
// scaled: 16 accounts upload small pictures on four streams, turning over a
// total of 20 each, while 张伟 uploads nine pictures, each as large as three of
// theirs, and publishes them 10 s later. His newest nine are his floor: the
// accounts holding most beyond theirs give way, and his post is taken.
// Before, he held the most, his own oldest gave way at every upload of
// theirs, and his post was refused "图片已过期，请重新上传".
TEST_F(UnnamedUploadSharesTest, AMembersNinePicturesOutlastManyAccountsLevellingEveryShare) {
  std::vector<std::string> accounts;
  for (int i = 0; i < kFloodAccounts; ++i) {
    accounts.push_back(signIn(floodPhone(i).toLatin1().constData(), "flood12345"));
    ASSERT_FALSE(accounts.back().empty()) << i;
  }
  const qint64 small = unnameduploads::diskBytes(1);
  // Noise does not shrink (over 12 KB as a JPEG); its middle is of the hue.
  const auto photo = [](int hue) {
    QImage img(128, 128, QImage::Format_RGB32);
    quint32 seed = quint32(hue + 1);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    QPainter(&img).fillRect(44, 44, 40, 40, QColor::fromHsv(hue, 220, 220));
    return img;
  };
  const QString probe = uploadOne(liToken, photo(0));
  const qint64 one = unnameduploads::diskBytes(
      QFileInfo(QDir(QDir(state.path()).filePath("uploads")).filePath(probe.section('#', 0, 0).mid(8))).size());
  ASSERT_GE(one, 3 * small) << "his pictures each hold three of theirs";
  const qint64 total = kFloodAccounts * 20 * small;
  ASSERT_GT(9 * one, total / (kFloodAccounts + 1)) << "his nine hold more than the share";
  unnameduploads::setBounds({50, total, total});

  std::atomic<int> taken{0};
  const auto flood = [&](int each) {
    std::vector<std::thread> streams;
    for (int s = 0; s < 4; ++s)
      streams.emplace_back([&, s] {
        for (int k = 0; k < each; ++k)
          taken += upload(form({{"imgs", pngBase64Lines(plain(k))}, {"type", "6"}}),
                          accounts[size_t((4 * k + s) % kFloodAccounts)])["Result"]
                       .toInt() == 1;
      });
    for (std::thread &t : streams) t.join();
  };
  flood(kFloodAccounts * 6);
  QStringList nine;
  {
    std::thread beside([&] { flood(kFloodAccounts * 2); });
    for (int i = 0; i < 9; ++i) nine << uploadOne(zhangToken, photo(15 + 30 * i));
    beside.join();
  }
  for (int step = 0; step < 2; ++step) {
    clock->advance(5);
    flood(kFloodAccounts * 2);
  }
  EXPECT_EQ(taken.load(), 4 * kFloodAccounts * 12) << "every upload of theirs is taken";
  EXPECT_LE(uploadBytesOnDisk(), total);

  const QJsonObject published = publish(nine);
  ASSERT_EQ(published["Result"].toInt(), 1) << QJsonDocument(published).toJson().toStdString();
  EXPECT_EQ(published["Message"].toString(), QStringLiteral("发布成功"));
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(servedHue(nine[i]), 15 + 30 * i, 8) << i;
}

}  // namespace
