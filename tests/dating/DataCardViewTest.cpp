// The profile card: its nine lines per type with their mappings, the two
// colours of each line, the edit button only when asked for, and a card that
// keeps showing the record it was created with.
#include <gtest/gtest.h>
#include <QTest>
#include <memory>

#include "AttLabel.h"
#include "Button.h"
#include "DataCardView.h"
#include "Screen.h"
#include "Value.h"

namespace {

// The screen size is shared by the whole process, so it is reset before and after a test; the
// fixed 320 by 568 makes the expected frames hold.
class DataCardViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Screen::reset();
    ui::Screen::setSize({320, 568});
  }
  void TearDown() override { ui::Screen::reset(); }
  // Returns what follows the full-width colon: in "身高：168cm" the colon is at index 2, so the value
  // starts at 3. Without a colon indexOf gives -1 and the whole text comes back. The line must
  // exist, since the pointer taken from the list is used unchecked.
  static QString valueOf(const DataCardView *card, int line) {
    const QString text = card->lines().value(line)->attString();
    return text.mid(text.indexOf(QChar(0xFF1A)) + 1);
  }
  // initWithType hands out a raw pointer and the card gets no parent, so the unique_ptr is what
  // deletes it.
  static std::unique_ptr<DataCardView> card(int type, const QVariantMap &data, bool edit = false) {
    return std::unique_ptr<DataCardView>(DataCardView::initWithType(type, data, edit));
  }
};

// The responds flag can be switched during a test, which stands for a delegate that has the
// callback but does not want it.
struct DatingEditCounter : DataCardViewDelegate {
  int taps = 0;
  bool responds = true;
  void editButtonAction() override { ++taps; }
  bool respondsToEditButtonAction() const override { return responds; }
};

TEST_F(DataCardViewTest, BasicDataLinesInOrderWithCaptionsAndPlaces) {
  const QVariantMap profile{{"Height", "168cm"}, {"Birthday", "1995-03-02"}, {"Diploma", "本科"},
                            {"LivingIn", "北京"},  {"Profession", "教师"},    {"MarriageStatus", 2},
                            {"Housing", "已购房"}, {"Income", 8000},          {"Savour", "旅行,读书,摄影"}};
  auto c = card(0, profile);
  EXPECT_EQ(c->titleLabel()->text(), "基本资料");
  EXPECT_EQ(c->titleLabel()->geometry(), QRect(10, 0, 290, 30));
  EXPECT_EQ(c->titleLabel()->font().pixelSize(), 15);
  EXPECT_EQ(c->separator()->geometry(), QRect(10, 30, 290, 1));
  const QStringList expected{"身高：168cm", "出生日期：1995-03-02", "学历：本科", "居住地：北京", "职业：教师",
                             "婚姻状况：未婚", "住房：已购房", "收入：8000", "兴趣标签：旅行读书摄影"};
  ASSERT_EQ(c->lines().size(), 9);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    AttLabel *line = c->lines()[i];
    EXPECT_EQ(line->attString(), expected[i]);
    // The right-hand column ends at the card's right edge, not 10 points past it.
    const QRect frame =
        i == 8 ? QRect(10, 115, 300, 20) : QRect(i % 2 ? 170 : 10, 35 + 20 * (i / 2), i % 2 ? 140 : 150, 20);
    EXPECT_EQ(line->geometry(), frame);
    EXPECT_EQ(line->font().pixelSize(), 12);
    // Caption and colon black, the value light grey.
    const QList<AttLabel::ColorSpan> spans = line->colorSpans();
    // Counts the caption with its colon: for "身高：168cm" this is 3, so the black span covers
    // indexes 0 to 2 and the grey one starts at 3.
    const qint64 black = expected[i].indexOf(QChar(0xFF1A)) + 1;
    ASSERT_GE(spans.size(), 1);
    EXPECT_EQ(spans[0].location, 0);
    EXPECT_EQ(spans[0].length, black);
    EXPECT_EQ(spans[0].color, QColor(Qt::black));
    // An ASSERT, because the next lines read spans[1], which must exist; leaving the test is
    // better than reading past the list.
    ASSERT_EQ(spans.size(), 2);
    EXPECT_EQ(spans[1].location, black);
    EXPECT_EQ(spans[1].color, QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3));
  }
}

TEST_F(DataCardViewTest, PreferenceLinesInOrder) {
  // The status is a text here and a number in the basic profile, and both read as 未婚. The age
  // gains its unit 岁 on the card, and the commas between hobbies disappear.
  const QVariantMap profile{{"DfAge", "18-22"},       {"DfLivingIn", "上海"}, {"DfHeight", "175cm"},
                            {"DfHome", "杭州"},        {"DfHousing", "有房"},  {"DfDiploma", "硕士"},
                            {"DfMarriageStatus", "2"}, {"DfIncome", "1万"},    {"DfSavour", "跑步,音乐"}};
  auto c = card(1, profile);
  EXPECT_EQ(c->titleLabel()->text(), "择偶意向");
  QStringList shown;
  for (AttLabel *l : c->lines()) shown << l->attString();
  EXPECT_EQ(shown, (QStringList{"年龄：18-22岁", "居住地：上海", "身高：175cm", "故乡：杭州", "住房：有房",
                                "学历：硕士", "婚姻状况：未婚", "收入：1万", "兴趣标签：跑步音乐"}));
}

TEST_F(DataCardViewTest, MarriageStatusAgeRangeAndHobbyMappings) {
  struct Case {
    const char *name;
    QVariant value;
    const char *shown;
  };
  // A status the member gave maps as ever; none given shows nothing, not "离异".
  const Case marriage[] = {{"2", 2, "未婚"},     {"\"2\"", QString("2"), "未婚"}, {"1", 1, "离异"},
                           {"3", 3, "离异"},     {"\"1\"", QString("1"), "离异"}, {"\"2x\"", QString("2x"), "未婚"},
                           {"missing", QVariant(), ""}, {"null", Value::null(), ""}, {"empty", QString(""), ""},
                           {"blank", QString(" "), ""}};
  for (const Case &c : marriage) {
    EXPECT_EQ(valueOf(card(0, {{"MarriageStatus", c.value}}).get(), 5), QString::fromUtf8(c.shown)) << c.name;
    EXPECT_EQ(valueOf(card(1, {{"DfMarriageStatus", c.value}}).get(), 6), QString::fromUtf8(c.shown)) << c.name;
  }
  // The place of the sign decides: in front it means below, at the end a plus means above, and
  // between two ages it makes a range. A plain age has no sign and reads 未知, as does a value that
  // is not text.
  const Case ages[] = {{"-18", QString("-18"), "18岁以下"}, {"18-22", QString("18-22"), "18-22岁"},
                       {"22+", QString("22+"), "22岁以上"},  {"25", QString("25"), "未知"},
                       {"number", 25, "未知"},               {"missing", QVariant(), "未知"},
                       {"null", Value::null(), "未知"}};
  for (const Case &c : ages) EXPECT_EQ(valueOf(card(1, {{"DfAge", c.value}}).get(), 0), QString::fromUtf8(c.shown)) << c.name;
  // The commas are dropped and the parts joined without a gap. Only a text is accepted, so the
  // number 7 shows nothing rather than "7".
  const Case hobbies[] = {{"three", QString("旅行,读书,摄影"), "旅行读书摄影"}, {"one", QString("旅行"), "旅行"},
                          {"empty", QString(""), ""},                             {"missing", QVariant(), ""},
                          {"null", Value::null(), ""},                            {"number", 7, ""}};
  for (const Case &c : hobbies) {
    EXPECT_EQ(valueOf(card(0, {{"Savour", c.value}}).get(), 8), QString::fromUtf8(c.shown)) << c.name;
    EXPECT_EQ(valueOf(card(1, {{"DfSavour", c.value}}).get(), 8), QString::fromUtf8(c.shown)) << c.name;
  }
}

TEST_F(DataCardViewTest, MissingAndNullValuesAsStored) {
  auto c = card(0, {{"Height", Value::null()}, {"Income", 12000.5}});
  // Unmapped lines show what the record holds: a stored null and a missing key give two different
  // texts, unlike status and hobbies, which stay empty for both.
  EXPECT_EQ(valueOf(c.get(), 0), "<null>");
  EXPECT_EQ(valueOf(c.get(), 1), "(null)");
  EXPECT_EQ(valueOf(c.get(), 7), "12000.5");
}

TEST_F(DataCardViewTest, EditButtonOnlyWhenAskedAndOnlyForADelegateThatTakesIt) {
  EXPECT_EQ(card(0, {}, false)->editButton(), nullptr);
  auto c = card(0, {}, true);
  ASSERT_NE(c->editButton(), nullptr);
  EXPECT_EQ(c->editButton()->geometry(), QRect(280, 5, 15, 20));
  EXPECT_FALSE(c->editButton()->currentBackgroundImage().isNull());
  c->resize(310, 140);
  QTest::mouseClick(c->editButton(), Qt::LeftButton);  // no delegate: nothing
  DatingEditCounter delegate;
  c->setDelegate(&delegate);
  QTest::mouseClick(c->editButton(), Qt::LeftButton);
  EXPECT_EQ(delegate.taps, 1);
  // The flag changes without setting the delegate again, so the card has to ask at the press; an
  // answer kept from setDelegate() would let this click count.
  delegate.responds = false;
  QTest::mouseClick(c->editButton(), Qt::LeftButton);
  EXPECT_EQ(delegate.taps, 1);
}

TEST_F(DataCardViewTest, ALaterRecordTypeOrFlagChangesNothing) {
  auto c = card(0, {{"Height", "160cm"}});
  // The setters run after the labels are built and do not touch them. A page that must show
  // another record has to create a new card.
  c->setData({{"Height", "190cm"}});
  c->setType(1);
  c->setEdit(true);
  EXPECT_EQ(c->lines()[0]->attString(), "身高：160cm");
  EXPECT_EQ(c->titleLabel()->text(), "基本资料");
  EXPECT_EQ(c->editButton(), nullptr);
  // Nine labels, not 18: no second set was laid over the first one.
  EXPECT_EQ(c->findChildren<AttLabel *>().size(), 9);
}

TEST_F(DataCardViewTest, AnOtherTypeIsABorderedCardWithItsSeparatorOnly) {
  // The edit button depends only on the flag, so a card of an unknown type still gets it although
  // it has no title and no lines.
  for (int type : {2, -1}) {
    auto c = card(type, {{"Height", "160cm"}}, true);
    EXPECT_EQ(c->titleLabel(), nullptr);
    EXPECT_TRUE(c->lines().isEmpty());
    EXPECT_NE(c->separator(), nullptr);
    EXPECT_NE(c->editButton(), nullptr);
  }
}

}  // namespace
