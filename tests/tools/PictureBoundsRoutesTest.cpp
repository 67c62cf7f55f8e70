// How large a picture the host decodes: the bound is what the decoder itself
// takes, checked from the picture's header, so a picture at it decodes and one
// beyond it is refused as too large on every route that takes pictures, never
// failed inside the decoder as a picture that does not read.
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

#include "ImSeedSession.h"
#include "StandinPicture.h"
#include "StandinSuite.h"
#include "TestImages.h"

namespace {
// A colour picture (three bytes a pixel in the PNG, four decoded) of one
// colour: small as a PNG, as large as its sides decoded.
QByteArray pictureBoundsPng(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(QColor(40, 120, 200));
  return TestImages::pngOf(image);
}
}  // namespace

class PictureBoundsRoutes : public StandinSuite {};

TEST_F(PictureBoundsRoutes, APictureAtTheDecodedBoundDecodesAndOneBeyondIsTooLarge) {
  // 128 MB decoded at four bytes a pixel: 5,793 rows of 5,792 and no more,
  // or 8,000 by 4,000.
  constexpr int kWidth = 5792, kRows = (StandinPicture::kMaxDecodedMegabytes << 20) / (kWidth * 4);
  static_assert(kRows == 5793);
  struct Case {
    int width, height;
    StandinPicture::Outcome outcome;
  };
  for (const Case &c : {Case{kWidth, kRows, StandinPicture::Outcome::Ok},
                        Case{StandinPicture::kMaxSide, 4000, StandinPicture::Outcome::Ok},
                        Case{kWidth, kRows + 1, StandinPicture::Outcome::TooLarge},
                        Case{StandinPicture::kMaxSide, StandinPicture::kMaxSide, StandinPicture::Outcome::TooLarge}}) {
    SCOPED_TRACE(QStringLiteral("%1 × %2").arg(c.width).arg(c.height).toStdString());
    QImage out;
    ASSERT_EQ(StandinPicture::decode(pictureBoundsPng(c.width, c.height), "PNG", &out), c.outcome);
    if (c.outcome == StandinPicture::Outcome::Ok) EXPECT_EQ(out.size(), QSize(c.width, c.height));
  }
}

// 8,000 × 8,000 in colour is inside the longest side but beyond what the
// decoder takes: every route that takes a picture says it is too large.
TEST_F(PictureBoundsRoutes, EveryPictureRouteRefusesAPictureBeyondTheDecodedBoundAsTooLarge) {
  const std::string big = TestImages::base64Lines(
                              pictureBoundsPng(StandinPicture::kMaxSide, StandinPicture::kMaxSide)).toStdString();
  const std::string zhang = imseed::apiToken(standin->httpPort(), imseed::kZhang).toStdString();
  struct Case {
    const char *name;
    std::string path;
    httplib::Params form;
  };
  const std::string api = Standin::apiPrefix(), image = Standin::imagePrefix();
  const Case cases[] = {
      {"group picture", api + "API/SettingQunHeaderImg", {{"qunId", "1445330000001"}, {"base64", big}}},
      {"avatar", api + "mobile/Home/UpdateUser", {{"user", imseed::kZhang.cruID}, {"base64", big}}},
      {"status post", api + "API/AddSincerityring2",
       {{"fbz_ID", imseed::kZhang.cruID}, {"Content", "今天天气不错呀"}, {"Imgs", big}, {"qxState", "1"}, {"Point", ""}}},
      {"circle post", api + "API/AddSincerityring1",
       {{"fbz_ID", imseed::kZhang.cruID}, {"Content", "正文"}, {"Title", "标题"}, {"Imgs", big}, {"yl2", "302"}}},
      {"circle picture", api + "API/UpdateMyCircle",
       {{"cruid", imseed::kZhang.cruID}, {"ID", "302"}, {"qName", "北京创业交流"}, {"bq", ""}, {"remark", ""},
        {"HeaderImg", big}}},
      {"upload (letters, supply posts)", image + "home/Upload", {{"imgs", big}, {"type", "7"}}},
      {"face search", api + "API/FaceShiBie1", {{"img", big}}},
  };
  httplib::Client http("127.0.0.1", standin->httpPort());
  http.set_read_timeout(60, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto res = http.Post(c.path, httplib::Headers{{"token", zhang}}, c.form);
    ASSERT_TRUE(res);
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
    EXPECT_NE(answer.value("Result").toInt(), 1);
    EXPECT_EQ(answer.value("Message").toString(), QStringLiteral("图片过大"));
  }
}
