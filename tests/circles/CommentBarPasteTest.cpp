// A long paste into the circle post's comment bar, as the page opener opens
// the post: the bar stops at a few lines and scrolls, the comment's limit
// holds and is said, the post stays in sight above the bar, and after the
// text is cleared the bar and the page come back to their resting layout.
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "CircleShuoShuoDetailAndPLViewController.h"
#include "CircleShuoShuoFooterView.h"
#include "CirclesFixture.h"
#include "ListInSight.h"
#include "PageOpener.h"
#include "Screenshots.h"

namespace {

using circlestest::envelope;

const QString kPastePostPath = QStringLiteral("/API/GetSincerityRingByID");

QJsonObject pastePost() {
  QJsonArray floors;
  for (int i = 0; i < 6; ++i)
    floors.append(QJsonObject{{"ID", 900 + i}, {"DiscussCRUID", "100275"}, {"DiscussCRUName", "陈静"},
                              {"discussContent", QStringLiteral("第%1楼的评论").arg(i + 1)},
                              {"createTime", "2026-11-02 09:30:00"}, {"zipl", QJsonArray{}}});
  return {{"ID", 3023},        {"Title", "创业经验分享"}, {"Content", "做了三年小生意，说说踩过的坑。"},
          {"fbz_ID", "100264"}, {"fbz_Name", "刘洋"},      {"createTime", "2026-11-27 10:07:00"},
          {"Imgs", ""},         {"Addresss", "北京市"},    {"Count", 12},
          {"yl3", "诚信圈"},    {"IsCurrentZan", false},   {"pl", 6},
          {"zan", 3},           {"discuss", floors}};
}

class CommentBarPasteTest : public CirclesFixture {
 protected:
  void SetUp() override {
    CirclesFixture::SetUp();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void TearDown() override {
    if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
    CirclesFixture::TearDown();
  }
};

TEST_F(CommentBarPasteTest, ALongPasteKeepsThePostInSightAndClearingLaysThePageOutAgain) {
  host.on(kPastePostPath, {.body = envelope(1, pastePost())});
  auto *page = qobject_cast<CircleShuoShuoDetailAndPLViewController *>(
      pages::make(pages::CirclePost{QStringLiteral("301"), QStringLiteral("3023"), false}));
  ASSERT_NE(page, nullptr);
  open(page);
  ASSERT_TRUE(waitFor(kPastePostPath, 1));
  settle();
  CircleShuoShuoFooterView *bar = page->circleShuoShuoFooterView();
  ui::TableView *table = page->shuoShuoTable();
  const QRect resting = bar->geometry();
  const int pageHeight = page->view()->height();

  bar->PLTF()->setFocus(Qt::MouseFocusReason);
  QCoreApplication::processEvents();
  ASSERT_TRUE(bar->PLTF()->hasFocus());
  listinsight::commitText(bar->PLTF(), "开头");
  QApplication::clipboard()->setText(QString(5000, QChar(u'长')));
  bar->PLTF()->paste();
  QCoreApplication::processEvents();

  const QString text = bar->PLTF()->toPlainText();
  EXPECT_EQ(text.size(), 1500) << "the host takes 1,500 characters";
  EXPECT_TRUE(text.startsWith("开头")) << "what the member typed before stays";
  EXPECT_TRUE(hints().contains("评论不能超过1500字"));
  // A few lines at most; the text scrolls inside it.
  const int line = QFontMetrics(bar->PLTF()->font()).lineSpacing();
  EXPECT_LE(bar->height(), 4 * line + 40);
  EXPECT_GT(bar->height(), resting.height());
  EXPECT_EQ(bar->geometry().bottom(), resting.bottom()) << "the bar grows upwards from its place";
  EXPECT_TRUE(bar->sendBtn()->isVisible());
  EXPECT_TRUE(bar->rect().contains(bar->sendBtn()->geometry()));
  // The post stays in sight above the bar.
  EXPECT_GE(table->viewport()->height(), pageHeight / 2);
  EXPECT_LE(table->QWidget::geometry().bottom(), bar->geometry().top() - 1);
  EXPECT_EQ(listinsight::rowsPainted(table), "");
  Screenshots::keep(window->grab().toImage(), "circle-comment-bar-pasted.png");

  // Every change holds the limit: typing at the limit adds nothing.
  listinsight::commitText(bar->PLTF(), "再");
  EXPECT_EQ(bar->PLTF()->toPlainText().size(), 1500);

  // Cleared, the bar comes back to a line and the page to its layout.
  QTest::keyClick(bar->PLTF(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(bar->PLTF(), Qt::Key_Delete);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->PLTF()->toPlainText(), "");
  EXPECT_EQ(bar->geometry(), resting);
  EXPECT_EQ(table->QWidget::geometry().bottom(), bar->geometry().top() - 1) << "the list ends on the bar again";
  EXPECT_EQ(listinsight::scrollThrough(table), "");
  EXPECT_EQ(listinsight::endsAboveBars(table, {bar}), "");
  Screenshots::keep(window->grab().toImage(), "circle-comment-bar-cleared.png");
}

}  // namespace
