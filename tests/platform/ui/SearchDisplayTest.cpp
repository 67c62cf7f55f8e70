// The search bar and the search display controller: what the bar's delegate
// hears from real clicks and keys, and when the results table covers the
// page.
#include <QLineEdit>
#include <QPushButton>

#include "SearchBar.h"
#include "SearchDisplayController.h"
#include "TableView.h"
#include "UiFixture.h"

namespace {

// Writes each callback down as a string in order of arrival, so that a test compares the whole
// sequence at once. Being asked whether editing may begin is answered from allowBegin and not
// written down, so a refused edit leaves the list empty.
struct SearchBarHeard : ui::SearchBarDelegate {
  QStringList heard;
  bool allowBegin = true;
  bool searchBarShouldBeginEditing(ui::SearchBar *) override { return allowBegin; }
  void searchBarTextDidBeginEditing(ui::SearchBar *) override { heard << "begin"; }
  void searchBarTextDidEndEditing(ui::SearchBar *) override { heard << "end"; }
  void searchBarTextDidChange(ui::SearchBar *, const QString &text) override { heard << "change:" + text; }
  void searchBarSearchButtonClicked(ui::SearchBar *) override { heard << "search"; }
  void searchBarCancelButtonClicked(ui::SearchBar *) override { heard << "cancel"; }
};

// Feeds the results table from a plain list. A test may change the list between steps, because the
// count and the texts are read from it at each call.
struct SearchTestRows : ui::TableViewDataSource {
  QStringList rows;
  int numberOfRowsInSection(ui::TableView *, int) override { return int(rows.size()); }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &p) override {
    ui::TableViewCell *cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("r"));
    if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("r"));
    // Set for reused cells as well, which still carry the text of an earlier row. value() gives an
    // empty string for a row past the end of the list instead of asserting.
    cell->textLabel()->setText(rows.value(p.row));
    return cell;
  }
};

class SearchDisplayTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    bar = new ui::SearchBar(QRect(0, 0, 320, 44), root->view());
    bar->setDelegate(&delegate);
    bar->show();
    window->activateWindow();
    // Keyboard focus needs an active window. A failed ASSERT in SetUp keeps the test body from
    // running, so no test types into a window without focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void tapField() { clickOn(bar->searchField()); }

  SearchBarHeard delegate;
  ui::SearchBar *bar = nullptr;
};

TEST_F(SearchDisplayTest, DelegateHearsWhatTheMemberDoes) {
  EXPECT_FALSE(bar->cancelButton()->isVisible()) << "no cancel button until asked";
  tapField();
  EXPECT_TRUE(bar->isFirstResponder());
  QTest::keyClicks(bar->searchField(), QStringLiteral("ab"));
  QTest::keyClick(bar->searchField(), Qt::Key_Return);
  bar->setText(QStringLiteral("set by code"));  // not the member's change
  bar->setShowsCancelButton(true);
  ASSERT_TRUE(bar->cancelButton()->isVisible());
  EXPECT_EQ(bar->cancelButton()->text(), QStringLiteral("取消"));
  clickOn(bar->cancelButton());
  EXPECT_TRUE(bar->resignFirstResponder());
  EXPECT_FALSE(bar->isFirstResponder());
  // The text set by code adds no "change" entry between "search" and "cancel". "end" has to come
  // after "cancel": pressing the cancel button must not end the edit before its click is heard.
  EXPECT_EQ(delegate.heard,
            (QStringList{"begin", "change:a", "change:ab", "search", "cancel", "end"}));
}

// With the delegate answering no, a click on the field must neither make the bar first responder
// nor report a "begin".
TEST_F(SearchDisplayTest, RefusedBeginKeepsTheKeyboardAway) {
  delegate.allowBegin = false;
  tapField();
  EXPECT_FALSE(bar->isFirstResponder());
  EXPECT_TRUE(delegate.heard.isEmpty());
}

TEST_F(SearchDisplayTest, CancelButtonTakesItsWidthFromTheField) {
  struct Case {
    bool cancel;
    QRect field;
  };
  bar->setSearchFieldInsets(QMargins(8, 8, 8, 8));
  // The bar is 320 by 44, so insets of 8 leave a field of 320 - 16 = 304 by 44 - 16 = 28. With the
  // cancel button shown the field gives up 42 of its width, down to 262, while its left edge and
  // height stay.
  for (const Case &c : {Case{false, QRect(8, 8, 304, 28)}, Case{true, QRect(8, 8, 262, 28)}}) {
    bar->setShowsCancelButton(c.cancel);
    EXPECT_EQ(bar->searchField()->geometry(), c.field);
    EXPECT_EQ(bar->cancelButton()->isVisible(), c.cancel);
  }
}

// Follows one search through its two separate states: active, which starts with the touch, and
// showing results, which also needs text in the bar.
TEST_F(SearchDisplayTest, ResultsCoverThePageBelowTheBarWhileTheBarHoldsText) {
  // Declared before the display controller, which is given its address, so that it is destroyed
  // after the controller.
  SearchTestRows rows;
  ui::SearchDisplayController display(bar, root);
  display.setSearchResultsDataSource(&rows);
  EXPECT_FALSE(display.isActive());
  EXPECT_FALSE(display.isShowingResults());

  tapField();
  EXPECT_TRUE(display.isActive()) << "active from the first touch";
  EXPECT_FALSE(display.isShowingResults()) << "nothing typed yet: the page shows";

  // Filled before the key press, so the table that the first letter brings up already has two rows
  // to count.
  rows.rows = {QStringLiteral("甲"), QStringLiteral("乙")};
  QTest::keyClicks(bar->searchField(), QStringLiteral("a"));
  ASSERT_TRUE(display.isShowingResults());
  ui::TableView *table = display.searchResultsTableView();
  EXPECT_EQ(table->parentWidget(), root->view());
  // The bar takes the top 44 points of the page, so the table starts at y = 44 and is 44 shorter
  // than the page. The qualified call asks for QWidget's own geometry, whatever TableView may
  // declare under that name.
  EXPECT_EQ(table->QWidget::geometry(), QRect(0, 44, root->view()->width(), root->view()->height() - 44));
  EXPECT_EQ(table->numberOfRowsInSection(0), 2);

  // Erasing the text uncovers the page but keeps the search going.
  QTest::keyClick(bar->searchField(), Qt::Key_Backspace);
  EXPECT_TRUE(display.isActive());
  EXPECT_FALSE(display.isShowingResults());
  QTest::keyClicks(bar->searchField(), QStringLiteral("b"));
  EXPECT_TRUE(display.isShowingResults());

  // Ending the edit with text keeps the results; cancel ends the search.
  bar->resignFirstResponder();
  EXPECT_TRUE(display.isShowingResults());
  bar->setShowsCancelButton(true);
  clickOn(bar->cancelButton());
  EXPECT_FALSE(display.isActive());
  EXPECT_FALSE(display.isShowingResults());

  // Ending an edit on an empty bar ends the search too.
  tapField();
  EXPECT_TRUE(display.isActive());
  // Emptied before the edit ends, because ending an edit while the bar holds text keeps the
  // results up, as checked above.
  bar->setText(QString());
  bar->resignFirstResponder();
  EXPECT_FALSE(display.isActive());
}

}  // namespace
