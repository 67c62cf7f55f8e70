/*
 * Shows a post in two passes that don't call each other: setData puts the post's values into the
 * labels, the avatar and the red point, and layoutSubviews derives the frames and fonts from the
 * row's width. A reused row can thus take a new post without being laid out again, and a resize
 * needs no post. cellHeight uses the same pointsFor factor as the layout, so the row and its
 * contents grow together.
 */
#include "CircleIntoTableViewCell.h"

#include <QLabel>

#include "CircleCellKit.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "Screen.h"
#include "SeenPostCache.h"
#include "UIImageViewHeadImage.h"
#include "Value.h"

namespace {
ui::ImageView *circlePostIcon(QWidget *parent, const QSize &size, const QString &image) {
  auto *icon = new ui::ImageView(parent);
  icon->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  // The size passed is twice the icon's own, 38 x 32 for one of 19 x 16.
  icon->setImage(ui::Image::named(image, size * 2));
  return icon;
}
}  // namespace

CircleIntoTableViewCell::CircleIntoTableViewCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      header_(new CircleCellKit::RingedAvatar(contentView())),
      redPoint_(new QWidget(contentView())),
      name_(CircleCellKit::label(contentView(), 13, CircleCellKit::lightGrey())),
      title_(CircleCellKit::label(contentView(), 17)),
      time_(CircleCellKit::label(contentView(), 14, CircleCellKit::lightGrey())),
      detailLabel__(CircleCellKit::label(contentView(), 14, QColor(128, 128, 128))),
      PLNum_(CircleCellKit::label(contentView(), 12, CircleCellKit::lightGrey())),
      DZNum_(CircleCellKit::label(contentView(), 12, CircleCellKit::lightGrey())) {
  setSelectionStyle(SelectionStyle::None);
  header_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  header_->setImage(ui::Image::named(QStringLiteral("moren")));
  // The point overlaps the avatar's upper edge, so it has to stack above it.
  redPoint_->raise();
  name_->setAlignment(Qt::AlignCenter);
  commentIcon_ = circlePostIcon(contentView(), QSize(19, 16), QStringLiteral("pinglun"));
  likeIcon_ = circlePostIcon(contentView(), QSize(19, 16), QStringLiteral("dian"));
  layoutSubviews();
}

// The lowest text starts at 55 and is 20 high, which leaves 5 of the 80 below it.
double CircleIntoTableViewCell::cellHeight(double width) { return 80 * ui::Screen::pointsFor(width); }

// In points at the phone sizes, grown as a whole above them; the texts and
// the counts keep to the row's own right edge. Each text's frame holds its
// font's line, and a long name or text ends in "…".
void CircleIntoTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double W = width(), g = ui::Screen::pointsFor(W);
  const auto frame = [g](double x, double y, double w, double h) { return QRectF(x * g, y * g, w * g, h * g).toRect(); };
  const auto text = [g](QLabel *label, double size, double x, double y, double w, double h) {
    // The font goes first because the frame's height is taken from label->font(); the other way
    // round, the line would be measured in the previous font.
    label->setFont(CircleCellKit::font(size * g));
    label->setGeometry(QRectF(x * g, y * g, w * g, ui::Screen::atLeastLine(h * g, label->font())).toRect());
  };
  header_->setGeometry(frame(5, 5, 50, 50));
  header_->setCornerRadius(25 * g);
  redPoint_->setGeometry(frame(15 - 3, 5 - 3, 6, 6));
  // A radius of half the width turns the square into a disc: 3px for a point 6 wide.
  redPoint_->setStyleSheet(QStringLiteral("background:red;border-radius:%1px;").arg(redPoint_->width() / 2));
  // W / g brings the width back to design points, since the text helper multiplies by g again.
  // With W = 320 and g = 1 the texts get 180 and run from 70 to 250, 15 short of the icons at 265.
  const double textWidth = W / g - 140;
  text(name_, 13, 5, 60, 50, 10);
  text(title_, 17, 70, 5, textWidth, 20);
  text(time_, 14, 70, 35, textWidth, 20);
  text(detailLabel__, 14, 70, 55, textWidth, 20);
  commentIcon_->setGeometry(frame(W / g - 55, 16, 19, 16));
  likeIcon_->setGeometry(frame(W / g - 55, 48, 19, 16));
  // The counts end at the row's edge.
  text(PLNum_, 12, W / g - 28, 16, 28, 16);
  text(DZNum_, 12, W / g - 28, 48, 28, 16);
}

CircleIntoTableViewCell *CircleIntoTableViewCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  return new CircleIntoTableViewCell(style, reuseIdentifier);
}

void CircleIntoTableViewCell::setData(const QVariantMap &post) {
  data_ = post;
  const QVariant title = post.value(QStringLiteral("Title"));
  title_->setText(Value::isNull(title) || Value::isMissing(title) ? QStringLiteral("无标题") : Value::str(title));
  UIImageViewHeadImage::imageWithUsername(header_, Value::text(post.value(QStringLiteral("fbz_ID"))),
                                          ui::Image::named(QStringLiteral("moren")));
  DZNum_->setText(Value::text(post.value(QStringLiteral("zan"))));
  PLNum_->setText(Value::text(post.value(QStringLiteral("pl"))));
  name_->setText(Value::text(post.value(QStringLiteral("fbz_Name"))));
  time_->setText(Value::text(post.value(QStringLiteral("createTime"))));
  // The news state is asked for only here, so a point on show stays as it is until setData runs
  // again.
  redPoint_->setVisible(SeenPostCache::hasNews(post));
  detailLabel__->setText(Value::text(post.value(QStringLiteral("Content"))));
}
