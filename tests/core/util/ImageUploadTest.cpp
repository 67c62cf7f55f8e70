// Picture uploads to the image host, checked on the wire: the form fields,
// the Base64 lines and the size each picture arrives at.
#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "Base64Codec.h"
#include "HostConfig.h"
#include "NSStringNow.h"
#include "NetWorkingManager.h"
#include "TestHost.h"
#include "TestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A picture with detail in every corner, so a crop or a stretch shows.
QImage photo(int w, int h, qreal dpr = 1.0) {
  // Red fills the top left quarter and blue the bottom right, and the other two stay white, so a
  // flip, crop or stretch moves a colour to where the tests sample.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.fillRect(0, 0, w / 2, h / 2, QColor(200, 30, 30));
  // The blue size is w - w / 2 rather than w / 2, so odd sizes still reach the far edge: at 33
  // wide it starts at 16 and covers 17. At 1 by 1 the red part is empty and the single pixel is
  // blue.
  p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(30, 30, 200));
  p.end();
  // Set after painting, because a painter on an image with ratio 2 would take the coordinates
  // above as points and draw them twice as large.
  img.setDevicePixelRatio(dpr);
  return img;
}

// Decodes one uploaded piece, checking its line shape on the way.
QImage decodePiece(const QString &piece) {
  // Every line but the last must hold exactly 64 characters, so 100 characters come as 64 and 36.
  const QStringList lines = piece.split("\r\n");
  for (int i = 0; i < lines.size(); ++i) {
    if (i + 1 < lines.size())
      EXPECT_EQ(lines[i].size(), 64) << "line " << i;
    else
      EXPECT_LE(lines[i].size(), 64);
  }
  bool ok = false;
  const QByteArray png = Base64Codec::decode(lines.join(QString()), &ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(png.startsWith("\x89PNG"));
  // The checks above don't stop the function. Bytes that can't be read as PNG give a null image of
  // size 0 by 0, which then fails the caller's size check.
  return QImage::fromData(png, "PNG");
}

// One row of the size table. Both sizes are in pixels, while dpr is the number of pixels to a
// point. The name becomes part of the test name, so it must be unique and use only letters and
// digits.
struct Scale {
  const char *name;
  QSize pixels;
  qreal dpr;
  QSize uploaded;
};
// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes.
void PrintTo(const Scale &p, std::ostream *os) { *os << p.name; }

class UploadSize : public testing::TestWithParam<Scale> {};

TEST_P(UploadSize, ShorterSideAbove640IsBroughtTo640) {
  const Scale &s = GetParam();
  const QString text = NSStringNow::imageStringFromImages({photo(s.pixels.width(), s.pixels.height(), s.dpr)});
  EXPECT_FALSE(text.contains(','));
  const QImage back = decodePiece(text);
  EXPECT_EQ(back.size(), s.uploaded);
  // Aspect kept: the red corner stays in the top left, the blue one bottom right.
  EXPECT_EQ(back.pixelColor(back.width() / 4, back.height() / 4), QColor(200, 30, 30));
  // Quarter points lie in the middle of each coloured area, far from the edges where smooth
  // scaling would mix two colours.
  EXPECT_EQ(back.pixelColor(back.width() * 3 / 4, back.height() * 3 / 4), QColor(30, 30, 200));
  EXPECT_EQ(back.pixelColor(back.width() * 3 / 4, back.height() / 4), QColor(Qt::white));
}

// The longer side follows the shorter one and is rounded: 4000 * 640 / 3000 is 853.3, giving 853,
// and 2000 * 640 / 641 is 1996.9, giving 1997. The limit is measured in points: 2000 by 3000 at
// ratio 2 has a short side of 1000 points and shrinks, while 1000 by 1200 has 500 and keeps its
// pixels.
INSTANTIATE_TEST_SUITE_P(
    Pictures, UploadSize,
    testing::Values(Scale{"tallPhoto", {3000, 4000}, 1, {640, 853}},
                    Scale{"widePhoto", {4000, 3000}, 1, {853, 640}},
                    Scale{"smallPhotoUnchanged", {500, 700}, 1, {500, 700}},
                    Scale{"square", {700, 700}, 1, {640, 640}},
                    Scale{"shortSideExactly640Unchanged", {640, 2000}, 1, {640, 2000}},
                    Scale{"justAbove", {2000, 641}, 1, {1997, 640}},
                    Scale{"retinaPicturesCountInPoints", {2000, 3000}, 2, {640, 960}},
                    Scale{"retinaSmallInPointsKeepsItsPixels", {1000, 1200}, 2, {1000, 1200}}),
    [](const testing::TestParamInfo<Scale> &info) { return std::string(info.param.name); });

TEST(UploadText, PicturesJoinedInOrderAndNothingForNoPictures) {
  EXPECT_EQ(NSStringNow::imageStringFromImages({}), "");
  EXPECT_EQ(NSStringNow::imageStringFromImages({QImage()}), "");
  // The null picture in the middle must leave no empty piece behind: four pictures give three
  // pieces. Splitting at commas is unambiguous because the Base64 alphabet has none.
  const QString text = NSStringNow::imageStringFromImages({photo(10, 20), QImage(), photo(30, 15), photo(7, 7)});
  const QStringList pieces = text.split(',');
  ASSERT_EQ(pieces.size(), 3);
  EXPECT_EQ(decodePiece(pieces[0]).size(), QSize(10, 20));
  EXPECT_EQ(decodePiece(pieces[1]).size(), QSize(30, 15));
  EXPECT_EQ(decodePiece(pieces[2]).size(), QSize(7, 7));
}

TEST(UploadText, SmallPicturesArriveUnchanged) {
  const QImage original = photo(33, 17);
  const QImage back = decodePiece(NSStringNow::imageStringFromImages({original}));
  // Image equality also compares the format, so the decoded picture is first brought to the
  // original's.
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), original);
}

// The PNG keeps every pixel of the picture at its upload size: photo grain,
// a transparent picture's alpha, and pictures in formats other than 32-bit.
TEST(UploadText, PixelsArriveExactlyAtTheUploadSize) {
  // The shorter side of 760 is above 640, so this picture is the one that goes through scaling.
  QImage grain(1000, 760, QImage::Format_RGB32);
  // A fixed start value gives the same noise on every run. It must not be zero, since the shifts
  // and xors below would then stay at zero.
  quint32 state = 2463534242u;
  for (int y = 0; y < grain.height(); ++y)
    for (int x = 0; x < grain.width(); ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      grain.setPixel(x, y, qRgb(int(state & 255), (x + y) % 256, int(state >> 24)));
    }
  QImage clear(41, 23, QImage::Format_ARGB32);
  // The factors keep each colour within a byte (40 * 6 is 240, 22 * 11 is 242), while alpha wraps
  // through the whole range, including fully transparent pixels that still carry colour.
  for (int y = 0; y < clear.height(); ++y)
    for (int x = 0; x < clear.width(); ++x) clear.setPixel(x, y, qRgba(x * 6, y * 11, 90, (x * 13 + y * 7) % 256));
  QImage grey(19, 7, QImage::Format_Grayscale8);
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) grey.setPixel(x, y, qRgb(x * 13, x * 13, x * 13));
  // 16 bits a channel: still written by the image writer.
  const QImage deep = clear.convertToFormat(QImage::Format_RGBA64);
  const QImage cases[] = {grain, clear, grey, deep, photo(1, 1)};
  for (const QImage &original : cases) {
    // The expected pixels come from the scaling step itself, so the test judges only what encoding
    // does to them, not how the scaling blends.
    const QImage sized = NSStringNow::imageScaledForUpload(original);
    const QImage back = decodePiece(NSStringNow::imageStringFromImages({original}));
    ASSERT_EQ(back.size(), sized.size()) << original.size().width();
    // Both sides are compared at 8 bits a channel, which is where the 16-bit picture is narrowed.
    // The width printed on failure tells the cases apart, except that clear and deep are both 41.
    const QImage::Format f = original.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    EXPECT_EQ(back.hasAlphaChannel(), original.hasAlphaChannel()) << original.size().width();
    EXPECT_TRUE(back.convertToFormat(f) == sized.convertToFormat(f)) << original.size().width();
  }
}

TEST(UploadText, OneShotTextIsTheSameTextSinceItsFormIsEscaped) {
  const QList<QImage> images{photo(900, 700), photo(64, 64)};
  EXPECT_EQ(NSStringNow::imageStringInsteadedFromImages(images), NSStringNow::imageStringFromImages(images));
  // "%2B" is an escaped "+". The text must hold the plain sign, or escaping the form would encode
  // it a second time.
  EXPECT_FALSE(NSStringNow::imageStringInsteadedFromImages(images).contains("%2B"));
}

class UploadOverHttp : public testing::Test {
 protected:
  void SetUp() override {
    HostConfig::setImageHost(host.baseUrl());
    TestHost::Reply stored;
    stored.body = R"({"Result":1,"path":"Upload/s/1.png#640#853,"})";
    host.on("/home/Upload", stored);
    host.on("//home/Upload", stored);
    TestHost::Reply ok;
    ok.body = R"({"Result":1})";
    host.on("/API/SetGroupImg", ok);
  }
  // The host setting outlives the fixture, so without the reset later tests would still point at a
  // test host that is gone.
  void TearDown() override { HostConfig::reset(); }

  // The server's form decoding gives back exactly the text that was sent,
  // "+" and "/" of the Base64 included.
  void expectPictures(const TestHost::Request &r, const QString &sent, const QList<QSize> &sizes) {
    EXPECT_EQ(r.form("imgs"), sent);
    const QStringList pieces = r.form("imgs").split(',');
    // Guards the indexing below. A failure here leaves only this helper, and the calling test
    // carries on.
    ASSERT_EQ(pieces.size(), sizes.size());
    for (int i = 0; i < sizes.size(); ++i) EXPECT_EQ(decodePiece(pieces[i]).size(), sizes[i]);
  }

  TestHost host;
  // Flat pictures keep the form small; the test host takes forms up to 8 KB.
  const QList<QImage> images{photo(3000, 4000), photo(50, 70)};
  const QList<QSize> sizes{{640, 853}, {50, 70}};
};

TEST_F(UploadOverHttp, SupplyPicturesGoAsADirectPost) {
  const QString imgs = NSStringNow::imageStringFromImages(images);
  // Form decoding turns an unescaped "+" into a space, so text without any special character would
  // prove nothing about escaping.
  ASSERT_TRUE(imgs.contains('+') || imgs.contains('/'));
  QVariant reply;
  bool done = false;
  ApiHttpClient::sharedClient()->POST(QString("%1home/Upload").arg(HostConfig::imageHost()),
                                      QVariantMap{{"imgs", imgs}, {"type", "6"}},
                                      [&](const QVariant &r, const WebResponse &, const WebError &) {
                                        reply = r;
                                        done = true;
                                      });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
  // Exactly one request also rules out a repeated send and makes first() valid.
  ASSERT_EQ(host.requestCount(), 1);
  const TestHost::Request r = host.requests().first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/home/Upload");
  EXPECT_EQ(r.form("type"), "6");
  expectPictures(r, imgs, sizes);
  EXPECT_EQ(reply.toMap().value("path"), "Upload/s/1.png#640#853,");
}

TEST_F(UploadOverHttp, LetterPicturesGoThroughTheHandlesImageHostTwin) {
  const QString imgs = NSStringNow::imageStringFromImages(images);
  ApiRequestHandle handle;
  QVariant reply;
  bool done = false, success = false;
  handle.requestImgsUrlWithURL("/home/Upload", {{"imgs", imgs}, {"type", "7"}}, ApiRequestHandle::POST, QString(),
                               QString(), QString(), [&](const QVariant &r, bool ok) {
                                 reply = r;
                                 success = ok;
                                 done = true;
                               });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
  EXPECT_TRUE(success);
  ASSERT_EQ(host.requestCount(), 1);
  const TestHost::Request r = host.requests().first();
  // The base address ends with "/" and the path begins with one; the host
  // may fold the double "/" before routing.
  EXPECT_TRUE(r.path == "//home/Upload" || r.path == "/home/Upload") << r.path.toStdString();
  EXPECT_EQ(r.form("type"), "7");
  expectPictures(r, imgs, sizes);
  EXPECT_EQ(reply.toMap().value("path"), "Upload/s/1.png#640#853,");
}

TEST_F(UploadOverHttp, OneShotPicturesArriveIntact) {
  const QString imgs = NSStringNow::imageStringInsteadedFromImages(images);
  bool done = false;
  // Both callbacks end the wait, so a failed call doesn't run into the timeout. The verdict rests
  // on what the host received, not on the reply.
  NetWorkingManager::postWithURLString(
      host.url("API/SetGroupImg"), {{"imgs", imgs}, {"qunID", "1452223334445"}},
      [&](const QVariant &) { done = true; }, [&](const WebError &) { done = true; });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
  ASSERT_EQ(host.requestCount(), 1);
  expectPictures(host.requests().first(), imgs, sizes);
}

}  // namespace
