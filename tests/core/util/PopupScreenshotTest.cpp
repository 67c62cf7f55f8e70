// Renders each pop-up over a page the way the member sees it and checks
// that its parts are drawn. With UI_SCREENSHOT_DIR set, the pictures are
// kept there for review.
#include <QLabel>
#include <QPushButton>

#include "ActionWindow.h"
#include "AdsScrollView.h"
#include "BackGroundView.h"
#include "CustomPickView.h"
#include "PopupFixture.h"
#include "ReportFooterCell.h"
#include "RemoteImage.h"
#include "ReportRequest.h"
#include "Screenshots.h"
#include "RightNavWindow.h"
#include "SearchView.h"
#include "TestSupport.h"

// Each test puts one pop-up over a mock page, grabs the whole window and judges the pixels. SetUp
// lays out the page, the test adds its pop-up with any tap or clock step it needs, then shot()
// takes the picture and inWindow() gives the rectangle in which ink is counted. The counts are
// lower limits, so a part may change its look but may not be blank. Where a pop-up dims the page,
// one pixel of bare page is read as well and must be darker than white.
class PopupScreenshotTest : public PopupFixture {
 protected:
  void SetUp() override {
    // The window and its root view must exist before labels can be placed on them.
    PopupFixture::SetUp();
    auto *bar = new QLabel(QStringLiteral("\n  详情"), root->view());
    bar->setGeometry(0, 0, 320, 64);
    bar->setStyleSheet(QStringLiteral("background: rgb(30,133,180); color: white; font-size: 17px;"));
    bar->show();
    for (int i = 0; i < 6; ++i) {
      auto *line = new QLabel(QStringLiteral("页面内容第%1行").arg(i + 1), root->view());
      // The lines start at y = 90, 134 and so on to 310 and cover x from 20 to 299. The pixel
      // (300, 200) that the dimming checks read is therefore bare page, not text.
      line->setGeometry(20, 90 + i * 44, 280, 30);
      line->show();
    }
  }
  QImage shot(const char *name) {
    const QImage img = window->grab().toImage();
    Screenshots::keep(img, QString::fromLatin1(name));
    return img;
  }
  // The grabbed picture has the window's origin, so a nested widget's rectangle must be mapped to
  // the window before pixels are counted in it.
  QRect inWindow(QWidget *w) const { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); }
};

TEST_F(PopupScreenshotTest, ReportPickerOverTheDimmedPage) {
  // As a reporting page shows it: its dimming view, then the table slid up.
  auto *dim = new BackGroundView(root->view()->rect(), root->view());
  auto *table = new ReportTableView(QRect(), ui::TableView::Style::Plain, root->view());
  table->setTitleString(QStringLiteral("选择举报类型"));
  table->setBodyArray(ReportRequest::reasons());
  // At 320 points four reasons need 54 + 4 × 33 + 40 = 226, so the table starts at y = 568 - 226 -
  // 64 = 278, below the pixel read for the dimming.
  const int h = qRound(ReportTableView::naturalHeight(4, ui::Screen::width()));
  table->setGeometry(10, 568 - h - 64, 300, h);
  dim->show();
  // The order of the two raises sets the stacking: page, dimming view, table. The other way round
  // the table would be dimmed too.
  dim->raise();
  table->raise();
  table->show();
  table->reloadData();
  auto *t = static_cast<ui::TableView *>(table);
  clickWindowAt(t->viewport()->mapTo(window.get(), t->rectForRowAtIndexPath({1, 2}).center()));
  const QImage img = shot("report-picker.png");
  auto *footer = static_cast<ReportFooterCell *>(t->cellForRowAtIndexPath({2, 0}));
  // The inset leaves the button's edges out, so a border alone cannot make up the count; the
  // caption must be drawn.
  EXPECT_GT(Screenshots::inkInside(img, inWindow(footer->okButton()).adjusted(20, 8, -20, -8)), 20);
  // The page beneath is dimmed: its white is grey now.
  EXPECT_LT(qGray(img.pixel(300, 200)), 200);
}

TEST_F(PopupScreenshotTest, SingleChoiceWindowAtTheBottom) {
  ActionWindow aw(ui::Screen::bounds().toRect());
  aw.setTitleString(QStringLiteral("请选择举报类型"));
  // 100 lies outside the four reasons; the report table uses it for no choice.
  aw.setSelectedRow(100);
  aw.showWithData(ReportRequest::reasons());
  // The slide runs on the test clock, so the table is in its final place for the tap and the
  // checks only after this step.
  clock->advance(ActionWindow::kSlideSeconds);
  auto *t = static_cast<ui::TableView *>(aw.findChild<ReportTableView *>());
  clickWindowAt(t->viewport()->mapTo(window.get(), t->rectForRowAtIndexPath({1, 1}).center()));
  const QImage img = shot("action-window.png");
  // QRect::bottom() is top + height - 1, so a table flush with the end of the 568-point window
  // ends at 567.
  EXPECT_EQ(inWindow(t).bottom(), 567);
  EXPECT_GT(Screenshots::inkInside(img, inWindow(t).adjusted(4, 4, -4, -4)), 200);
  EXPECT_LT(qGray(img.pixel(300, 200)), 200);
}

TEST_F(PopupScreenshotTest, DropDownMenuUnderTheRightCorner) {
  RightNavWindow menu(ui::Screen::bounds().toRect(), {QStringLiteral("moren"), QStringLiteral("morenqun")},
                      {QStringLiteral("发布"), QStringLiteral("我的圈子")}, {});
  menu.show();
  const QImage img = shot("right-nav-menu.png");
  // Ink is counted in the menu's own table, not in the whole window, where the page's lines would
  // count too.
  EXPECT_GT(Screenshots::inkInside(img, inWindow(menu.rightNavigationTable()).adjusted(2, 2, -2, -2)), 50);
}

TEST_F(PopupScreenshotTest, SearchFieldWithItsPlaceholder) {
  auto *search = new SearchView(QRect(10, 27, 300, 30), QStringLiteral("搜索点什么吧"), root->view());
  search->show();
  const QImage img = shot("search-view.png");
  EXPECT_GT(Screenshots::inkInside(img, inWindow(search).adjusted(4, 4, -4, -4)), 50);
}

TEST_F(PopupScreenshotTest, ValuePickerWithBarAndWheel) {
  // The picker takes the lowest 266 points, from y = 302 down, and so covers the page's last line
  // at y = 310.
  auto *picker = new CustomPickView(QRect(0, 568 - 266, 320, 266), root->view());
  picker->setDataSourceArr({{QStringLiteral("北京"), QStringLiteral("上海"), QStringLiteral("广东"), QStringLiteral("浙江")},
                            {QStringLiteral("东城区"), QStringLiteral("西城区"), QStringLiteral("朝阳区")}});
  picker->pickerView()->selectRow(1, 0);
  picker->commitPickValueView()->setTitleLabelString(QStringLiteral("选择地区"));
  picker->show();
  const QImage img = shot("value-picker.png");
  EXPECT_GT(Screenshots::inkInside(img, inWindow(picker->pickerView()).adjusted(2, 2, -2, -2)), 200);
}

TEST_F(PopupScreenshotTest, AdvertisementPagerWithPlaceholders) {
  auto *pager = new AdsScrollView(QRect(0, 64, 320, 160), root->view());
  // These local addresses refuse the connection, so the test needs no network and the pager has
  // only placeholders to draw.
  pager->setAdsUrlArray({QStringLiteral("http://127.0.0.1:9/a.png"), QStringLiteral("http://127.0.0.1:9/b.png")});
  pager->show();
  clock->advance(AdsScrollView::kScrollSeconds);
  const QImage img = shot("ad-pager.png");
  EXPECT_GT(Screenshots::inkInside(img, inWindow(pager).adjusted(2, 2, -2, -2)), 200);
  // The refused downloads end on this test's clock.
  EXPECT_TRUE(TestSupport::waitUntil([] { return RemoteImage::pendingDownloads() == 0; }));
}
