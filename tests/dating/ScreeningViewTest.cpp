// The filter panel: its rows and button, the city before the province, the
// pickers' rows per province, values kept, and 确定 telling the list.
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>

#include "DatingFixture.h"
#include "Keyboard.h"
#include "ScreeningView.h"

namespace {

// Four provinces, whose positions 0 to 3 are the rows the tests pick. They cover an id given as a
// number and as text, two and three cities, an empty city list, and a null in place of the list.
QVariantList datingProvinces() {
  return {QVariantMap{{"Name", "北京市"}, {"id", 1},
                      {"Data", QVariantList{QVariantMap{{"Name", "东城区"}, {"id", 101}},
                                            QVariantMap{{"Name", "西城区"}, {"id", 102}}}}},
          QVariantMap{{"Name", "河北省"}, {"id", "3"},
                      {"Data", QVariantList{QVariantMap{{"Name", "石家庄市"}, {"id", 301}},
                                            QVariantMap{{"Name", "唐山市"}, {"id", 302}},
                                            QVariantMap{{"Name", "保定市"}, {"id", 303}}}}},
          QVariantMap{{"Name", "无城省"}, {"id", 9}, {"Data", QVariantList{}}},
          QVariantMap{{"Name", "坏数据省"}, {"id", 10}, {"Data", QVariant::fromValue(nullptr)}}};
}

// Counts the panel's submit calls. It keeps the delegate's default answer on whether it responds,
// unlike the one declared in the last test.
struct DatingSubmitCounter : ScreeningViewDelegate {
  int taps = 0;
  void submiteButtonPressed() override { ++taps; }
};

// Each test starts with a shown panel on an otherwise empty page, the provinces above in the
// shared LoginManager, and submits as the delegate.
class ScreeningViewTest : public DatingFixture {
 protected:
  void SetUp() override {
    DatingFixture::SetUp();
    LoginManager::sharedManager()->setCityNames(datingProvinces());
    page = open(new ui::ViewController);
    panel = ScreeningView::initWithFrame(QRect(0, 40, 320, 568 - 64), page->view());
    panel->setDelegate(&submits);
    panel->show();
    settle();
  }
  void tapField(QLineEdit *field) {
    QTest::mouseClick(field, Qt::LeftButton);
    settle();
  }
  // Turns the wheel to row r as the member does.
  void pick(int r) {
    panel->pickerView()->selectRow(r, 0);
    // Turning the wheel and telling the panel about it are two calls here; the panel's fields and
    // ids are checked after the second.
    panel->didSelectRow(panel->pickerView(), r, 0);
  }
  // Reads the titles back from the picker itself, so the tests compare what it would show, not the
  // source data.
  QStringList pickerRows() const {
    QStringList out;
    for (int r = 0; r < panel->pickerView()->numberOfRowsInComponent(0); ++r) out << panel->pickerView()->titleForRow(r, 0);
    return out;
  }

  ui::ViewController *page = nullptr;
  ScreeningView *panel = nullptr;
  DatingSubmitCounter submits;
};

TEST_F(ScreeningViewTest, RowsFieldsAndButtonWhereTheyBelong) {
  EXPECT_EQ(panel->tableView()->QWidget::geometry(), QRect(0, 0, 320, 210));
  EXPECT_EQ(panel->tableView()->numberOfRowsInSection(0), 3);
  // Rows are 70 high: the third starts at 2 * 70 = 140, and three fill the table's 210.
  EXPECT_EQ(panel->tableView()->rectForRowAtIndexPath({0, 2}), QRect(0, 140, 320, 70));
  struct Field {
    QLineEdit *field;
    QRect frame;
  };
  // The frames are relative to each field's own row, which is why all of them have y = 20.
  for (const Field &f : {Field{panel->age1(), {80, 20, 60, 30}}, Field{panel->age2(), {160, 20, 60, 30}},
                         Field{panel->height1(), {80, 20, 80, 30}}, Field{panel->height2(), {210, 20, 80, 30}},
                         Field{panel->city1(), {80, 20, 100, 30}}, Field{panel->city2(), {200, 20, 100, 30}}})
    EXPECT_EQ(f.field->geometry(), f.frame);
  EXPECT_EQ(panel->submitButton()->text(), "确定");
  // The button starts at 210, right under the table, and is centred: (320 - 250) / 2 = 35.
  EXPECT_EQ(panel->submitButton()->geometry(), QRect(35, 210, 250, 40));
  const int bar = int(CommitPickValueView::inputAccessoryViewHeight());
  EXPECT_EQ(bar, 50);
  // The picker's keyboard is the bar of 50 above 200 of wheel, so 250 in all.
  EXPECT_EQ(panel->keyboardView()->size(), QSize(320, bar + 200));
  EXPECT_EQ(panel->commitPickValueView()->geometry(), QRect(0, 0, 320, bar));
  EXPECT_EQ(panel->pickerView()->geometry(), QRect(0, bar, 320, 200));
  // Both place fields share one picker keyboard, while the age field has no input view of its own.
  EXPECT_EQ(ui::Keyboard::inputView(panel->city1()), panel->keyboardView());
  EXPECT_EQ(ui::Keyboard::inputView(panel->city2()), panel->keyboardView());
  EXPECT_EQ(ui::Keyboard::inputView(panel->age1()), nullptr);
}

TEST_F(ScreeningViewTest, CityBeforeProvinceHintsAndStaysClosed) {
  tapField(panel->city2());
  EXPECT_FALSE(panel->city2()->hasFocus());
  EXPECT_TRUE(hints().contains("请先选择省份"));
  // The refused tap must not load the picker either.
  EXPECT_EQ(panel->pickerView()->numberOfRowsInComponent(0), 0);
  // Focus by other means is refused too.
  panel->city2()->setFocus();
  settle();
  EXPECT_FALSE(panel->city2()->hasFocus());
}

TEST_F(ScreeningViewTest, ProvinceThenCityThenAnotherProvince) {
  tapField(panel->city1());
  EXPECT_TRUE(panel->city1()->hasFocus());
  EXPECT_FALSE(panel->isCity());
  EXPECT_EQ(pickerRows(), (QStringList{"北京市", "河北省", "无城省", "坏数据省"}));
  EXPECT_EQ(panel->city1()->text(), "") << "opening the picker chooses nothing";
  pick(1);
  EXPECT_EQ(panel->city1()->text(), "河北省");
  // Ids are kept as text whatever their type in the data: "3" is text there, while the 1 checked
  // further down is a number.
  EXPECT_EQ(panel->provinceID(), "3");
  panel->okButtonPressed();
  EXPECT_FALSE(panel->city1()->hasFocus());

  tapField(panel->city2());
  EXPECT_TRUE(panel->city2()->hasFocus());
  EXPECT_TRUE(panel->isCity());
  // The same picker now lists the cities of the province named in the first field.
  EXPECT_EQ(pickerRows(), (QStringList{"石家庄市", "唐山市", "保定市"}));
  pick(2);
  EXPECT_EQ(panel->city2()->text(), "保定市");
  EXPECT_EQ(panel->cityID(), "303");
  QTest::keyClicks(panel->city2(), "abc");
  EXPECT_EQ(panel->city2()->text(), "保定市") << "no typing into a picked field";
  panel->cancelButtonPressed();
  EXPECT_FALSE(panel->city2()->hasFocus());

  // Opening the province field is enough to empty the city's text; no row has been picked yet when
  // this is checked.
  tapField(panel->city1());
  EXPECT_EQ(panel->city2()->text(), "") << "another province empties the city";
  pick(0);
  EXPECT_EQ(panel->city1()->text(), "北京市");
  EXPECT_EQ(panel->provinceID(), "1");
  EXPECT_EQ(panel->cityID(), "303") << "the id chosen before stays";
}

TEST_F(ScreeningViewTest, ProvincesWithoutCitiesAndUnmatchedNames) {
  struct Case {
    int province;
    QStringList rows;
  };
  // Each round opens the province field first, which fills the picker with four provinces, so an
  // empty result shows that the rows were really replaced. Province 0 comes last because the check
  // after the loop relies on its two cities still being in the picker.
  for (const Case &c : {Case{2, {}}, Case{3, {}}, Case{0, {"东城区", "西城区"}}}) {
    tapField(panel->city1());
    pick(c.province);
    panel->okButtonPressed();
    tapField(panel->city2());
    EXPECT_EQ(pickerRows(), c.rows) << c.province;
    panel->okButtonPressed();
  }
  // A province name that matches nothing keeps the rows the picker had.
  panel->city1()->setText("火星");
  tapField(panel->city2());
  EXPECT_EQ(pickerRows(), (QStringList{"东城区", "西城区"}));
  EXPECT_TRUE(panel->isCity());
}

TEST_F(ScreeningViewTest, AnEmptyProvinceListGivesNoRows) {
  // The list is emptied after the panel was built, so this also shows that the provinces are read
  // when the field is opened.
  LoginManager::sharedManager()->setCityNames({});
  tapField(panel->city1());
  EXPECT_EQ(panel->pickerView()->numberOfRowsInComponent(0), 0);
  panel->okButtonPressed();
  clearHints();
  // No province could be picked, so the city field must refuse just as it does on a fresh panel.
  tapField(panel->city2());
  EXPECT_TRUE(hints().contains("请先选择省份"));
}

// The number fields take digits only, however the text comes: keys, a
// paste, an input method's commit.
TEST_F(ScreeningViewTest, NumberFieldsTakeDigitsOnly) {
  for (QLineEdit *field : {panel->age1(), panel->age2(), panel->height1(), panel->height2()}) {
    field->setFocus();
    // Keys are judged one by one: the letter and the space are dropped, and the digits around them
    // stay, giving "25".
    QTest::keyClicks(field, "2a5 ");
    EXPECT_EQ(field->text(), "25");
    // insert() stands for a paste, which sends no key events. The full-width digit below counts as
    // a digit in Unicode, so a filter that merely asks for digits would let it in.
    field->insert(QStringLiteral("二十岁"));
    field->insert(QStringLiteral("😀"));
    field->insert(QStringLiteral("１"));  // a full-width digit
    EXPECT_EQ(field->text(), "25");
    // An input method delivers its text in an event of its own, a third way in beside keys and
    // insert().
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("三十😀"));
    QCoreApplication::sendEvent(field, &commit);
    EXPECT_EQ(field->text(), "25");
    // After all the refusals an ordinary digit must still go in, at the end of what was there.
    field->insert(QStringLiteral("3"));
    EXPECT_EQ(field->text(), "253");
  }
}

TEST_F(ScreeningViewTest, ValuesStayAndSubmitEndsEditingAndTellsTheList) {
  QTest::keyClicks(panel->age1(), "18");
  QTest::keyClicks(panel->age2(), "9");  // no range check
  QTest::keyClicks(panel->height1(), "160");
  tapField(panel->city1());
  pick(0);
  // Puts the focus in a field first, so that the click on the button has an editing session to
  // end.
  panel->age2()->setFocus();
  QTest::mouseClick(panel->submitButton(), Qt::LeftButton);
  EXPECT_EQ(submits.taps, 1);
  EXPECT_FALSE(panel->age2()->hasFocus());
  panel->hide();
  panel->show();
  EXPECT_EQ(panel->age1()->text(), "18");
  EXPECT_EQ(panel->age2()->text(), "9");
  EXPECT_EQ(panel->height1()->text(), "160");
  EXPECT_EQ(panel->city1()->text(), "北京市");
  // Masks out the one hint, since the field may carry others as well.
  EXPECT_EQ(panel->age1()->inputMethodHints() & Qt::ImhDigitsOnly, Qt::ImhDigitsOnly);
  panel->tableView()->reloadData();
  // The cell is two parents up from its field. Finding the same object after a reload means the
  // rows are not rebuilt, which is what keeps the typed values.
  EXPECT_EQ(panel->tableView()->cellForRowAtIndexPath({0, 0}), panel->age1()->parentWidget()->parentWidget())
      << "a reload shows the same fields";
  EXPECT_EQ(panel->age1()->text(), "18");

  // This delegate says it does not respond, so the panel must ask before it calls. The handler
  // would count if called, and the count has to stay 0.
  struct Silent : ScreeningViewDelegate {
    int taps = 0;
    void submiteButtonPressed() override { ++taps; }
    bool respondsToSubmiteButtonPressed() const override { return false; }
  } silent;
  panel->setDelegate(&silent);
  panel->submitButtonPressed();
  EXPECT_EQ(silent.taps, 0);
}

}  // namespace
