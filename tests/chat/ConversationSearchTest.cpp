// The conversation list's search pieces: the bar's look, the results
// controller's defaults and callbacks, and the three working together the
// way the list wires them (type, see matches, cancel).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "BaseTableViewCell.h"
#include "EMSearchBar.h"
#include "EMSearchDisplayController.h"
#include "RealtimeSearchUtil.h"
#include "WindowFixture.h"

namespace {

// Checks the search bar alone, the results controller alone, and then both joined by a delegate.
// Text typed into the field reaches ConversationSearchGlue, which starts a search over its names;
// the names found replace the controller's resultsSource, and the table is reloaded. The search
// answers later, through a shared util, so the last test waits for the queue and then processes
// events before it reads results. The glue must stay alive until no answer can reach it any more.
class ConversationSearchTest : public WindowFixture {
 protected:
  void activate() {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
};

TEST_F(ConversationSearchTest, BarHasNoBackgroundPictureAndARoundedWhiteFieldInsetEight) {
  EMSearchBar *bar = EMSearchBar::initWithFrame(QRect(0, 0, 320, 44), root->view());
  EXPECT_EQ(bar->backgroundView(), nullptr);
  // Looked up by object name as well, since a null backgroundView would not rule out a background
  // widget left among the children.
  EXPECT_TRUE(bar->findChildren<QWidget *>(QString::fromLatin1(ui::SearchBar::kBackgroundName)).isEmpty());
  // Eight pixels off each side: 320 - 16 = 304 wide and 44 - 16 = 28 high.
  EXPECT_EQ(bar->searchField()->geometry(), QRect(8, 8, 304, 28));
  EXPECT_FALSE(bar->searchField()->hasFrame());
  bar->setPlaceholder(QStringLiteral("搜索"));
  bar->setBackgroundColor(QColor::fromRgbF(0.747f, 0.756f, 0.751f));
  bar->show();
  const QImage shot = bar->grab().toImage();
  // Built from the same fractions as the background, so both round to the same 8-bit colour.
  const QRgb barGrey = QColor::fromRgbF(0.747f, 0.756f, 0.751f).rgb();
  // (160, 22) is the middle of the bar. (8, 8) is the field's first pixel, inside its rectangle
  // but cut off by the rounding, and (2, 2) lies outside the field.
  EXPECT_EQ(shot.pixel(160, 22), QColor(Qt::white).rgb()) << "the field";
  EXPECT_EQ(shot.pixel(8, 8), barGrey) << "rounded corner shows the bar";
  EXPECT_EQ(shot.pixel(2, 2), barGrey);

  bar->setCancelButtonTitle(QStringLiteral("完成"));
  EXPECT_EQ(bar->cancelButton()->text(), QStringLiteral("完成"));
}

TEST_F(ConversationSearchTest, ResultsControllerDefaultsWithoutCallbacks) {
  EMSearchBar *bar = EMSearchBar::initWithFrame(QRect(0, 0, 320, 44), root->view());
  EMSearchDisplayController *search = EMSearchDisplayController::initWithSearchBar(bar, root);
  EXPECT_TRUE(search->resultsSource().isEmpty());
  EXPECT_EQ(search->editingStyle(), ui::TableViewCell::EditingStyle::Delete);
  EXPECT_EQ(search->searchResultsTitle(), QStringLiteral("搜索结果"));
  ui::TableView *table = search->searchResultsTableView();
  EXPECT_EQ(table->dataSource(), search);
  EXPECT_EQ(table->delegate(), search);

  // resultsSource gives access to the controller's own list, so this changes it in place; the
  // table learns of it at reloadData.
  search->resultsSource() << QStringLiteral("a") << QStringLiteral("b") << QStringLiteral("c");
  table->setGeometry(0, 44, 320, 400);
  table->reloadData();
  EXPECT_EQ(table->numberOfRowsInSection(0), 3);
  // A braced index path is section, then row: {0, 1} is the second row. Without a height callback
  // a row is 50 high.
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), 50);
  ui::TableViewCell *cell = search->cellForRowAtIndexPath(table, {0, 0});
  EXPECT_NE(qobject_cast<BaseTableViewCell *>(cell), nullptr);
  EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("ContactListCell"));
  // The cell was asked of the controller directly and never entered the table, so the test deletes
  // it.
  delete cell;
  EXPECT_FALSE(search->canEditRowAtIndexPath(table, {0, 0}));
  search->didSelectRowAtIndexPath(table, {0, 0});  // no callback: nothing happens
}

TEST_F(ConversationSearchTest, ResultsControllerAsksItsCallbacks) {
  EMSearchBar *bar = EMSearchBar::initWithFrame(QRect(0, 0, 320, 44), root->view());
  EMSearchDisplayController *search = EMSearchDisplayController::initWithSearchBar(bar, root);
  QStringList heard;
  search->setCellForRowAtIndexPathCompletion([&](ui::TableView *t, const ui::IndexPath &p) {
    // A cell given up by the table is tried first; a new one carries the same identifier so that
    // it can be found here later.
    ui::TableViewCell *cell = t->dequeueReusableCellWithIdentifier(QStringLiteral("ChatListCell"));
    if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("ChatListCell"));
    cell->textLabel()->setText(search->resultsSource().value(p.row).toString());
    return cell;
  });
  search->setCanEditRowAtIndexPath([](ui::TableView *, const ui::IndexPath &p) { return p.row == 1; });
  search->setHeightForRowAtIndexPathCompletion([](ui::TableView *, const ui::IndexPath &) { return 60.0; });
  search->setDidSelectRowAtIndexPathCompletion(
      [&](ui::TableView *, const ui::IndexPath &p) { heard << QStringLiteral("select %1").arg(p.row); });
  search->setDidDeselectRowAtIndexPathCompletion(
      [&](ui::TableView *, const ui::IndexPath &p) { heard << QStringLiteral("deselect %1").arg(p.row); });

  search->resultsSource() << QStringLiteral("张伟") << QStringLiteral("诚信小组");
  ui::TableView *table = search->searchResultsTableView();
  table->setGeometry(0, 44, 320, 400);
  // The table has to be shown for its rows to have cells that can be clicked.
  table->show();
  table->reloadData();
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}).height(), 60);
  ASSERT_TRUE(table->cellForRowAtIndexPath({0, 1}));
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel()->text(), QStringLiteral("诚信小组"));
  EXPECT_FALSE(search->canEditRowAtIndexPath(table, {0, 0}));
  EXPECT_TRUE(search->canEditRowAtIndexPath(table, {0, 1}));
  clickOn(table->cellForRowAtIndexPath({0, 0}));
  // Deselecting from code does not call the delegate. The one "deselect 0" in the log comes from
  // the direct call that follows; if both reported, it would appear twice.
  table->deselectRowAtIndexPath({0, 0}, true);
  search->didDeselectRowAtIndexPath(table, {0, 0});
  EXPECT_EQ(heard, (QStringList{QStringLiteral("select 0"), QStringLiteral("deselect 0")}));
}

// The list's side of the search, as the conversation list wires it.
struct ConversationSearchGlue : ui::SearchBarDelegate {
  // The search gets the address of this list, so it must stay alive and unchanged while one is
  // running.
  QStringList names;
  EMSearchDisplayController *search = nullptr;
  int results = 0;

  void searchBarTextDidBeginEditing(ui::SearchBar *bar) override { bar->setShowsCancelButton(true, true); }
  void searchBarTextDidChange(ui::SearchBar *, const QString &text) override {
    RealtimeSearchUtil::currentUtil()->realtimeSearchWithSource<QString>(
        &names, text, {}, [this](const std::optional<QList<QString>> &found) {
          // No value means there is nothing to apply, and the earlier results stay; an empty list,
          // by contrast, clears them.
          if (!found) return;
          ++results;
          search->resultsSource().clear();
          for (const QString &n : *found) search->resultsSource() << n;
          search->searchResultsTableView()->reloadData();
        });
  }
  void searchBarSearchButtonClicked(ui::SearchBar *bar) override { bar->resignFirstResponder(); }
  void searchBarCancelButtonClicked(ui::SearchBar *bar) override {
    bar->setText(QString());
    // Stopped after the text is emptied, so a search which that change might start is covered too.
    RealtimeSearchUtil::currentUtil()->realtimeSearchStop();
    bar->resignFirstResponder();
    bar->setShowsCancelButton(false, true);
  }
};

TEST_F(ConversationSearchTest, TypingShowsMatchesAndCancelEmptiesTheBarAndHidesItsButton) {
  activate();
  EMSearchBar *bar = EMSearchBar::initWithFrame(QRect(0, 0, 320, 44), root->view());
  bar->show();
  ConversationSearchGlue glue;
  // The case differs in both directions: "WEI" has to match "zhang wei" and "WEI ming", in the
  // order of this list.
  glue.names = {QStringLiteral("zhang wei"), QStringLiteral("诚信小组"), QStringLiteral("WEI ming")};
  glue.search = EMSearchDisplayController::initWithSearchBar(bar, root);
  bar->setDelegate(&glue);

  clickOn(bar->searchField());
  EXPECT_TRUE(bar->cancelButton()->isVisible());
  // Three keys make three text changes, so searches for "W" and "WE" may come before the one for
  // "WEI".
  QTest::keyClicks(bar->searchField(), QStringLiteral("WEI"));
  // The first call lets the queued searches finish, the second delivers their answers to this
  // thread; without either, the results could still be old.
  RealtimeSearchUtil::currentUtil()->waitForQueuedSearches();
  QCoreApplication::processEvents();
  EXPECT_EQ(glue.search->resultsSource(), (QVariantList{QStringLiteral("zhang wei"), QStringLiteral("WEI ming")}));
  ASSERT_TRUE(glue.search->isShowingResults());
  EXPECT_EQ(glue.search->searchResultsTableView()->numberOfRowsInSection(0), 2);

  clickOn(bar->cancelButton());
  EXPECT_EQ(bar->text(), QString());
  EXPECT_FALSE(bar->cancelButton()->isVisible());
  EXPECT_FALSE(bar->isFirstResponder());
  EXPECT_FALSE(glue.search->isShowingResults());
  // Drained once more, so that no late answer finds the glue already gone.
  RealtimeSearchUtil::currentUtil()->waitForQueuedSearches();
  QCoreApplication::processEvents();
}

}  // namespace
