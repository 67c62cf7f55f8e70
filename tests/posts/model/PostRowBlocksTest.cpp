// The blocks of a status-post row placed as the feed cell places them, from
// the model's heights: the post text folded and unfolded, the like line and
// the comment lines on their grey background. Each block's text stays inside
// the height the model gave it, and the links and names show in link blue.
#include <gtest/gtest.h>

#include <QLabel>

#include "FitScreen.h"
#include "Screenshots.h"
#include "WFTextView.h"
#include "WindowFixture.h"
#include "YMTextData.h"

namespace {

// Fills a YMTextData with heights and a fold state, builds a row's widgets from it and checks both
// the widgets and a grab of them. layOut places the post text, fold label, like line and comments
// from top to bottom, and adds every text view to views and the comments to comments as well. The
// post goes in first, so views.first() is the post text. The panel owns the widgets, so both lists
// hold good only while it lives.
class PostRowBlocksTest : public WindowFixture {
 protected:
  // The row's text blocks for one model, in a white panel; returns the
  // panel's height.
  int layOut(QWidget *panel, YMTextData &data) {
    const double w = ui::Screen::width(), g = YMTextData::marginUnit(w);
    const double t = data.foldOrNot ? data.shuoshuoHeight : data.unFoldShuoHeight;
    const double f = data.islessLimit ? 0 : 30;
    // The text starts at 65, and a fold label needs 30 more. For a folded text of 92 the label
    // runs from 167 to 187 and the like line starts at 92 + 30 + 90 = 212; without the label it
    // would start at 182.
    const double y = t + f + 90;  // no pictures
    auto *post = addText(panel, QRectF(g, 65, YMTextData::shuoshuoWidth(w), t), data.showShuoShuo,
                         data.completionShuoshuo, data.attributedDataShuoshuo, data.foldOrNot, -1);
    post->setCanClickAll(true);
    auto *fold = new QLabel(data.foldOrNot ? QStringLiteral("展开") : QStringLiteral("收起"), panel);
    fold->setGeometry(int(g), int(t + 75), 50, 20);
    fold->setStyleSheet(QStringLiteral("color: gray;"));
    fold->setVisible(!data.islessLimit);
    const double l = data.favourHeight;
    double sum = 0;
    // Each comment takes its height plus a gap of 5, the same step by which the loop below moves
    // top; the two must change together.
    for (int i = 0; i < data.completionReplySource.size(); ++i) sum += heightAt(data, i) + 5;
    auto *grey = new QWidget(panel);
    grey->setGeometry(QRectF(g, y - 2, w - g - FitScreen::floatFromIphone5Float(20), l + sum - 3).toRect());
    grey->setStyleSheet(QStringLiteral("background: rgb(242,242,242);"));
    grey->lower();
    addText(panel, QRectF(g + 20, y, YMTextData::favourWidth(w), l), data.showFavour, data.completionFavour,
            data.attributedDataFavour, false, -1)
        ->setCanClickAll(false);
    // Without likes l is 0 and the first comment starts at y itself; a like line of 23 puts it at
    // y + 26.
    double top = y + l + (l > 0 ? 3 : 0);
    for (int i = 0; i < data.completionReplySource.size(); ++i) {
      const double h = heightAt(data, i);
      comments << addText(panel, QRectF(g + 2, top, YMTextData::replyWidth(w), h), data.completionReplySource[i],
                          data.completionReplySource[i], data.attributedDataReply[i], false, i);
      top += h + 5;
    }
    return int(top + 20);
  }
  // Measures with the same text, width and unfolded state that layOut gives the comment's view, so
  // the view's own line count can be held against the result.
  static double heightAt(YMTextData &data, int i) {
    return WFTextLayout::measureHeight(data.completionReplySource[i], data.completionReplySource[i], {},
                                       YMTextData::replyWidth(ui::Screen::width()), false);
  }
  WFTextView *addText(QWidget *panel, const QRectF &frame, const QString &oldText, const QString &newText,
                      const TextLinkEntries &entries, bool fold, int replyIndex) {
    auto *view = new WFTextView(frame.toRect(), panel);
    view->setAttributedData(entries);
    view->setIsFold(fold);
    view->setIsDraw(true);
    view->setReplyIndex(replyIndex);
    view->setOldString(oldText, newText);
    views << view;
    return view;
  }
  // White and the grey of 242 fail on red and black fails on blue, so neither background nor plain
  // text counts. The rectangle is in the image's own coordinates, with no negative left or top.
  static int blueInside(const QImage &img, const QRect &r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom() && y < img.height(); ++y)
      for (int x = r.left(); x <= r.right() && x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        n += c.blue() > 180 && c.red() < 150;
      }
    return n;
  }
  QList<WFTextView *> views, comments;
};

TEST_F(PostRowBlocksTest, FoldedAndUnfoldedRowsKeepEveryTextInsideItsBlock) {
  auto body = std::make_shared<WFMessageBody>();
  body->posterContent = QStringLiteral(
      "周末在城东开了家小店[em:12:]，欢迎朋友们来坐坐！详情看 http://www.example.com/shop?id=42 "
      "或者 www.xinyong.cn/about ，订位请打13812345678，也可以发短信给(86)15012345678。"
      "店里有咖啡、茶和自己烤的点心，周一到周五早上九点开门，晚上十点关门，周末全天营业，欢迎带朋友一起来。");
  body->posterFavour = {QStringLiteral("王小明"), QStringLiteral("李华"), QStringLiteral("陈静"), QStringLiteral("赵磊")};
  body->posterReplies = {
      WFReplyBody{"李华", "2", "", "", "恭喜开业！改天一定去[em:3:]", "c1"},
      WFReplyBody{"王小明", "1", "李华", "2", "一起去吧，我知道路，地址在 www.example.com/map 上有", "c2"},
      WFReplyBody{"陈静", "3", "", "", "有没有无糖的点心？我妈妈想吃，电话是13912345678吗", "c3"}};
  for (const bool folded : {true, false}) {
    SCOPED_TRACE(folded);
    // The views of the pass before went with their panel, so the old pointers are dropped before
    // layOut adds new ones.
    views.clear();
    comments.clear();
    YMTextData data;
    data.setMessageBody(std::make_shared<WFMessageBody>(*body));
    data.shuoshuoHeight = data.calculateShuoshuoHeightWithWidth(0, false);
    data.unFoldShuoHeight = data.calculateShuoshuoHeightWithWidth(0, true);
    data.replyHeight = data.calculateReplyHeightWithWidth(0);
    data.favourHeight = data.calculateFavourHeightWithWidth(0);
    data.foldOrNot = folded;
    ASSERT_FALSE(data.islessLimit) << "a post of more than four lines";

    auto panel = std::make_unique<QWidget>(root->view());
    panel->setAutoFillBackground(true);
    panel->setStyleSheet(QStringLiteral("background: white;"));
    const int height = layOut(panel.get(), data);
    panel->setGeometry(0, 0, int(ui::Screen::width()), height);
    panel->show();
    // Every block shows all its lines in the height it was given.
    for (WFTextView *v : views) {
      // getTextLines also counts the lines folded away, so the folded post is held to four lines
      // of 23, which is 92, instead of to its full count.
      if (v == views.first() && folded) {
        EXPECT_EQ(v->height(), 92);
        continue;
      }
      EXPECT_EQ(v->getTextLines() * 23, v->height()) << v->newString().toStdString();
    }
    // Links, numbers and names in blue: in the post text and in each comment.
    const QImage shot = panel->grab().toImage();
    // The grab is of the panel, so a block's geometry within the panel is also its place in the
    // image.
    EXPECT_GT(blueInside(shot, views.first()->geometry()), 50);
    for (WFTextView *c : comments) EXPECT_GT(blueInside(shot, c->geometry()), 20);
    Screenshots::keep(shot, folded ? QStringLiteral("posts-row-folded.png") : QStringLiteral("posts-row-unfolded.png"));
  }
}

}  // namespace
