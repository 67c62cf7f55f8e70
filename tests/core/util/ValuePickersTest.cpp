// The picker bar, the value and date wheels, and the combined picker.
#include <QPushButton>

#include "CommitPickValueView.h"
#include "CustomPickView.h"
#include "DatePicker.h"
#include "PickerView.h"
#include "PopupFixture.h"

namespace {
// Both callbacks write into one list, so a test can check the order of the presses as well as
// their number.
struct BarPage : CommitPickValueViewDelegate {
  QStringList heard;
  void okButtonPressed() override { heard << "ok"; }
  void cancelButtonPressed() override { heard << "cancel"; }
};
// Leaves the cancel callback to the interface's own default, which stands for a page that does not
// care about cancelling.
struct OkOnlyPage : CommitPickValueViewDelegate {
  QStringList heard;
  void okButtonPressed() override { heard << "ok"; }
};
// Collects the reported values; an empty list means that the callback never ran, which differs
// from a reported empty text.
struct ValuePage : CustomPickViewDelegate {
  QStringList values;
  void okButtonPressedWithValue(const QString &v) override { values << v; }
};
// Plays data source and delegate at once. The lookups use value(), so a column or row out of range
// gives no rows or an empty title instead of failing. Only didSelectRow fills turned, as row first
// and component second, which lets a test tell reported turns from silent ones.
struct Columns : ui::PickerViewDataSource, ui::PickerViewDelegate {
  QList<QStringList> lists;
  QList<QPair<int, int>> turned;
  int numberOfComponentsInPickerView(ui::PickerView *) override { return int(lists.size()); }
  int numberOfRowsInComponent(ui::PickerView *, int c) override { return int(lists.value(c).size()); }
  QString titleForRow(ui::PickerView *, int r, int c) override { return lists.value(c).value(r); }
  void didSelectRow(ui::PickerView *, int r, int c) override { turned.append({r, c}); }
};
}  // namespace

class ValuePickersTest : public PopupFixture {};

TEST_F(ValuePickersTest, BarLayoutFollowsItsOwnWidth) {
  // The side buttons grow with the width, 50 * 375 / 320 giving 59, and are 20 points lower than
  // the bar. The title starts where the cancel button ends and is as wide as the confirm button's
  // left edge: from 60 and 260 wide it ends at 320, so it covers the confirm button.
  const struct {
    double width;
    int height;
    QRect cancel, ok, title;
  } cases[] = {
      {320, 50, {10, 10, 50, 30}, {260, 10, 50, 30}, {60, 18, 260, 14}},
      {375, 55, {10, 10, 59, 35}, {306, 10, 59, 35}, {69, 20, 306, 16}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.width);
    // The bar's own width places the parts, whatever the window's.
    ui::Screen::setSize({690, 950});
    EXPECT_EQ(qRound(CommitPickValueView::inputAccessoryViewHeight(c.width)), c.height);
    CommitPickValueView bar(QRect(0, 0, int(c.width), c.height));
    EXPECT_EQ(bar.cancelButton()->geometry(), c.cancel);
    EXPECT_EQ(bar.okButton()->geometry(), c.ok);
    EXPECT_EQ(bar.titleLabel()->geometry(), c.title);
    // Made narrow, then given the width once shown: the parts follow.
    CommitPickValueView resized(QRect(0, 0, 100, c.height));
    // Qt holds back the resize event of a hidden widget until it is shown. Showing the bar first
    // makes the next resize reach its layout at once, so the geometry can be read straight away.
    resized.show();
    resized.resize(int(c.width), c.height);
    EXPECT_EQ(resized.okButton()->geometry(), c.ok);
    EXPECT_EQ(resized.titleLabel()->geometry(), c.title);
    EXPECT_EQ(bar.cancelButton()->text(), QStringLiteral("取消"));
    EXPECT_EQ(bar.okButton()->text(), QStringLiteral("确定"));
    EXPECT_TRUE(bar.titleLabel()->text().isEmpty());
  }
}

TEST_F(ValuePickersTest, BarReportsWhichButtonWasPressed) {
  auto *bar = CommitPickValueView::initWithFrame(
      QRect(0, 200, 320, qRound(CommitPickValueView::inputAccessoryViewHeight())), root->view());
  bar->show();
  bar->setTitleLabelString(QStringLiteral("选择城市"));
  EXPECT_EQ(bar->titleLabel()->text(), QStringLiteral("选择城市"));
  // No delegate: the buttons do nothing.
  clickOn(bar->okButton());
  BarPage page;
  bar->setDelegate(&page);
  clickOn(bar->cancelButton());
  // The title lies over the confirm button; the click still reaches it.
  clickOn(bar->okButton());
  // Holds for the press made before the delegate was set as well: it was dropped, not kept and
  // delivered later.
  EXPECT_EQ(page.heard, (QStringList{"cancel", "ok"}));
  OkOnlyPage okOnly;
  bar->setDelegate(&okOnly);
  clickOn(bar->cancelButton());
  clickOn(bar->okButton());
  // The cancel press went to the interface's default and left no entry, and the new delegate heard
  // the confirm press in place of the old one.
  EXPECT_EQ(okOnly.heard, QStringList{"ok"});
}

TEST_F(ValuePickersTest, WheelSelectsInCodeAndByTaps) {
  Columns data;
  // One column with a choice, one with a single row and one without rows, so that the limits of
  // each kind can be tried in one picker.
  data.lists = {{"a", "b", "c", "d"}, {"x"}, {}};
  ui::PickerView picker(root->view());
  picker.setGeometry(0, 100, 320, 216);
  picker.show();
  picker.setDataSource(&data);
  picker.setDelegate(&data);
  EXPECT_EQ(picker.numberOfComponents(), 3);
  EXPECT_EQ(picker.selectedRowInComponent(0), 0);
  // -1 means that nothing can be selected, both for a column without rows and for a column that
  // does not exist.
  EXPECT_EQ(picker.selectedRowInComponent(2), -1);
  EXPECT_EQ(picker.selectedRowInComponent(5), -1);
  const struct {
    // A row out of range is moved to the nearest one: 9 of four rows becomes 3, -4 becomes 0, and
    // 3 in the one-row column becomes 0. The empty column stays at -1. The third pick leaves
    // column 0 on row 0, where the taps below start.
    int row, component, selected;
  } picks[] = {{2, 0, 2}, {9, 0, 3}, {-4, 0, 0}, {3, 1, 0}, {1, 2, -1}};
  for (const auto &p : picks) {
    picker.selectRow(p.row, p.component);
    EXPECT_EQ(picker.selectedRowInComponent(p.component), p.selected) << p.row << "," << p.component;
  }
  // Selecting in code does not call didSelectRow, so a page may set its starting rows without
  // hearing itself.
  EXPECT_TRUE(data.turned.isEmpty());
  // A tap two rows below the band turns that row into the band.
  const QRect band = picker.selectionBand();
  const QRect col = picker.rectForComponent(0);
  // The band holds the selected row, so a tap two row heights below it means row 0 + 2. The point
  // is mapped to the window because the click is sent in window coordinates.
  clickWindowAt(picker.mapTo(window.get(), QPoint(col.center().x(), band.center().y() + 2 * ui::PickerView::kRowHeight)));
  EXPECT_EQ(picker.selectedRowInComponent(0), 2);
  clickWindowAt(picker.mapTo(window.get(), QPoint(col.center().x(), band.center().y() - ui::PickerView::kRowHeight)));
  EXPECT_EQ(picker.selectedRowInComponent(0), 1);
  // Taps do report, once each and with the row they ended on.
  EXPECT_EQ(data.turned, (QList<QPair<int, int>>{{2, 0}, {1, 0}}));
  // A shorter list keeps the selection inside it.
  picker.selectRow(3, 0);
  data.lists[0] = {"a", "b"};
  // The picker learns of the shorter list only through this call. Row 3 no longer exists, so the
  // selection falls to the last row, 1.
  picker.reloadAllComponents();
  EXPECT_EQ(picker.selectedRowInComponent(0), 1);
  EXPECT_EQ(picker.titleForRow(1, 0), QStringLiteral("b"));
}

TEST_F(ValuePickersTest, CombinedPickerReportsTheFirstTwoColumnsJoined) {
  // Only the first two columns count: rows 0, 1 and 1 of three columns give "a" and "d", and the
  // third is ignored. Wheels that nobody turned report their first rows. If one of the first two
  // columns has no row to offer, nothing is reported, not even half a value.
  const struct {
    const char *name;
    QList<QStringList> columns;
    QList<int> rows;
    QStringList reported;
  } cases[] = {
      {"one column", {{"北京", "上海", "广州"}}, {1}, {QStringLiteral("上海")}},
      {"two columns, second rows", {{"甲", "乙"}, {"1", "2"}}, {1, 1}, {QStringLiteral("乙2")}},
      {"three columns", {{"a", "b"}, {"c", "d"}, {"e", "f"}}, {0, 1, 1}, {"ad"}},
      {"untouched", {{"a", "b"}, {"c"}}, {}, {"ac"}},
      {"no columns", {}, {}, {}},
      {"empty first column", {{}, {"c"}}, {}, {}},
      {"empty second column", {{"a"}, {}}, {}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto *picker = CustomPickView::initWithFrame(QRect(0, 200, 320, 266), root->view());
    picker->show();
    ValuePage page;
    picker->setDelegate(&page);
    picker->setDataSourceArr(c.columns);
    EXPECT_EQ(picker->pickerView()->numberOfComponents(), c.columns.size());
    // Rows are chosen after the columns are set, because a selection is limited to the rows
    // present at that moment.
    for (int i = 0; i < c.rows.size(); ++i) picker->pickerView()->selectRow(c.rows[i], i);
    clickOn(picker->commitPickValueView()->okButton());
    EXPECT_EQ(page.values, c.reported);
    clickOn(picker->commitPickValueView()->cancelButton());
    // The same list as before the cancel press, so cancelling reports no value.
    EXPECT_EQ(page.values, c.reported);
    // Removes the picker from the shared root view, so the next case's picker, placed at the same
    // spot, is the only one there to take the clicks.
    delete picker;
  }
}

TEST_F(ValuePickersTest, CombinedPickerPlacesItsPartsAndSwitchesWheels) {
  CustomPickView picker(QRect(0, 0, 320, 266));
  EXPECT_EQ(frameOf(picker.commitPickValueView()), QRect(0, 0, 320, 50));
  // The bar's 50 points and the wheel's 216 fill the 266 of the frame. Both wheels share one
  // place, which is why only one may be visible at a time.
  EXPECT_EQ(frameOf(picker.pickerView()), QRect(0, 50, 320, 216));
  EXPECT_EQ(frameOf(picker.datePicker()), QRect(0, 50, 320, 216));
  const struct {
    int type;
    // Only type 1 shows the date wheel; the other values, even -1, are stored as given and show
    // the value wheel.
    bool date;
  } types[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
  for (const auto &t : types) {
    picker.setPickerType(t.type);
    EXPECT_EQ(picker.pickerType(), t.type);
    // The picker itself is never shown here, so isVisible() would be false for both wheels.
    // isVisibleTo() asks whether a wheel would appear along with its picker.
    EXPECT_EQ(picker.datePicker()->isVisibleTo(&picker), t.date) << t.type;
    EXPECT_EQ(picker.pickerView()->isVisibleTo(&picker), !t.date) << t.type;
  }
}

TEST_F(ValuePickersTest, DateModeReportsTheChosenDayInsideTheLimits) {
  CustomPickView picker(QRect(0, 0, 320, 266));
  ValuePage page;
  picker.setDelegate(&page);
  picker.setPickerType(1);
  picker.setMinDate(QDate(1950, 1, 1));
  picker.setMaxDate(QDate(2005, 12, 31));
  EXPECT_EQ(picker.minDate(), QDate(1950, 1, 1));
  EXPECT_EQ(picker.maxDate(), QDate(2005, 12, 31));
  const struct {
    // A day past a limit stops at that limit: 2020 becomes the last day of 2005, and 1900 the
    // first of 1950. The invalid date leaves 1950-01-01 showing, the day where the row before it
    // had put the wheel.
    QDate set, shown;
  } dates[] = {{{1990, 6, 15}, {1990, 6, 15}}, {{2020, 1, 1}, {2005, 12, 31}}, {{1900, 3, 3}, {1950, 1, 1}}, {{}, {1950, 1, 1}}};
  for (const auto &d : dates) {
    picker.datePicker()->setDate(d.set);
    EXPECT_EQ(picker.datePicker()->date(), d.shown);
  }
  picker.datePicker()->setDate(QDate(1996, 2, 29));
  // Called directly, as the bar does through its delegate; the combined picker then takes the day
  // from the date wheel because its type is 1.
  picker.okButtonPressed();
  EXPECT_EQ(page.values, QStringList{"1996-02-29"});
}

TEST_F(ValuePickersTest, DateWheelColumnsStayOnRealDays) {
  ui::DatePicker picker(root->view());
  picker.setGeometry(0, 100, 320, 216);
  picker.show();
  QList<QDate> heard;
  picker.onDateChanged = [&](const QDate &d) { heard << d; };
  picker.setMinimumDate(QDate(2000, 1, 1));
  picker.setMaximumDate(QDate(2030, 12, 31));
  // The limits are set first, since a date is held inside whatever limits apply when it is set.
  picker.setDate(QDate(2024, 1, 31));
  EXPECT_EQ(picker.titleForRow(picker.selectedRowInComponent(0), 0), QStringLiteral("2024年"));
  EXPECT_EQ(picker.titleForRow(picker.selectedRowInComponent(1), 1), QStringLiteral("1月"));
  EXPECT_EQ(picker.titleForRow(picker.selectedRowInComponent(2), 2), QStringLiteral("31日"));
  // Both end years count: 2030 - 2000 + 1 makes 31 rows.
  EXPECT_EQ(picker.numberOfRowsInComponent(0), 31);
  // Turning the month to February by a tap one row below: the 31st becomes the 29th.
  const QRect band = picker.selectionBand();
  clickWindowAt(picker.mapTo(window.get(), QPoint(picker.rectForComponent(1).center().x(),
                                                 band.center().y() + ui::PickerView::kRowHeight)));
  // February 31st does not exist, so the day drops to the month's last one, 29 in the leap year
  // 2024, and the day column shrinks with it.
  EXPECT_EQ(picker.date(), QDate(2024, 2, 29));
  EXPECT_EQ(picker.numberOfRowsInComponent(2), 29);
  // A single entry shows two things: setDate() above reported nothing, and the tap reported only
  // the corrected day, not a step in between.
  EXPECT_EQ(heard, QList<QDate>{QDate(2024, 2, 29)});
  // A minimum past the maximum moves the maximum along.
  picker.setMinimumDate(QDate(2040, 5, 5));
  EXPECT_EQ(picker.maximumDate(), QDate(2040, 5, 5));
  // The limits have closed on a single day, and the chosen date is pulled to it from 2024.
  EXPECT_EQ(picker.date(), QDate(2040, 5, 5));
}
