// The dating profile editor: captions per type, the height row with its
// "cm", the empty row and the inert "保存", and the pickers no row shows.
#include "CommitPickValueView.h"
#include "DatePicker.h"
#include "DatingFixture.h"
#include "DatingMyInfoCells.h"
#include "EditMyInfoOrMyRequireViewController.h"
#include "LetterCommitCell.h"
#include "MyDatingInformationViewController.h"
#include "NavigationBar.h"
#include "Screenshots.h"

namespace {

// Each test opens the editor on the hub's stack through openEditor() and reads it by index path:
// section 0 holds the information rows, section 1 the one MyFavourateCell and section 2 the commit
// cell. Only section 0 depends on the type.
class DatingEditorTest : public DatingFixture {
 protected:
  // The type is set before the editor goes to open(), so the page is shown with the rows and title
  // of that type.
  EditMyInfoOrMyRequireViewController *openEditor(int type) {
    auto *editor = new EditMyInfoOrMyRequireViewController;
    editor->setType(type);
    return open(editor);
  }
  // Reads section 0 as text and tells the cell classes apart: a height cell's caption comes in
  // brackets, as "[身高:]", and a row that is neither class, or has no cell, as "?". A row built
  // from the wrong class therefore fails the comparison even when its caption is right.
  static QStringList captions(EditMyInfoOrMyRequireViewController *editor) {
    QStringList out;
    ui::TableView *table = editor->infoTable();
    for (int r = 0; r < table->numberOfRowsInSection(0); ++r) {
      ui::TableViewCell *cell = table->cellForRowAtIndexPath({0, r});
      if (auto *info = qobject_cast<DatingMyInfoCell *>(cell)) out << info->titleLabel()->text();
      else if (auto *height = qobject_cast<EditMyInfoHeightCell *>(cell)) out << "[" + height->titleLabel()->text() + "]";
      else out << "?";
    }
    return out;
  }
};

TEST_F(DatingEditorTest, CaptionsPerType) {
  struct Case {
    int type;
    const char *title;
    QStringList rows;
  };
  // Type 0 has nine rows, its height in the cell with the unit. Type 1 has eight: an age instead
  // of a birth date, a plain height row and no occupation. Type 7 stands for a type the editor has
  // no rows for: title and section 0 are empty, but the two sections after it remain.
  const Case cases[] = {
      {0, "基本资料", {"出生日期:", "[身高:]", "居住地:", "故乡:", "学历:", "收入:", "职业:", "婚姻状况:", "住房:"}},
      {1, "择偶意向", {"年龄:", "身高:", "居住地:", "故乡:", "学历:", "收入:", "婚姻状况:", "住房:"}},
      {7, "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    EditMyInfoOrMyRequireViewController *editor = openEditor(c.type);
    EXPECT_EQ(editor->title(), QString::fromUtf8(c.title));
    EXPECT_EQ(captions(editor), c.rows);
    ui::TableView *table = editor->infoTable();
    // The index paths below reach into sections 1 and 2, so the test stops here if they are not
    // there.
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).height(), 100);
    EXPECT_NE(qobject_cast<MyFavourateCell *>(table->cellForRowAtIndexPath({1, 0})), nullptr);
    auto *commit = qobject_cast<LetterCommitCell *>(table->cellForRowAtIndexPath({2, 0}));
    ASSERT_NE(commit, nullptr);
    EXPECT_EQ(commit->commitButton()->text(), "保存");
    // With no delegate the button has nobody to report a click to, which fits the click test
    // further down.
    EXPECT_EQ(commit->delegate(), nullptr);
    // Takes this case's editor off the stack, so that the next one opens from the same page.
    hubNav->popViewController(false);
    settle();
  }
}

TEST_F(DatingEditorTest, RowsAreLaidOutFromTheirCaptionsAndStartEmpty) {
  EditMyInfoOrMyRequireViewController *editor = openEditor(0);
  ui::TableView *table = editor->infoTable();
  EXPECT_EQ(DatingMyInfoCell::cellHeight(320), 34);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 34);
  auto *first = qobject_cast<DatingMyInfoCell *>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(first, nullptr);
  // The caption's width depends on the font, so the field's place is checked relative to it and
  // not as fixed numbers.
  const int w = first->titleLabel()->width();
  EXPECT_GT(w, 40);
  EXPECT_EQ(first->titleLabel()->geometry().topLeft(), QPoint(10, 10));
  // The field starts 10 after the caption, which itself starts at 10, and ends 10 before the right
  // edge. A caption 70 wide puts it at x 90 with a width of 320 - 80 - 20 = 220, so it ends at
  // 310.
  EXPECT_NEAR(first->detailLabel()->x(), w + 20, 1);
  EXPECT_NEAR(first->detailLabel()->width(), 320 - (w + 10) - 20, 1);
  EXPECT_EQ(first->detailLabel()->text(), "");
  EXPECT_EQ(first->detailLabel()->font().pixelSize(), 14);

  auto *height = qobject_cast<EditMyInfoHeightCell *>(table->cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(height, nullptr);
  EXPECT_EQ(height->measureLabel()->text(), "cm");
  EXPECT_EQ(height->detailLabel()->text(), "") << "\"180\" only sizes the field";
  // The mask leaves just the flag in question, since an alignment also carries a vertical part.
  EXPECT_EQ(height->detailLabel()->alignment() & Qt::AlignRight, Qt::AlignRight);
  EXPECT_EQ(height->detailLabel()->inputMethodHints() & Qt::ImhDigitsOnly, Qt::ImhDigitsOnly);
  EXPECT_EQ(height->detailLabel()->y(), 5);
  EXPECT_EQ(height->detailLabel()->height(), 24);
  // QRect::right() is the last column inside the field, so 11 more is a gap of 10 pixels: a field
  // at 100 and 50 wide has right() 149, and the unit starts at 160.
  EXPECT_NEAR(height->measureLabel()->x(), height->detailLabel()->geometry().right() + 11, 1);

  QTest::keyClicks(first->detailLabel(), "1990-01-01");
  EXPECT_EQ(first->detailLabel()->text(), "1990-01-01");
  EXPECT_TRUE(editor->detailArray().isEmpty()) << "nothing reads the fields";
}

// As "完善资料" opens it (no screen shows those card actions): every row below
// the bar, the first one whole, and "保存" without scrolling.
TEST_F(DatingEditorTest, RowsStartBelowTheBar) {
  // The information page is opened once and stays below. Each case pushes an editor over it and
  // pops that editor again.
  auto *info = open(new MyDatingInformationViewController);
  struct Case {
    void (MyDatingInformationViewController::*action)();
    int type;
  };
  // The action called decides what the editor shows. The type in the case only labels the trace
  // and the picture.
  for (const Case &c : {Case{&MyDatingInformationViewController::datingDetailThirdTableViewCellEditAction, 0},
                        Case{&MyDatingInformationViewController::datingDetailLastTableViewCellEditAction, 1}}) {
    SCOPED_TRACE(c.type);
    (info->*c.action)();
    settle();
    auto *editor = qobject_cast<EditMyInfoOrMyRequireViewController *>(hubNav->topViewController());
    ASSERT_NE(editor, nullptr);
    ui::NavigationBar *bar = hubNav->navigationBar();
    // Everything is measured in window coordinates, because the bar, the table and the cells have
    // different parents. This is the first line below the bar.
    const int barBottom = bar->mapTo(window.get(), QPoint(0, bar->height())).y();
    ui::TableView *table = editor->infoTable();
    EXPECT_GE(table->mapTo(window.get(), QPoint()).y(), barBottom);
    auto *first = qobject_cast<DatingMyInfoCell *>(table->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(first, nullptr);
    // The table's own place is not enough: a scrolled table could start below the bar and still
    // have its first row cut off.
    EXPECT_GE(first->titleLabel()->mapTo(window.get(), QPoint()).y(), barBottom);
    EXPECT_TRUE(first->titleLabel()->isVisible());
    auto *commit = qobject_cast<LetterCommitCell *>(table->cellForRowAtIndexPath({2, 0}));
    ASSERT_NE(commit, nullptr);
    EXPECT_LE(commit->commitButton()->mapTo(window.get(), QPoint(0, commit->commitButton()->height())).y(),
              window->height())
        << "保存 shows without scrolling";
    Screenshots::keep(window->grab().toImage(), QStringLiteral("dating-editor-window-%1.png").arg(c.type));
    hubNav->popViewController(false);
    settle();
  }
}

TEST_F(DatingEditorTest, SaveSendsNothingAndChangesNothing) {
  EditMyInfoOrMyRequireViewController *editor = openEditor(1);
  auto *commit = qobject_cast<LetterCommitCell *>(editor->infoTable()->cellForRowAtIndexPath({2, 0}));
  ASSERT_NE(commit, nullptr);
  QTest::mouseClick(commit->commitButton(), Qt::LeftButton);
  settle();
  // Requests are not cleared after the opening, so zero covers opening the editor as well as the
  // click.
  EXPECT_EQ(host.requestCount(), 0);
  EXPECT_EQ(hubNav->topViewController(), editor);
  EXPECT_TRUE(hints().isEmpty());
}

TEST_F(DatingEditorTest, PickersThatNoRowShows) {
  EditMyInfoOrMyRequireViewController *editor = openEditor(0);
  ui::PickerView *address = editor->addressPicker();
  ui::PickerView *normal = editor->normalPicker();
  // No row shows these pickers, so the test itself asks them to load before it counts.
  address->reloadAllComponents();
  normal->reloadAllComponents();
  EXPECT_EQ(address->numberOfComponents(), 3);
  EXPECT_EQ(normal->numberOfComponents(), 1);
  EXPECT_EQ(address->numberOfRowsInComponent(2), 100);
  EXPECT_EQ(normal->titleForRow(42, 0), "test");
  EXPECT_EQ(address->size(), QSize(320, 216));
  // A second call must give the same object, or values set on one picker would be missing from the
  // next.
  EXPECT_EQ(editor->addressPicker(), address) << "made once";
  ui::DatePicker *dates = editor->datePicker();
  // The expected day is taken in local time, so it follows the machine's time zone instead of
  // being a fixed date.
  EXPECT_EQ(dates->maximumDate(), QDateTime::fromSecsSinceEpoch(1700000000).date());
  EXPECT_EQ(editor->commitPickValueView()->size(), QSize(320, 40));
}

}  // namespace
