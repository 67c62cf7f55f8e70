// The dating pages reached from the member's own card follow the window: the
// follow overview ("我"), the own dating information and its two editors
// (基本资料 and 择偶意向); each opened the way the app opens it — the zone from
// the hub, "我" on the zone, then the card's items — at each size and
// resized between them.
#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>

#include "ExpectedGrowth.h"
#include "AtEachSize.h"
#include "CollectionView.h"
#include "CommitPickValueView.h"
#include "DatingShowDetailViewController.h"
#include "DatingZoneListCollectionViewCell.h"
#include "DatingZoneListViewController.h"
#include "MyDatingInformationViewController.h"
#include "OverPageFit.h"
#include "PageOpener.h"
#include "ScreeningView.h"
#include "SocialSweep.h"
#include "TextFit.h"

namespace {

class DatingPagesFitTest : public SocialSweep {
 protected:
  // The zone from the hub, its first page in.
  DatingZoneListViewController *openZone() {
    pages::push(hub(), pages::DatingZone{}, false);
    auto *zone = qobject_cast<DatingZoneListViewController *>(pushedOnHub());
    if (zone) EXPECT_EQ(settleRequests(), "") << "after opening the dating zone";
    return zone;
  }
  // The member's own card, from the zone's "我".
  DatingShowDetailViewController *ownCard() {
    DatingZoneListViewController *zone = openZone();
    if (!zone) return nullptr;
    zone->showMeDetail();
    auto *card = qobject_cast<DatingShowDetailViewController *>(pushedOnHub());
    EXPECT_EQ(settleRequests(), "") << "after opening my dating card";
    return card;
  }
  MyDatingInformationViewController *ownInformation() {
    DatingShowDetailViewController *card = ownCard();
    if (!card) return nullptr;
    card->editButtonPressed();
    return qobject_cast<MyDatingInformationViewController *>(pushedOnHub());
  }
  // The zone, from the hub, with its filter panel opened.
  DatingZoneListViewController *zoneFilter() {
    DatingZoneListViewController *zone = openZone();
    if (!zone) return nullptr;
    zone->screeningButtonCLicked();
    settle();
    return zone;
  }
  ScreeningView *filterPanel() {
    DatingZoneListViewController *zone = zoneFilter();
    return zone ? zone->screeningView() : nullptr;
  }
  // The filter panel opened at each size and resized to others, checked each time.
  template <typename Check>
  void filterOpenedAndResized(const Check &check) {
    ateachsize::openedAndResized(
        [this](QSize s) { resizeTo(s); }, [this] { return filterPanel(); }, [this] { closeAll(); }, check);
  }
  // An editor through the information page's card actions, its only opener
  // (the cards stay blank, so no member reaches it yet): 0 基本资料, 1 择偶意向.
  ui::ViewController *editor(int type) {
    MyDatingInformationViewController *info = ownInformation();
    if (!info) return nullptr;
    if (type == 0) info->datingDetailThirdTableViewCellEditAction();
    else info->datingDetailLastTableViewCellEditAction();
    ui::ViewController *page = pushedOnHub();
    return page == info ? nullptr : page;
  }
};

TEST_F(DatingPagesFitTest, FollowOverviewInformationAndEditors) {
  sweepAll("dating-own-card", [this] { return ownCard(); });
  sweepAll("dating-follow", [this]() -> ui::ViewController * {
    DatingShowDetailViewController *card = ownCard();
    if (!card) return nullptr;
    card->attentionItemPressed();
    ui::ViewController *page = pushedOnHub();
    return page == card ? nullptr : page;
  });
  sweepAll("dating-information", [this] { return ownInformation(); });
  sweepAll("dating-edit-basics", [this] { return editor(0); });
  sweepAll("dating-edit-wishes", [this] { return editor(1); });
}

// The zone grid's captions (hobbies, age, province) read whole: each frame
// holds a line of its font, and a word too long for its place ends in "…".
TEST_F(DatingPagesFitTest, TheGridsCaptionsAreNotCutInsideACharacter) {
  const auto check = [](DatingZoneListViewController *zone, const std::string &where) {
    SCOPED_TRACE(where);
    int captions = 0;
    for (auto *cell : zone->collectionView()->findChildren<DatingZoneListCollectionViewCell *>()) {
      if (!cell->isVisible()) continue;
      for (QLabel *caption : {cell->label1(), cell->label2(), cell->label3(), cell->ageLabel(), cell->addressLabel()}) {
        if (caption->text().isEmpty()) continue;
        ++captions;
        EXPECT_EQ(textfit::cutInsideACharacter(caption), "");
      }
    }
    EXPECT_GT(captions, 5);
  };
  ateachsize::openedAndResizedAt({kSmall, kLarge, kWide}, [this](QSize s) { resizeTo(s); },
                                 [this] { return openZone(); },
                                 [this] { closeAll(); }, check);
}

// The zone grid keeps its columns: a last row of fewer profiles stands under
// the first ones of the rows above, never spread across the width.
TEST_F(DatingPagesFitTest, TheGridsLastRowStaysOnItsColumns) {
  int shortRows = 0;
  const auto check = [&shortRows](DatingZoneListViewController *zone, const std::string &where) {
    SCOPED_TRACE(where);
    ui::CollectionView *grid = zone->collectionView();
    const int count = grid->numberOfItemsInSection(0);
    ASSERT_GT(count, 2);
    const auto frame = [grid](int i) { return grid->frameForItemAtIndexPath({0, i}); };
    int perRow = 1;
    while (perRow < count && frame(perRow).top() == frame(0).top()) ++perRow;
    ASSERT_GT(perRow, 1);
    if (count % perRow > 1) ++shortRows;
    for (int i = perRow; i < count; ++i) EXPECT_EQ(frame(i).left(), frame(i % perRow).left()) << "profile " << i;
  };
  ateachsize::openedAndResizedAt({kSmall, kLarge, kWide, kWideShort}, [this](QSize s) { resizeTo(s); },
                                 [this] { return openZone(); },
                                 [this] { closeAll(); }, check);
  EXPECT_GT(shortRows, 0) << "no size left a last row of two or more profiles short";
}

TEST_F(DatingPagesFitTest, TheZoneFilterPanel) {
  sweepAll("dating-zone-filter", [this] { return zoneFilter(); });
}

// At the phone sizes the panel is what its design draws: rows of 70 with
// their titles and fields in points (年龄's at (80, 20) and (160, 20), 60 × 30),
// 确定 250 × 40 scaled with the width and centred 230 below the panel's top.
// Above them the rows and the button grow by one growth, bounded by the
// window's height; the city wheel spans the panel's width.
TEST_F(DatingPagesFitTest, TheFilterPanelIsAsDesignedAtThePhoneSizesAndGrowsAsOne) {
  const auto check = [this](ScreeningView *panel, const std::string &where) {
    SCOPED_TRACE(where);
    ASSERT_TRUE(panel->isVisible());
    const double W = panel->width();
    EXPECT_EQ(W, delegate->window()->width());
    const double H = delegate->window()->height();
    const double g = expectedgrowth::points(W, H), k = expectedgrowth::scaled(W, H);
    const auto frame = [g](double x, double y, double w, double h) { return QRectF(x * g, y * g, w * g, h * g).toRect(); };
    int rows = 0;
    for (ui::TableViewCell *row : panel->tableView()->visibleCells()) {
      ++rows;
      EXPECT_NEAR(row->height(), 70 * g, 1.0);  // the list's rows start on whole pixels
    }
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(panel->age1()->geometry(), frame(80, 20, 60, 30));
    EXPECT_EQ(panel->age2()->geometry(), frame(160, 20, 60, 30));
    EXPECT_EQ(panel->height2()->geometry(), frame(210, 20, 80, 30));
    EXPECT_EQ(panel->city1()->geometry(), frame(80, 20, 100, 30));
    EXPECT_EQ(panel->age1()->font().pixelSize(), qRound(14 * g));
    EXPECT_EQ(panel->submitButton()->size(), QSizeF(250 * k, 40 * k).toSize());
    EXPECT_NEAR(panel->submitButton()->geometry().center().y(), 230 * g, 1.0);
    EXPECT_NEAR(panel->submitButton()->geometry().center().x(), W / 2, 1.0);
    EXPECT_EQ(panel->keyboardView()->width(), panel->width());
    EXPECT_EQ(panel->pickerView()->width(), panel->width());
  };
  filterOpenedAndResized(check);
}

// In a wide, short window the city wheel rises under the city row, not over
// it: the member sees the province he turns to beside the wheel.
TEST_F(DatingPagesFitTest, TheCityRowStaysAboveItsWheelInAWideWindow) {
  for (const QSize size : {QSize(1200, 900), QSize(1280, 720)}) {
    SCOPED_TRACE(sizeName(size));
    resizeTo(size);
    DatingZoneListViewController *zone = zoneFilter();
    ASSERT_NE(zone, nullptr);
    ScreeningView *panel = zone->screeningView();
    QTest::mouseClick(panel->city1(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(panel->city1()->hasFocus());
    QWidget *window = delegate->window();
    ASSERT_EQ(overpagefit::onBottomEdge(panel->keyboardView(), window), "");
    const int wheelTop = panel->keyboardView()->mapTo(window, QPoint(0, 0)).y();
    for (QLineEdit *field : {panel->city1(), panel->city2()}) {
      const QRect f(field->mapTo(window, QPoint(0, 0)), field->size());
      EXPECT_LT(f.bottom(), wheelTop) << "a city field " << overpagefit::rectName(f) << " under the wheel at " << wheelTop;
    }
    panel->okButtonPressed();
    settle();
    closeAll();
  }
}

// The filter's rows grow with the panel as its 确定 does: the button stays
// below every field, opened at a size or resized to it.
TEST_F(DatingPagesFitTest, TheFilterButtonStaysClearOfItsFields) {
  const auto check = [](ScreeningView *panel, const std::string &where) {
    SCOPED_TRACE(where);
    ASSERT_TRUE(panel->isVisible());
    const QRect button = panel->submitButton()->geometry();
    for (QLineEdit *field : {panel->age1(), panel->age2(), panel->height1(), panel->height2(), panel->city1(),
                             panel->city2()}) {
      const QRect f(field->mapTo(panel, QPoint(0, 0)), field->size());
      EXPECT_FALSE(button.intersects(f)) << "确定 " << overpagefit::rectName(button) << " covers a field at "
                                         << overpagefit::rectName(f);
      EXPECT_TRUE(panel->rect().contains(f)) << overpagefit::rectName(f);
    }
  };
  filterOpenedAndResized(check);
}

// The city wheel and its bar grow as one: 取消 and 确定 are boxes scaled
// with the width, their words in the platform's size at the phone sizes; the
// wheel 200 high with rows of 36, in points; above 375 all grow by one growth.
TEST_F(DatingPagesFitTest, TheCityWheelsBarAndRowsGrowTogether) {
  const auto check = [this](ScreeningView *panel, const std::string &where) {
    SCOPED_TRACE(where);
    ASSERT_TRUE(panel->pickerView()->isVisible());
    const double W = panel->width(), H = delegate->window()->height();
    const double g = expectedgrowth::points(W, H), k = expectedgrowth::scaled(W, H);
    const int words = QFontInfo(QApplication::font()).pixelSize();
    for (QPushButton *b : {panel->commitPickValueView()->cancelButton(), panel->commitPickValueView()->okButton()}) {
      SCOPED_TRACE(b->text().toStdString());
      EXPECT_EQ(b->size(), QSize(qRound(50 * k), qRound(30 * k)));
      EXPECT_EQ(b->font().pixelSize(), qRound(words * g));
    }
    EXPECT_EQ(panel->pickerView()->height(), qRound(200 * g));
    EXPECT_EQ(panel->pickerView()->rowHeight(), qRound(36 * g));
    EXPECT_EQ(overpagefit::onBottomEdge(panel->keyboardView(), delegate->window()), "");
  };
  ateachsize::openedAndResizedAt(
      {kSmall, kLarge, kWide}, [this](QSize s) { resizeTo(s); },
      [this]() -> ScreeningView * {
        ScreeningView *panel = filterPanel();
        if (!panel) return nullptr;
        QTest::mouseClick(panel->city1(), Qt::LeftButton);
        settle();
        return panel->city1()->hasFocus() ? panel : nullptr;
      },
      [this] { closeAll(); }, check);
}

// The city wheel stands in the keyboard's place while a city field is
// edited: on the window's bottom edge, whole, as the window is resized under
// it, and a province turned to there is the field's.
TEST_F(DatingPagesFitTest, TheCityWheelFollowsTheWindow) {
  resizeTo(kPhone);
  DatingZoneListViewController *zone = zoneFilter();
  ASSERT_NE(zone, nullptr);
  ScreeningView *panel = zone->screeningView();
  QTest::mouseClick(panel->city1(), Qt::LeftButton);
  settle();
  ASSERT_TRUE(panel->city1()->hasFocus());
  ASSERT_GT(panel->pickerView()->numberOfRowsInComponent(0), 3) << "the provinces have come";
  QWidget *window = delegate->window();
  for (const QSize stop : {kSmall, kLarge, kPhone}) {
    SCOPED_TRACE(sizeName(stop));
    resizeTo(stop);
    EXPECT_EQ(overpagefit::onBottomEdge(panel->keyboardView(), window), "");
    EXPECT_EQ(overpagefit::turnOneRowDown(panel->pickerView(), window), "");
    EXPECT_EQ(panel->city1()->text(),
              panel->pickerView()->titleForRow(panel->pickerView()->selectedRowInComponent(0), 0));
  }
  panel->okButtonPressed();
  settle();
  EXPECT_FALSE(panel->keyboardView()->isVisible());
  closeAll();
}

}  // namespace
