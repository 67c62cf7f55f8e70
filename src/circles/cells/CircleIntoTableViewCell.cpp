#include "CircleIntoTableViewCell.h"

#include <QLabel>

#include "CircleCellKit.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "SeenPostCache.h"
#include "UIImageViewHeadImage.h"
#include "Value.h"

namespace {
ui::ImageView *circlePostIcon(QWidget *parent, const QSize &size, const QString &image) {
  auto *icon = new ui::ImageView(parent);
  icon->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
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
  header_->setGeometry(5, 5, 50, 50);
  header_->setCornerRadius(25);
  header_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  header_->setImage(ui::Image::named(QStringLiteral("moren")));
  redPoint_->setGeometry(15 - 3, 5 - 3, 6, 6);
  redPoint_->setStyleSheet(QStringLiteral("background:red;border-radius:3px;"));
  redPoint_->raise();
  name_->setGeometry(5, 60, 50, 10);
  name_->setAlignment(Qt::AlignCenter);
  commentIcon_ = circlePostIcon(contentView(), QSize(19, 16), QStringLiteral("pinglun"));
  likeIcon_ = circlePostIcon(contentView(), QSize(19, 16), QStringLiteral("dian"));
}

// The texts and the counts at the right follow the row's own width.
void CircleIntoTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const int W = width();
  title_->setGeometry(70, 5, W - 140, 20);
  time_->setGeometry(70, 35, W - 140, 20);
  detailLabel__->setGeometry(70, 55, W - 140, 20);
  commentIcon_->setGeometry(W - 55, 16, 19, 16);
  // The counts end at the row's edge.
  PLNum_->setGeometry(W - 28, 16, 28, 16);
  likeIcon_->setGeometry(W - 55, 48, 19, 16);
  DZNum_->setGeometry(W - 28, 48, 28, 16);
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
  redPoint_->setVisible(SeenPostCache::hasNews(post));
  detailLabel__->setText(Value::text(post.value(QStringLiteral("Content"))));
}
