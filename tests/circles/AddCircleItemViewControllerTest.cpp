// The tag editor: which additions it refuses and with which hint, what it
// hands back on "完成", and deletes through the rows' own delete buttons.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "AddCircleItemViewController.h"
#include "BarButtonItem.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "OverlayHud.h"
#include "Screenshots.h"
#include "WindowFixture.h"

namespace {

// Drives the tag editor in a real window and compares its data source, the rows drawn, the hints
// shown and the string handed to the delegate. The recorder is that delegate and keeps each result
// in order. The fixture pushes a fresh page over a plain root for each case, and its helpers type,
// tap and read back. The table-driven tests open many pages in one window, so each case ends by
// moving the clock on, replacing the root controller and flushing deletes before the next open.
struct TagResultRecorder : AddCircleItemViewControllerDelegate {
  QStringList results;
  void didFinishEditWithString(const QString &string) override { results << string; }
};

class AddCircleItemViewControllerTest : public WindowFixture {
 protected:
  // The plain root below the page gives it something to pop back to. The push is not animated and
  // events are processed at once, so callers can read rows and click straight after.
  void open(const QStringList &tags) {
    nav = new ui::NavigationController(new ui::ViewController);
    window->setRootViewController(nav);
    page = AddCircleItemViewController::initWithArray(tags);
    page->setDelegate(&recorder);
    nav->pushViewController(page, false);
    QCoreApplication::processEvents();
  }
  // Reads what the table draws, not the data source. Each row is scrolled to before its cell is
  // asked for; a row that still has none adds "<no cell>", so the list keeps its length and a
  // failed comparison shows which row is at fault.
  QStringList rowTexts() {
    QStringList texts;
    ui::TableView *table = page->tableView();
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
      table->scrollToRowAtIndexPath({0, row}, ui::TableView::ScrollPosition::None);
      ui::TableViewCell *cell = table->cellForRowAtIndexPath({0, row});
      texts << (cell ? cell->textLabel()->text() : QStringLiteral("<no cell>"));
    }
    return texts;
  }
  // Hidden huds are left out and visible ones are listed one by one, so comparing with a
  // one-element list also catches a hint shown twice.
  QStringList hints() {
    QStringList captions;
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get()))
      if (hud->isVisible()) captions << hud->caption();
    return captions;
  }
  // Sets the whole text at once and then adds it by one of two routes, the Return key or the add
  // button; both are held to the same rules.
  void typeAndAdd(const QString &text, bool returnKey) {
    page->tagText()->setText(text);
    if (returnKey) {
      page->tagText()->setFocus();
      QTest::keyClick(page->tagText(), Qt::Key_Return);
    } else {
      clickOn(page->addButton());
    }
  }
  void tapDone() { page->navigationItem()->rightBarButtonItem()->trigger(); }

  TagResultRecorder recorder;
  // The fixture does not own the controllers; a QPointer turns null once its object is deleted, as
  // happens between cases.
  QPointer<ui::NavigationController> nav;
  QPointer<AddCircleItemViewController> page;
};

// Exactly at the limit, so one more tag is refused and one deletion makes room again.
const QStringList kSixTags = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                              QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")};

// Where a text breaks two rules, the hint shows which is checked first: blanks alone count as
// empty, "abc defgh" is refused for its blank and not its nine characters, and "abcdefg" beside
// six tags for its length and not the full list.
TEST_F(AddCircleItemViewControllerTest, AdditionsFollowTheRulesInTheirOrder) {
  struct Case {
    const char *name;
    QStringList initial;
    QString typed;
    bool returnKey;
    QString hint;  // empty: accepted
  };
  const QString blank = QStringLiteral("标签不能包含空格和换行符");
  // Five is the longest tag accepted, counted in characters: five Chinese characters pass just as
  // "abcde" does.
  const QString tooLong = QStringLiteral("标签字数需要小于6");
  const QString empty = QStringLiteral("请输入标签");
  const QString full = QStringLiteral("每个圈子最多6个标签");
  const QString same = QStringLiteral("已经有了相同的标签");
  const Case cases[] = {
      {"five letters", {}, QStringLiteral("abcde"), false, {}},
      {"five characters", {}, QStringLiteral("诚信圈子好"), false, {}},
      {"six letters", {}, QStringLiteral("abcdef"), false, tooLong},
      {"six characters", {}, QStringLiteral("诚信圈子好人"), false, tooLong},
      {"blank inside", {}, QStringLiteral("a b"), false, blank},
      {"blank at the start", {}, QStringLiteral(" ab"), false, blank},
      {"blank at the end", {}, QStringLiteral("ab "), false, blank},
      {"seven blanks are no tag", {}, QStringLiteral("       "), false, empty},
      {"a full-width blank is no tag", {}, QStringLiteral("\u3000"), false, empty},
      {"line breaks are no tag", {}, QStringLiteral("\n\n"), false, empty},
      {"blank in a long text", {}, QStringLiteral("abc defgh"), false, blank},
      {"line break", {}, QStringLiteral("a\nb"), false, blank},
      {"empty", {}, QString(), false, empty},
      {"seventh tag", kSixTags, QStringLiteral("g"), false, full},
      {"empty with six tags: empty check first", kSixTags, QString(), false, empty},
      {"too long with six tags: length check first", kSixTags, QStringLiteral("abcdefg"), false, tooLong},
      {"same tag", {QStringLiteral("ab")}, QStringLiteral("ab"), false, same},
      {"same letters, other case", {QStringLiteral("ab")}, QStringLiteral("AB"), false, {}},
      {"more than six given: none added", kSixTags + QStringList{QStringLiteral("g")}, QStringLiteral("h"), false,
       full},
      {"return key adds", {QStringLiteral("x")}, QStringLiteral("abc"), true, {}},
      {"return key refuses the same way", {}, QStringLiteral("a b"), true, blank},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    open(c.initial);
    // Stops the test here if the starting list is wrong, as every later comparison builds on it. A
    // list of seven must also show whole: the limit holds for additions only.
    ASSERT_EQ(rowTexts(), c.initial) << "the given list is shown whole";
    typeAndAdd(c.typed, c.returnKey);
    // An accepted text goes unchanged to the end, so "AB" after "ab" gives both; a refused one
    // leaves the list as it was.
    const QStringList expected = c.hint.isEmpty() ? c.initial + QStringList{c.typed} : c.initial;
    EXPECT_EQ(page->dataSource(), expected);
    EXPECT_EQ(rowTexts(), expected);
    EXPECT_EQ(hints(), c.hint.isEmpty() ? QStringList() : QStringList{c.hint});
    // A refused text stays for the member to fix; an added one is cleared.
    EXPECT_EQ(page->tagText()->text(), c.hint.isEmpty() ? QString() : c.typed);
    // The cases share one window and hints() searches all of it, so a hint still visible from this
    // case would be counted in the next.
    clock->advance(3);
    window->setRootViewController(new ui::ViewController);
    flushDeletes();
  }
}

TEST_F(AddCircleItemViewControllerTest, DoneHandsBackTheTagsJoinedAndPops) {
  struct Case {
    const char *name;
    QStringList initial;
    QStringList added;
    // Each number is the row at the time of its tap: {0, 0} deletes "a" and then "b", which has
    // moved up to row 0.
    QList<int> deletedRows;  // tapped in this order
    QString result;
  };
  const Case cases[] = {
      {"three tags", {QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c")}, {}, QStringLiteral("a,b,c")},
      {"one tag", {}, {QStringLiteral("信用")}, {}, QStringLiteral("信用")},
      {"middle deleted", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {}, {1},
       QStringLiteral("a,c")},
      {"all deleted", {QStringLiteral("a"), QStringLiteral("b")}, {}, {0, 0}, QString()},
      {"none given", {}, {}, {}, QString()},
      {"deleted below six, then added", kSixTags, {QStringLiteral("g")}, {5}, QStringLiteral("a,b,c,d,e,g")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // One recorder serves all cases, so results of the case before must go.
    recorder.results.clear();
    open(c.initial);
    ASSERT_TRUE(page->tableView()->isEditing()) << "delete controls show as soon as the page appears";
    for (int row : c.deletedRows) {
      ui::TableViewCell *cell = page->tableView()->cellForRowAtIndexPath({0, row});
      ASSERT_TRUE(cell && cell->isShowingDeleteConfirmation());
      clickOn(cell->deleteConfirmationButton());
    }
    // Additions follow the deletions on purpose: with six tags "g" would be refused, but once row
    // 5 ("f") is gone it becomes the sixth.
    for (const QString &tag : c.added) typeAndAdd(tag, false);
    tapDone();
    // Comparing the whole list also proves that the delegate is called exactly once, even with no
    // tags, when it gets one empty string.
    EXPECT_EQ(recorder.results, QStringList{c.result});
    EXPECT_EQ(nav->viewControllers().size(), 1) << "the page pops itself";
    clock->advance(3);
    window->setRootViewController(new ui::ViewController);
    flushDeletes();
  }
}

// Leaving by the navigation controller instead of "完成" drops the added "b". Events run before the
// check so that a delayed callback would still be noticed.
TEST_F(AddCircleItemViewControllerTest, BackButtonReturnsNothing) {
  open({QStringLiteral("a")});
  typeAndAdd(QStringLiteral("b"), false);
  nav->popViewController(false);
  QCoreApplication::processEvents();
  EXPECT_TRUE(recorder.results.isEmpty());
}

TEST_F(AddCircleItemViewControllerTest, PageLooksAsTheMemberExpects) {
  open({QStringLiteral("诚信"), QStringLiteral("担保")});
  page->tagText()->setText(QStringLiteral("供应"));
  // The picture is kept before the checks, so it is there to look at when one of them fails.
  Screenshots::keep(window->grab().toImage(), QStringLiteral("tag-editor.png"));
  EXPECT_EQ(page->title(), QStringLiteral("编辑标签"));
  EXPECT_EQ(page->navigationItem()->rightBarButtonItem()->title(), QStringLiteral("完成"));
  ui::TableViewCell *cell = page->tableView()->cellForRowAtIndexPath({0, 0});
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("lalalala"));
  EXPECT_EQ(cell->height(), 44);
  EXPECT_EQ(cell->selectionStyle(), ui::TableViewCell::SelectionStyle::None);
  const QImage shot = cell->grab().toImage();
  // The middle of the cell must show the bare green, so the text may not reach it.
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(12, 176, 50));
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::white)) << "rounded corners";
  // The tag's text is drawn white: the only ink on the green is white-ish.
  const QRect text = cell->textLabel()->geometry().translated(cell->contentView()->pos());
  // The label's rectangle was moved by the content view's position because the picture is in cell
  // coordinates. The green has lightness (176 + 12) / 2 = 94, so it falls in neither count, and
  // neither do the blends towards white until they pass 200.
  int white = 0, dark = 0;
  for (int y = text.top(); y <= text.bottom(); ++y)
    for (int x = text.left(); x <= text.right(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (c.lightness() > 200) ++white;
      if (c.lightness() < 40) ++dark;
    }
  EXPECT_GT(white, 20);
  EXPECT_EQ(dark, 0);
}

}  // namespace
