// Every letters page follows the window: the letters home, the box with its
// two tabs, drafts and the sent record, the recipient step, the editor (at
// rest and with its date panel up), the reader (at rest and with its send
// date panel up), the pen-pal page with its board and pen friends, a
// declaration, publishing one and the new pen-pal requests; each opened the
// way the app opens it, at each size and resized between them.
#include <QFontMetricsF>
#include <QRegularExpression>
#include <algorithm>

#include "ExpectedGrowth.h"
#include "AtEachSize.h"
#include "FindAndNewViewController.h"
#include "DatePicker.h"
#include "EditLetterViewController.h"
#include "LeaveMessageCell.h"
#include "LeaveMessageViewController.h"
#include "LetterDatePickerView.h"
#include "LettersSentViewController.h"
#include "LettersShowDetailViewController.h"
#include "LettersViewController.h"
#include "LettersWriteViewController.h"
#include "PageSweepFixture.h"
#include "PaperInk.h"
#include "PencilFriendViewController.h"
#include "TabStrip.h"
#include "TextFit.h"
#include "TextPageLayout.h"

namespace {

class LettersPagesFitTest : public PageSweepFixture {
 protected:
  void SetUp() override {
    PageSweepFixture::SetUp();
    signIn();
  }

  // The letters home, opened from the hub as its entry does.
  LettersViewController *openHome() {
    auto *find = qobject_cast<FindAndNewViewController *>(hub());
    if (!find) return nullptr;
    find->goToLetters();
    auto *home = qobject_cast<LettersViewController *>(pushedOnHub());
    EXPECT_EQ(settleRequests(), "") << "after opening the letters home";
    return home;
  }
  // What the home's row `path` opens, its first requests answered.
  ui::ViewController *fromHome(ui::IndexPath path) {
    LettersViewController *home = openHome();
    if (!home) return nullptr;
    home->didSelectRowAtIndexPath(home->tableView(), path);
    ui::ViewController *page = pushedOnHub();
    EXPECT_EQ(settleRequests(), "") << "after the home row's page";
    return page == home ? nullptr : page;
  }
  // Taps the right half of a two-tab strip, as a member picks the second tab.
  void pickSecondTab(TabStrip *strip) {
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() * 3 / 4, strip->height() / 2));
    EXPECT_EQ(settleRequests(), "") << "after picking the second tab";
  }
  // The first letter of the box's read tab, opened in the reader.
  LettersShowDetailViewController *openReader() {
    auto *box = qobject_cast<LettersSentViewController *>(fromHome({0, 1}));
    if (!box) return nullptr;
    pickSecondTab(box->segmentControl());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return box->tableView()->numberOfRowsInSection(0) > 0; }, 10000))
        << "the box's letters";
    if (box->tableView()->numberOfRowsInSection(0) == 0) return nullptr;
    box->didSelectRowAtIndexPath(box->tableView(), {0, 0});
    auto *reader = qobject_cast<LettersShowDetailViewController *>(pushedOnHub());
    EXPECT_EQ(settleRequests(), "") << "after opening the reader";
    return reader;
  }
  // A letter to 李娜 from the recipient step, as its "下一步" opens it.
  EditLetterViewController *openEditor() {
    auto *write = qobject_cast<LettersWriteViewController *>(fromHome({0, 0}));
    if (!write) return nullptr;
    write->setChosenContact(QStringLiteral("李娜"), QStringLiteral("13912345672"), QStringLiteral("1002417"));
    write->commitButtonPressed();
    auto *editor = qobject_cast<EditLetterViewController *>(pushedOnHub());
    EXPECT_EQ(settleRequests(), "") << "after opening the editor";
    return editor;
  }
  PencilFriendViewController *openPenPals() {
    return qobject_cast<PencilFriendViewController *>(fromHome({1, 0}));
  }
  // Lets a panel's slide end.
  void afterSlide() {
    clock->advance(1);
    settle();
  }
};

TEST_F(LettersPagesFitTest, TheHomeTheBoxAndTheRecipientStep) {
  sweep("letters-home", [this] { return openHome(); });
  sweep("letters-box-unread", [this] { return fromHome({0, 1}); });
  sweep("letters-box-read", [this]() -> ui::ViewController * {
    auto *box = qobject_cast<LettersSentViewController *>(fromHome({0, 1}));
    if (box) pickSecondTab(box->segmentControl());
    return box;
  });
  sweep("letters-drafts", [this] { return fromHome({0, 2}); });
  sweep("letters-sent", [this] { return fromHome({0, 3}); });
  sweep("letters-write", [this] { return fromHome({0, 0}); });
}

TEST_F(LettersPagesFitTest, TheEditorAndTheReaderWithTheirDatePanels) {
  sweep("letters-editor", [this] { return openEditor(); });
  sweep("letters-editor-date", [this]() -> ui::ViewController * {
    EditLetterViewController *editor = openEditor();
    if (!editor) return nullptr;
    editor->didSelectRowAtIndexPath(editor->tableView(), {3, 2});
    afterSlide();
    return editor;
  });
  sweep("letters-reader", [this] { return openReader(); });
  sweep("letters-reader-date", [this]() -> ui::ViewController * {
    LettersShowDetailViewController *reader = openReader();
    if (!reader) return nullptr;
    // The send date panel, as the reader of a draft slides it in.
    reader->rightItemPressed();
    afterSlide();
    return reader;
  });
}

// The letter's date panel grows as one: its wheel and the wheel's rows in
// points, its 取消 and 确定 scaled with the width, the phone sizes as drawn and
// both grown by one growth above them; the whole wheel lies in the window.
TEST_F(LettersPagesFitTest, TheDatePanelsWheelGrowsWithItsButtons) {
  const auto check = [this](EditLetterViewController *editor, const std::string &where) {
    SCOPED_TRACE(where);
    LetterDatePickerView *panel = editor->datePickerView();
    ASSERT_TRUE(panel->isVisible());
    const double W = panel->width(), H = delegate->window()->height();
    EXPECT_EQ(W, editor->view()->width());
    const double g = expectedgrowth::points(W, H), k = expectedgrowth::scaled(W, H);
    for (QPushButton *b : {panel->cancelButton(), panel->okButton()}) {
      SCOPED_TRACE(b->text().toStdString());
      EXPECT_EQ(b->size(), QSize(qRound(50 * k), qRound(25 * k)));
      EXPECT_EQ(b->font().pixelSize(), qRound(14 * k));
    }
    ui::DatePicker *wheel = panel->datePicker();
    EXPECT_EQ(wheel->height(), qRound(236 * g));
    EXPECT_EQ(wheel->rowHeight(), qRound(36 * g));
    const QRect inWindow(wheel->mapTo(delegate->window(), QPoint()), wheel->size());
    EXPECT_TRUE(delegate->window()->rect().contains(inWindow)) << "the wheel reaches out of the window";
  };
  ateachsize::openedAndResizedAt(
      {kSmall, kLarge, kWide}, [this](QSize s) { resizeTo(s); },
      [this]() -> EditLetterViewController * {
        EditLetterViewController *editor = openEditor();
        if (!editor) return nullptr;
        editor->didSelectRowAtIndexPath(editor->tableView(), {3, 2});
        afterSlide();
        return editor;
      },
      [this] { backToHub(); }, check);
}

TEST_F(LettersPagesFitTest, PenPalsBoardFriendsDeclarationsAndRequests) {
  sweep("letters-penpals-board", [this] { return openPenPals(); });
  sweep("letters-penpals-friends", [this]() -> ui::ViewController * {
    PencilFriendViewController *page = openPenPals();
    if (page) pickSecondTab(page->segmentControl());
    return page;
  });
  sweep("letters-declaration", [this]() -> ui::ViewController * {
    PencilFriendViewController *page = openPenPals();
    if (!page) return nullptr;
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !page->leaveMessagesArr().isEmpty(); }, 10000)) << "the declarations";
    // Another member's declaration: the toolbar with its three actions shows.
    int row = -1;
    for (int i = 0; i < page->leaveMessagesArr().size() && row < 0; ++i)
      if (page->leaveMessagesArr().at(i).toMap().value(QStringLiteral("CRUID")).toString() != "100231") row = i;
    if (row < 0) return nullptr;
    page->tableViewDidSelectedRowAtIndexPath({0, row});
    ui::ViewController *detail = pushedOnHub();
    EXPECT_EQ(settleRequests(), "") << "after opening a declaration";
    return detail == page ? nullptr : detail;
  });
  sweep("letters-publish-declaration", [this]() -> ui::ViewController * {
    PencilFriendViewController *page = openPenPals();
    if (!page) return nullptr;
    page->rightItemPressed();
    ui::ViewController *publish = pushedOnHub();
    EXPECT_EQ(settleRequests(), "") << "after opening the declaration form";
    return publish == page ? nullptr : publish;
  });
  sweep("letters-new-penpals", [this]() -> ui::ViewController * {
    PencilFriendViewController *page = openPenPals();
    if (!page) return nullptr;
    pickSecondTab(page->segmentControl());
    page->didSelectRowAtIndexPath(page->myPencilFriendsTable(), {0, 0});
    ui::ViewController *requests = pushedOnHub();
    EXPECT_EQ(settleRequests(), "") << "after opening the new pen-pal requests";
    return requests == page ? nullptr : requests;
  });
}

// The board's titles are in the label's default font of 17 points at the
// phone sizes, grown above them as the texts under them are: larger than
// their text at every size, whole in frames of f14 + 5 that hold their line.
TEST_F(LettersPagesFitTest, TheBoardsTitlesGrowWithTheirTexts) {
  const auto check = [this](PencilFriendViewController *page, const std::string &where) {
    SCOPED_TRACE(where);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !page->leaveMessagesArr().isEmpty(); }, 10000)) << "the declarations";
    settle();
    int rows = 0;
    for (LeaveMessageCell *row : page->view()->findChildren<LeaveMessageCell *>()) {
      if (!row->isVisible()) continue;
      ++rows;
      QLabel *title = row->titleLabel();
      SCOPED_TRACE(title->text().toStdString());
      const double W = row->width();
      const double H = delegate->window()->height();
      const double g = expectedgrowth::points(W, H), k = expectedgrowth::scaled(W, H);
      EXPECT_EQ(title->font().pixelSize(), qRound(17 * g));
      EXPECT_EQ(title->height(), qRound(std::max(14 * k + 5, double(title->fontMetrics().height()))));
      EXPECT_GT(title->font().pixelSize(), row->detailLabel()->font().pixelSize()) << "a title smaller than its text";
      EXPECT_EQ(textfit::clipped(title), "");
      EXPECT_EQ(textfit::cutInsideACharacter(title), "");
    }
    EXPECT_GT(rows, 0);
  };
  ateachsize::openedAndResized([this](QSize s) { resizeTo(s); }, [this] { return openPenPals(); }, [this] { backToHub(); }, check);
}

// The letter as the reader paints it, read line by line from the layout its
// pages draw: the first line blank, the salutation whole at the start of the
// second, every line inside the paper, and the signature and the date ending
// where the letter sets them, 14 and 15 spaces short of a line's full width
// (within one space); at phone and wide widths, opened there or resized to
// it, with the reader's send date panel down and up.
TEST_F(LettersPagesFitTest, TheLetterReadsWholeAtEveryWidth) {
  const auto check = [](LettersShowDetailViewController *reader, const std::string &where) {
    SCOPED_TRACE(where);
    ASSERT_NE(reader, nullptr);
    // The pages are plain widgets to Qt's type system.
    QList<ui::TextPageView *> pages;
    for (QWidget *w : reader->view()->findChildren<QWidget *>())
      if (auto *page = dynamic_cast<ui::TextPageView *>(w)) pages << page;
    std::sort(pages.begin(), pages.end(),
              [](ui::TextPageView *a, ui::TextPageView *b) { return a->textContainer() < b->textContainer(); });
    ASSERT_FALSE(pages.isEmpty()) << "no text page";
    const ui::TextPageLayout *layout = pages.first()->layout();
    const QString text = layout->text();
    const double W = reader->view()->width();
    const double paper = layout->containerSize(0).width(), indent = 40;
    // Above the phone sizes the text's width follows the paper as drawn
    // (TheLetterStandsOnItsPaperAtEveryWidth).
    if (W <= 375) ASSERT_EQ(paper, W - 40);
    // What one space advances the pen by where the text is drawn.
    const double space = QFontMetricsF(layout->font()).horizontalAdvance(QLatin1Char(' '));
    ASSERT_GT(space, 0);
    QStringList lines;
    QList<QRectF> boxes;
    for (ui::TextPageView *page : std::as_const(pages)) {
      EXPECT_EQ(page->width(), qRound(paper)) << "page " << page->textContainer();
      for (const ui::TextPageLayout::ShownLine &line : layout->shownLines(page->textContainer())) {
        lines << text.mid(line.range.location, line.range.length);
        boxes << line.box;
      }
    }
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(0).trimmed().toStdString(), "") << "the first line holds more than spaces";
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("张总:"))) << "the second line reads «" << lines.at(1).toStdString() << "»";
    for (int i = 0; i < lines.size(); ++i)
      EXPECT_LE(boxes.at(i).right(), paper + 0.5) << "«" << lines.at(i).toStdString() << "» runs past the paper's edge";
    // A line of the letter's formula is as wide as the paper from the
    // paragraph's indent.
    const double lineEnd = indent + paper;
    const auto endsAt = [&](const QString &words, int spacesShort) {
      const qsizetype i = lines.indexOf(QRegularExpression(QStringLiteral("^ *") + QRegularExpression::escape(words) + "$"));
      ASSERT_GE(i, 0) << "no line reads «" << words.toStdString() << "»";
      const double end = boxes.at(i).right(), place = lineEnd - spacesShort * space;
      EXPECT_LE(end, place + 0.5) << words.toStdString() << " ends at " << end << ", past its place " << place;
      EXPECT_GT(end, place - space - 0.5) << words.toStdString() << " ends at " << end << ", more than a space ("
                                           << space << ") short of its place " << place;
    };
    endsAt(QStringLiteral("王芳"), 14);
    endsAt(QStringLiteral("2026-11-20"), 15);
  };
  const std::vector<QSize> sizes{kPhone, kWideShorter, kWide, kWideShort};
  ateachsize::openedAndResizedAt(sizes, [this](QSize s) { resizeTo(s); }, [this] { return openReader(); },
                                 [this] { backToHub(); }, check);
  ateachsize::openedAndResizedAt(
      sizes, [this](QSize s) { resizeTo(s); },
      [this]() -> LettersShowDetailViewController * {
        LettersShowDetailViewController *reader = openReader();
        if (!reader) return nullptr;
        reader->rightItemPressed();
        afterSlide();
        return reader;
      },
      [this] { backToHub(); }, check);
}

// The letter on its paper, measured against the paper's picture: the
// salutation and every line inside the paper's border and, above the phone
// sizes, every line of every page on its rule, the spacing under its text
// ending on the rule, as the lines stand on the picture at its own size; at
// the phone sizes the pages keep their frames in points. Opened at each size
// and resized between them, a height alone changed too (1200×900 → 1200×600
// → 1200×900).
TEST_F(LettersPagesFitTest, TheLetterStandsOnItsPaperAtEveryWidth) {
  const double spacing = 8;  // the letter's line spacing
  const auto check = [&](LettersShowDetailViewController *reader, const std::string &where) {
    SCOPED_TRACE(where);
    ASSERT_NE(reader, nullptr);
    ui::ImageView *paperView = reader->backgroundImg();
    const QImage picture = paperView->image();
    ASSERT_FALSE(picture.isNull()) << "no paper";
    // The paper's border and rules at the picture's own size, measured.
    const QList<paperink::Line> across = paperink::sides(picture);
    const QList<paperink::Line> down = paperink::topRulesBottom(picture);
    ASSERT_EQ(across.size(), 2) << "the border's left and right";
    ASSERT_GE(down.size(), 3) << "the border's top and bottom, and rules";
    const QList<paperink::Line> rules = down.mid(1, down.size() - 2);
    // The paper as drawn: its picture stretched over its frame.
    const QRectF drawn = paperView->geometry();
    const double sx = drawn.width() / picture.width(), sy = drawn.height() / picture.height();
    const double insideLeft = drawn.left() + across.first().end * sx, insideRight = drawn.left() + across.last().first * sx;

    QList<ui::TextPageView *> pages;
    for (QWidget *w : reader->view()->findChildren<QWidget *>())
      if (auto *page = dynamic_cast<ui::TextPageView *>(w)) pages << page;
    std::sort(pages.begin(), pages.end(),
              [](ui::TextPageView *a, ui::TextPageView *b) { return a->textContainer() < b->textContainer(); });
    ASSERT_FALSE(pages.isEmpty()) << "no text page";
    const ui::TextPageLayout *layout = pages.first()->layout();
    const double W = reader->view()->width(), H = reader->view()->height();
    bool salutation = false;
    for (ui::TextPageView *page : std::as_const(pages)) {
      const int i = page->textContainer();
      SCOPED_TRACE("page " + std::to_string(i));
      if (W <= 375) {
        // The phone sizes as the design gives them, in points.
        EXPECT_EQ(page->geometry(), QRect(int(i * W) + 25, 64, int(W) - 40, int(H) - 96));
        EXPECT_EQ(layout->containerSize(i), QSizeF(W - 40, H - 112));
      }
      // The page's place on the reader's page, as its first page would be.
      const QPointF origin = QPointF(page->mapTo(reader->view(), QPoint())) - QPointF(i * W, 0);
      const QList<ui::TextPageLayout::ShownLine> lines = layout->shownLines(i);
      for (int k = 0; k < lines.size(); ++k) {
        const QString words = layout->text().mid(lines.at(k).range.location, lines.at(k).range.length);
        SCOPED_TRACE("«" + words.toStdString() + "»");
        const QRectF box = lines.at(k).box.translated(origin);
        if (words.startsWith(QStringLiteral("张总:"))) {
          salutation = true;
          EXPECT_GE(box.left(), insideLeft) << "the salutation starts left of the paper's border";
        }
        if (!words.trimmed().isEmpty()) {  // spaces draw nothing
          EXPECT_GE(box.left(), insideLeft) << "left of the paper's border";
          EXPECT_LE(box.right(), insideRight) << "right of the paper's border";
        }
        if (W <= 375) continue;
        ASSERT_LT(k, rules.size()) << "a line below the paper's last rule";
        const double rule = drawn.top() + rules.at(k).centre * sy;
        EXPECT_NEAR(rule - box.bottom(), spacing, 1)
            << "line " << k << " ends at " << box.bottom() << ", its rule is at " << rule;
      }
    }
    EXPECT_TRUE(salutation) << "no line starts with the salutation";
  };
  for (const QSize size : {kPhone, kSmall, kWide, kWideShorter, kWideShort}) {
    resizeTo(size);
    check(openReader(), "opened at " + ateachsize::sizeName(size));
    backToHub();
  }
  resizeTo(kPhone);
  LettersShowDetailViewController *reader = openReader();
  for (const QSize size : {kWide, kWideShorter, kWide, kWideShort, kSmall, kPhone}) {
    resizeTo(size);
    check(reader, "resized to " + ateachsize::sizeName(size));
  }
  backToHub();
}

}  // namespace
