/*
 * Lays out one list row from a post's map and draws its round avatar. setSupplyOrDemandDic() only
 * fills in the texts and the avatar picture, while layoutSubviews() derives fonts and frames from
 * the row's current width, each frame building on the edges of the one before. cellHeight() is the
 * sum of that chain, so a change to a gap or a font size there must be made in both places. Avatar
 * taps report whatever row number setRow() stored last.
 */
#include "AllSupplyOrDemandCell.h"

#include <QPainter>
#include <QPainterPath>

#include "ElidedLabel.h"
#include "Screen.h"
#include "SupplyDemandPost.h"
#include "SupplyViewKit.h"
#include "UIButtonBackGroundImage.h"

namespace {
QLabel *makeCellLabel(QWidget *parent, const QColor &colour) {
  auto *label = new ui::ElidedLabel(parent);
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
  // The clip is what rounds the picture; it must be set before the pixmap is drawn. Without an
  // icon the same circle is filled grey.
  p.setClipPath(circle);
  const QIcon i = icon();
  if (i.isNull()) p.fillPath(circle, QColor(222, 222, 222));
  else p.drawPixmap(rect(), i.pixmap(size()));
}

const QString AllSupplyOrDemandCell::kReuseIdentifier = QStringLiteral("supplyAndDemandCell");

// 66 at 320 points: the three text lines take 14 + 10 + 12, and the margins, gaps and separator
// take the other 30.
double AllSupplyOrDemandCell::cellHeight(double width) { return 36 * ui::Screen::scaledFor(width) + 30; }

AllSupplyOrDemandCell::AllSupplyOrDemandCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier, parent) {
  QWidget *c = contentView();
  icon_ = new SupplyAvatarButton(c);
  connect(icon_, &QAbstractButton::clicked, this, [this] {
    // row_ is read at the time of the tap, so a reused row needs setRow() for its new position.
    if (delegate_) delegate_->iconPressedWithRow(row_);
  });
  publisher_ = makeCellLabel(c, Qt::gray);
  publisher_->setAlignment(Qt::AlignCenter);
  title_ = makeCellLabel(c, Qt::black);
  type_ = makeCellLabel(c, Qt::black);
  time_ = makeCellLabel(c, Qt::gray);
  content_ = makeCellLabel(c, Qt::black);
  separator_ = new QWidget(c);
  separator_->setAutoFillBackground(true);
  QPalette pal = separator_->palette();
  pal.setColor(QPalette::Window, QColor(222, 222, 222));
  separator_->setPalette(pal);
  setSelectionStyle(SelectionStyle::None);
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
  // A "\r\n" pair becomes two spaces.
  text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  content_->setText(text);
}

void AllSupplyOrDemandCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // Sizes and fonts from the row's own width: a reused row takes the width
  // of the list it is in now.
  const double W = width();
  const double u = ui::Screen::scaledFor(W);
  auto setFontSize = [](QLabel *label, double size) {
    QFont f = label->font();
    // Qt accepts only pixel sizes above zero, so a very narrow row still gets 1.
    f.setPixelSize(qMax(1, int(size)));
    label->setFont(f);
  };
  setFontSize(publisher_, 10 * u);
  setFontSize(title_, 14 * u);
  setFontSize(type_, 10 * u);
  setFontSize(time_, 10 * u);
  setFontSize(content_, 12 * u);
  const double s = 24 * u + 15;
  // QRectF edges are exactly x + width and y + height, unlike QRect's, so the sums below need no
  // correction. At 320 points s is 39 and the avatar ends at 49 across and 44 down.
  const QRectF avatar(10, 5, s, s);
  // 20 wider than the avatar and starting 10 to its left, so the centred name sits under the
  // avatar's middle.
  const QRectF publisher(0, avatar.bottom() + 5, 24 * u + 35, 10 * u);
  const QRectF title(avatar.right() + 10, 10, W - avatar.right() - 20, 14 * u);
  const QRectF badge(avatar.right() + 10, title.bottom() + 5, 20 * u, 10 * u);
  // Beside the badge the time ends where the title ends, inside the row.
  const QRectF time(badge.right() + 5, title.bottom() + 5, title.right() - badge.right() - 5, 10 * u);
  // At 320 points the title ends at 24, the badge and time run from 29 to 39, and this line from
  // 44 to 56.
  const QRectF content(avatar.right() + 10, time.bottom() + 5, W - avatar.right() - 20, 12 * u);
  icon_->setGeometry(avatar.toRect());
  publisher_->setGeometry(publisher.toRect());
  title_->setGeometry(title.toRect());
  type_->setGeometry(badge.toRect());
  time_->setGeometry(time.toRect());
  content_->setGeometry(content.toRect());
  // On the row's last line: rounding at some widths would put it just below.
  separator_->setGeometry(0, qMin(qRound(content.bottom() + 9), height() - 1), qRound(W), 1);
}
