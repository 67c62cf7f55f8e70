#include "AllSupplyOrDemandCell.h"

#include <QPainter>
#include <QPainterPath>

#include "Screen.h"
#include "SupplyDemandPost.h"
#include "SupplyViewKit.h"
#include "UIButtonBackGroundImage.h"

namespace {
double cellScaled(double x) { return x * ui::Screen::width() / 320.0; }

QLabel *makeCellLabel(QWidget *parent, double fontSize, const QColor &colour) {
  auto *label = new SupplyElidedLabel(parent);
  QFont f = label->font();
  f.setPixelSize(qMax(1, int(fontSize)));
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, colour);
  label->setPalette(pal);
  label->setTextFormat(Qt::PlainText);
  return label;
}
}  // namespace

void SupplyAvatarButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath circle;
  circle.addEllipse(QRectF(rect()));
  p.setClipPath(circle);
  const QIcon i = icon();
  if (i.isNull()) p.fillPath(circle, QColor(222, 222, 222));
  else p.drawPixmap(rect(), i.pixmap(size()));
}

const QString AllSupplyOrDemandCell::kReuseIdentifier = QStringLiteral("supplyAndDemandCell");

double AllSupplyOrDemandCell::cellHeight() { return cellScaled(36) + 30; }

AllSupplyOrDemandCell::AllSupplyOrDemandCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent) {
  QWidget *c = contentView();
  icon_ = new SupplyAvatarButton(c);
  connect(icon_, &QAbstractButton::clicked, this, [this] {
    if (delegate_) delegate_->iconPressedWithRow(row_);
  });
  publisher_ = makeCellLabel(c, cellScaled(10), Qt::gray);
  publisher_->setAlignment(Qt::AlignCenter);
  title_ = makeCellLabel(c, cellScaled(14), Qt::black);
  type_ = makeCellLabel(c, cellScaled(10), Qt::black);
  time_ = makeCellLabel(c, cellScaled(10), Qt::gray);
  content_ = makeCellLabel(c, cellScaled(12), Qt::black);
  separator_ = new QWidget(c);
  separator_->setAutoFillBackground(true);
  QPalette pal = separator_->palette();
  pal.setColor(QPalette::Window, QColor(222, 222, 222));
  separator_->setPalette(pal);
  setSelectionStyle(SelectionStyle::None);
  layoutCellViews();
}

void AllSupplyOrDemandCell::setSupplyOrDemandDic(const QVariantMap &post) {
  supplyOrDemandDic_ = post;
  UIButtonBackGroundImage::setBackgroundImageWithCRUID(icon_, post.value(QStringLiteral("CRUID")),
                                                       UIButtonBackGroundImage::Normal);
  publisher_->setText(SupplyDemandPost::text(post, QStringLiteral("yl3")));
  title_->setText(SupplyDemandPost::text(post, QStringLiteral("Title")));
  type_->setText(SupplyDemandPost::isSupply(post) ? QStringLiteral("供应") : QStringLiteral("需求"));
  time_->setText(SupplyDemandPost::text(post, QStringLiteral("create_Time")));
  // One line: breaks in the text would push it out of the row.
  QString text = SupplyDemandPost::text(post, QStringLiteral("Content"));
  text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  content_->setText(text);
  layoutCellViews();
}

void AllSupplyOrDemandCell::layoutCellViews() {
  const double W = ui::Screen::width();
  const double s = cellScaled(24) + 15;
  const QRectF avatar(10, 5, s, s);
  const QRectF publisher(0, avatar.bottom() + 5, cellScaled(24) + 35, cellScaled(10));
  const QRectF title(avatar.right() + 10, 10, W - avatar.right() - 20, cellScaled(14));
  const QRectF badge(avatar.right() + 10, title.bottom() + 5, cellScaled(20), cellScaled(10));
  const QRectF time(badge.right() + 5, title.bottom() + 5, W - publisher.right() - 10, cellScaled(10));
  const QRectF content(avatar.right() + 10, time.bottom() + 5, W - avatar.right() - 20, cellScaled(12));
  icon_->setGeometry(avatar.toRect());
  publisher_->setGeometry(publisher.toRect());
  title_->setGeometry(title.toRect());
  type_->setGeometry(badge.toRect());
  time_->setGeometry(time.toRect());
  content_->setGeometry(content.toRect());
  separator_->setGeometry(QRectF(0, content.bottom() + 9, W, 1).toRect());
}
