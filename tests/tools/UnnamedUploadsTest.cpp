// What the image host holds for whom: unnamed uploads bounded by bytes for
// each member and in all, pictures larger than the app sends refused, a
// refused publish's uploads let go so the next one can upload again, a
// publish that names pictures the host does not hold for the member refused,
// and the hour of an unnamed upload counted from when it came even when the
// clock is set back.
#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QPainter>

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
// oldest make room for him, and anyone's oldest for the host's bound.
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
  // Six held would pass the host's five: the oldest of all, 张伟's, went.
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

// Five nine-picture posts refused for a word, then the same post without it:
// each refusal lets its uploads go at once, and the next post uploads its
// pictures again and shows them, the member's own. A refused letter's
// uploads go the same way.
TEST_F(UnnamedUploadsTest, RefusedPublishesNeverKeepAMemberFromPublishing) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    QStringList nine;
    for (int i = 0; i < 9; ++i) nine << uploadOne(zhangToken, plain(15 + 30 * i));
    ASSERT_EQ(nine.size(), 9);
    const QJsonObject refused = publish(nine, "代开发票");
    EXPECT_EQ(refused["Result"].toInt(), -23);
    EXPECT_EQ(refused["Message"].toString(), QStringLiteral("包含敏感词汇"));
    for (const QString &e : nine) EXPECT_EQ(served(e), 404) << e.toStdString();
  }
  QStringList nine;
  for (int i = 0; i < 9; ++i) nine << uploadOne(zhangToken, plain(15 + 30 * i));
  const QJsonObject taken = publish(nine);
  ASSERT_EQ(taken["Result"].toInt(), 1) << QJsonDocument(taken).toJson().toStdString();
  EXPECT_EQ(taken["Message"].toString(), QStringLiteral("发布成功"));
  const QJsonObject stored = host->store().document(supplykit::kSupplyDocument).value("posts").toArray().at(0).toObject();
  EXPECT_EQ(stored.value("Img").toString(), nine.join(','));
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(servedHue(nine[i]), 15 + 30 * i, 3) << i;

  const QStringList two{uploadOne(zhangToken), uploadOne(zhangToken)};
  const QJsonObject letter = draft(two, "9");
  EXPECT_EQ(letter["Result"].toInt(), 0);
  EXPECT_EQ(letter["Message"].toString(), QStringLiteral("书信信息无效"));
  for (const QString &e : two) EXPECT_EQ(served(e), 404) << e.toStdString();
  EXPECT_EQ(uploadFiles().size(), 2 * 9) << "the post's pictures only";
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
      // His own upload named beside them went with the refusal.
      if (pictures.size() == 2) EXPECT_EQ(served(pictures[0]), 404);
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

}  // namespace
