// Picture fields to addresses and display sizes.
#include "HostConfig.h"
#include "Screen.h"
#include "Util.h"
#include "Value.h"

#include <gtest/gtest.h>

namespace {

// Feeds picture fields, comma-separated entries of a path with an optional "#width#height", to the
// Util readers. One suite gives the same field to the three address readers and the size reader
// and expects them to find the same number of pictures; another traces the scaling rule in
// numbers, down to sizes that are missing or extreme. The last test joins single paths to each
// host. Addresses depend on shared host settings, so the tests that compare them hold a
// PinnedHosts.
const QString kApi = "http://api.example.test/";
const QString kImg = "http://img.example.test/";

// Points the hosts at fixed addresses for the life of a test.
struct PinnedHosts {
  PinnedHosts() {
    HostConfig::setApiHost(kApi);
    HostConfig::setImageHost(kImg);
  }
  // Being in a destructor, the reset also runs when a failed ASSERT leaves the test early.
  ~PinnedHosts() { HostConfig::reset(); }
};

QStringList texts(const QList<QUrl> &urls) {
  QStringList out;
  for (const QUrl &u : urls) out.append(u.toString());
  return out;
}

struct Field {
  const char *name;
  QVariant field;
  QStringList paths;  // the pictures the field names, in order
};
void PrintTo(const Field &p, std::ostream *os) { *os << p.name; }

// gtest makes a new fixture object for each row, so the member pins the hosts before the test body
// and resets them after it.
class PictureField : public testing::TestWithParam<Field> {
  PinnedHosts hosts_;
};

TEST_P(PictureField, EveryReaderSeesTheSamePictures) {
  const Field &f = GetParam();
  QStringList api, img, big;
  for (const QString &p : f.paths) {
    api.append(kApi + p);
    img.append(kImg + p);
    // The last four characters, ".jpg" or ".png", are cut off, and the large picture ends in
    // ".jpg" either way: "up/b.png" becomes "up/b_da.jpg".
    big.append(kImg + p.chopped(4) + "_da.jpg");
  }
  EXPECT_EQ(texts(Util::getImageUrl(f.field)), api);
  EXPECT_EQ(texts(Util::getSupplyImageUrl(f.field)), img);
  EXPECT_EQ(texts(Util::getSupplyBigImageUrl(f.field)), big);
  // Blank entries and entries without a path must be dropped here too, or sizes and addresses
  // would no longer match by index.
  EXPECT_EQ(Util::getImageSize(f.field, 320).size(), f.paths.size());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PictureField,
    testing::Values(
        Field{"emptyAndBlankEntriesAndTrailingComma", "a.jpg#600#400,, ,b.jpg#300#400,", {"a.jpg", "b.jpg"}},
        Field{"noTrailingCommaKeepsTheLastEntry", "up/a.jpg#600#400,up/b.png#300#400", {"up/a.jpg", "up/b.png"}},
        Field{"singleEntry", "Upload/x/1.jpg#100#100", {"Upload/x/1.jpg"}},
        Field{"entryWithoutSizeStillNamesAPicture", "a.jpg,b.jpg#1#1", {"a.jpg", "b.jpg"}},
        Field{"entriesWithoutPathNameNoPicture", "#600#400,a.jpg#1#2,  #3#4", {"a.jpg"}},
        Field{"nullField", Value::null(), {}},
        Field{"missingField", QVariant(), {}},
        Field{"emptyText", "", {}},
        Field{"onlySeparators", ",, ,", {}}),
    [](const testing::TestParamInfo<Field> &info) { return std::string(info.param.name); });

struct Sizes {
  const char *name;
  double screen;
  QString field;
  QList<QSizeF> sizes;
};
void PrintTo(const Sizes &p, std::ostream *os) { *os << p.name; }

class DisplaySizes : public testing::TestWithParam<Sizes> {};

// The room is the screen width less 20. At 320 that is 300, so 600 x 400 becomes 300 x 200 with
// its ratio kept, while 300 x 400 just fits and stays as it is.
TEST_P(DisplaySizes, WidePicturesShrinkToTheScreenLessTwenty) {
  const Sizes &s = GetParam();
  EXPECT_EQ(Util::getImageSize(s.field, s.screen), s.sizes);
  // Without a width argument the size follows the screen, which is shared state and so is reset
  // afterwards.
  ui::Screen::setWidth(s.screen);
  EXPECT_EQ(Util::getImageSize(s.field), s.sizes);
  ui::Screen::reset();
}

// Sizes that are missing, zero, not numbers or not finite give a square as wide as the room. With
// 1e308 x 5e307, multiplying by 300 before dividing would overflow, yet 300 x 150 is expected.
// With 1e300 x 1e-300 the scaled height falls to zero, which counts as unknown as well.
INSTANTIATE_TEST_SUITE_P(
    Fields, DisplaySizes,
    testing::Values(
        Sizes{"narrowScreen", 320, "a.jpg#600#400,, ,b.jpg#300#400,", {QSizeF(300, 200), QSizeF(300, 400)}},
        Sizes{"wideScreen", 375, "a.jpg#600#400,b.jpg#300#400,c.jpg#355#100",
              {QSizeF(355, 355.0 * 400 / 600), QSizeF(300, 400), QSizeF(355, 100)}},
        Sizes{"justWiderThanTheRoom", 320, "a.jpg#301#100", {QSizeF(300, 100.0 * 300 / 301)}},
        Sizes{"decimalSizes", 320, "a.jpg#150.5#80.25", {QSizeF(150.5, 80.25)}},
        Sizes{"unknownSizeShowsAFullWidthSquare", 320, "a.jpg,b.jpg#0#10,c.jpg#x#y,d.jpg#10",
              {QSizeF(300, 300), QSizeF(300, 300), QSizeF(300, 300), QSizeF(300, 300)}},
        Sizes{"infiniteOrNanSizesCountAsUnknown", 320, "a.jpg#100#inf,b.jpg#inf#10,c.jpg#nan#10,d.jpg#-inf#5",
              {QSizeF(300, 300), QSizeF(300, 300), QSizeF(300, 300), QSizeF(300, 300)}},
        Sizes{"hugeSizesScaleWithoutOverflow", 320, "a.jpg#1e308#1e308,b.jpg#1e308#5e307",
              {QSizeF(300, 300), QSizeF(300, 150)}},
        Sizes{"sizesThatScaleToNothingCountAsUnknown", 320, "a.jpg#1e300#1e-300,b.jpg#5#1e-400",
              {QSizeF(300, 300), QSizeF(300, 300)}}),
    [](const testing::TestParamInfo<Sizes> &info) { return std::string(info.param.name); });

TEST(PictureAddress, OnePathOnEachHost) {
  PinnedHosts hosts;
  EXPECT_EQ(Util::getPerImgUrl("Upload/head/1.jpg").toString(), kApi + "Upload/head/1.jpg");
  EXPECT_EQ(Util::getPerSupplyImgUrl("Upload/supply/2.png").toString(), kImg + "Upload/supply/2.png");
}

}  // namespace
