// The drop-down choice menu: 44 points per title, the current choice green
// with its check, a choice or a tap below the list reported to the owner,
// and a menu that never changes or removes itself.
#include <gtest/gtest.h>

#include <QPointer>

#include "ImageView.h"
#include "RkSelectMenuView.h"
#include "Screenshots.h"
#include "WindowFixture.h"

namespace {

// Checks the menu through what it draws and what it tells its delegate. The recording delegate
// stores each reported choice and counts cancels; the fixture hands it to every menu built by
// makeMenu, so tests click in the window and then read the record. Colours are judged from grabbed
// pixels, which is why a menu must be shown and its events processed before it is inspected.
struct RecordingMenuDelegate : RkSelectMenuViewDelegate {
  QList<QPair<int, QString>> chosen;
  int cancels = 0;
  void cellDidSelectedWithIndex(int index, const QString &keyWord) override { chosen.append({index, keyWord}); }
  void celldidCancelSelect() override { ++cancels; }
};

class RkSelectMenuViewTest : public WindowFixture {
 protected:
  RkSelectMenuView *makeMenu(const QStringList &titles, const QString &keyWord) {
    auto *menu = RkSelectMenuView::initWithTitles(titles, keyWord);
    menu->setDelegate(&delegate);
    menu->setParent(root->view());
    // Over the whole page, as the feed places it.
    menu->setGeometry(root->view()->rect());
    menu->show();
    QCoreApplication::processEvents();
    return menu;
  }
  // The colour the title is drawn in: its darkest pixel.
  static QColor titleColour(ui::TableViewCell *cell) {
    // Smoothed glyph edges blend towards the background, so the darkest opaque pixel is the
    // closest to the real ink. With no such pixel the result stays white, which counts as neither
    // green nor grey.
    const QImage img = cell->textLabel()->grab().toImage();
    QColor best = Qt::white;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y).alpha() == 255 && img.pixelColor(x, y).lightness() < best.lightness())
          best = img.pixelColor(x, y);
    return best;
  }
  // Green must lead red by more than 60 and blue by more than 40, so a grey, with its equal
  // channels, cannot pass.
  static bool isMarkedGreen(const QColor &c) { return c.green() > c.red() + 60 && c.green() > c.blue() + 40; }
  // The lightness bounds shut out black text as well as a blank white label.
  static bool isGrey(const QColor &c) { return c.hslSaturation() < 60 && c.lightness() > 90 && c.lightness() < 200; }
  RecordingMenuDelegate delegate;
};

TEST_F(RkSelectMenuViewTest, RowsOfFortyFourWithTheCurrentChoiceMarked) {
  RkSelectMenuView *menu =
      makeMenu({QStringLiteral("时间排序"), QStringLiteral("热度排序"), QStringLiteral("我的关注")}, QStringLiteral("热度排序"));
  EXPECT_EQ(menu->geometry(), QRect(0, 0, 375, 667));
  // Three titles at 44 each give 132; the clear area takes the remaining 535.
  EXPECT_EQ(QRect(menu->tableView()->pos(), menu->tableView()->size()), QRect(0, 0, 375, 132));
  EXPECT_EQ(menu->clearView()->geometry(), QRect(0, 132, 375, 667 - 132));
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    ui::TableViewCell *cell = menu->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->height(), 44);
    EXPECT_EQ(cell->textLabel()->font().pixelSize(), 14);
    auto *check = cell->contentView()->findChild<ui::ImageView *>(QStringLiteral("gou"));
    ASSERT_NE(check, nullptr);
    const bool marked = row == 1;
    const QColor drawn = titleColour(cell);
    EXPECT_TRUE(marked ? isMarkedGreen(drawn) : isGrey(drawn)) << drawn.name().toStdString();
    EXPECT_EQ(check->isVisible(), marked);
    // The check is vertically centred in its row: 18 above, 8 high, 18 below, making 44.
    if (marked) EXPECT_EQ(check->geometry(), QRect(375 - 46, 18, 12, 8));
  }
  Screenshots::keep(window->grab().toImage(), QStringLiteral("posts-order-menu.png"));
}

TEST_F(RkSelectMenuViewTest, AChoiceIsReportedAndChangesNothing) {
  RkSelectMenuView *menu = makeMenu({QStringLiteral("时间排序"), QStringLiteral("热度排序")}, QStringLiteral("时间排序"));
  EXPECT_EQ(menu->tableView()->height(), 88);
  ui::TableViewCell *second = menu->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(1, 0));
  clickOn(second);
  ASSERT_EQ(delegate.chosen.size(), 1);
  EXPECT_EQ(delegate.chosen.first(), qMakePair(1, QStringLiteral("热度排序")));
  EXPECT_EQ(delegate.cancels, 0);
  // The menu keeps the choice it was built with even after another is reported, so the green mark
  // stays on row 0.
  EXPECT_EQ(menu->keyWord(), QStringLiteral("时间排序"));
  EXPECT_TRUE(isMarkedGreen(titleColour(menu->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)))));
  EXPECT_TRUE(menu->isVisible()) << "the owner removes it";
}

TEST_F(RkSelectMenuViewTest, ATapBelowTheListCancelsAndADelegateWithoutTheMessagesGetsNothing) {
  RkSelectMenuView *menu = makeMenu({QStringLiteral("时间排序"), QStringLiteral("热度排序")}, QStringLiteral("热度排序"));
  // Two rows end at 88, so 89 probes just below the list. Three taps can give three cancels
  // because the menu stays up after each.
  for (const int y : {89, 300, 660}) clickWindowAt(QPoint(100, y));
  EXPECT_EQ(delegate.cancels, 3);
  EXPECT_TRUE(delegate.chosen.isEmpty());

  RkSelectMenuViewDelegate silent;  // implements neither message
  menu->setDelegate(&silent);
  clickWindowAt(QPoint(100, 300));
  clickOn(menu->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)));
  EXPECT_EQ(delegate.cancels, 3);
  EXPECT_TRUE(menu->isVisible());
  // The menu outlives the local delegate, so the pointer is cleared before that goes out of scope.
  // The last tap then checks that a menu without a delegate copes with a cancel.
  menu->setDelegate(nullptr);
  clickWindowAt(QPoint(100, 300));
}

}  // namespace
