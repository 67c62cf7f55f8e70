/*
 * Builds one white grid cell whose children are made once in the constructor and then refilled for
 * each profile it shows. setData() fills the labels and starts the avatar load, while
 * resizeEvent() places the children. Both scale the photo from the same 140-wide design, so the
 * cell must have its final width before setData() runs, or the photo is requested at another size
 * than the one shown. prepareForReuse() cancels the avatar load still tied to the image view.
 */
#include "DatingZoneListCollectionViewCell.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "Button.h"
#include "DatingReply.h"
#include "ElidedLabel.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "RemoteImage.h"
#include "Screen.h"
#include "Value.h"

const QString DatingZoneListCollectionViewCell::kIdentifier = QStringLiteral("DatingZoneListCollectionViewCell");

namespace {
QLabel *datingCellLabel(QWidget *parent, int pixelSize) {
  // A hobby or a province too long for its place ends in "…".
  auto *label = new ui::ElidedLabel(parent);
  // Hobbies and provinces come from profile data, so markup in them is shown as typed instead of
  // being rendered.
  label->setTextFormat(Qt::PlainText);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, Qt::gray);
  label->setPalette(pal);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}
}  // namespace

DatingZoneListCollectionViewCell::DatingZoneListCollectionViewCell(QWidget *parent)
    : ui::CollectionViewCell(kIdentifier, parent) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  QWidget *box = contentView();
  img_ = new ui::ImageView(box);
  img_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  img_->setImage(ui::Image::named(QStringLiteral("xiangce")));
  img_->setAttribute(Qt::WA_TransparentForMouseEvents);
  DZButton_ = new ui::Button(QRect(0, 0, 20, 20), box);
  DZButton_->setBackgroundImage(ui::Image::named(QStringLiteral("zan_")), ui::Button::State::Normal, 0, 0);
  DZButton_->setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.7 * 0.7));
  // The loop variable is a reference to the pointer, so each new label is stored in labels_
  // itself.
  for (QLabel *&label : labels_) label = datingCellLabel(box, 12);
  ageLabel_ = datingCellLabel(box, 12);
  addressLabel_ = datingCellLabel(box, 11);
  chatButton_ = new QPushButton(QStringLiteral("打招呼"), box);
  chatButton_->setStyleSheet(QStringLiteral("QPushButton { color: rgb(255,64,129); font-size: 13px; background: white;"
                                            " border: 1px solid rgb(255,64,129); border-radius: 5px; padding: 0; }"));
}

void DatingZoneListCollectionViewCell::resizeEvent(QResizeEvent *event) {
  ui::CollectionViewCell::resizeEvent(event);
  // The cell is designed 140 points wide; a caption's frame holds its line.
  const double s = width() / 140.0;
  const double w = width(), h = height();
  const QRectF photo(0, 0, 140 * s, 168 * s);
  img_->setGeometry(photo.toRect());
  // QRectF::right() is x plus width, so at a width of 140 the 20-wide button starts at 120 and
  // ends flush with the photo.
  DZButton_->move(QPointF(photo.right() - 20, 0).toPoint());
  const double labelsY = photo.bottom() + 5;
  const int xs[3] = {10, 50, 90};
  for (int i = 0; i < 3; ++i)
    labels_[i]->setGeometry(ui::Screen::captionFrame(QRectF(xs[i], labelsY, 30, 10), labels_[i], false).toRect());
  ageLabel_->setGeometry(ui::Screen::captionFrame(QRectF(10, h - 17, 30, 10), ageLabel_, false).toRect());
  addressLabel_->setGeometry(ui::Screen::captionFrame(QRectF(45, h - 17, 40, 10), addressLabel_, false).toRect());
  chatButton_->setGeometry(QRectF(w - 50, h - 23, 45, 20).toRect());
}

void DatingZoneListCollectionViewCell::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setPen(QPen(Qt::lightGray, 1));
  // Half a pixel in on each side centres the 1-wide pen on the outermost pixels; on the bare rect
  // half of the line would fall outside the cell.
  p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void DatingZoneListCollectionViewCell::prepareForReuse() {
  // A download for the profile shown before must not land on this one.
  RemoteImage::cancel(img_);
}

void DatingZoneListCollectionViewCell::setData(const QVariantMap &data) {
  data_ = data;
  const double s = width() / 140.0;  // as the photo is laid out
  RemoteImage::setImage(img_, QUrl(DatingProfile::avatarUrl(data)), ui::Image::named(QStringLiteral("xiangce")),
                        QSizeF(140 * s, 168 * s).toSize() * 2);
  const QVariant savour = data.value(QStringLiteral("Savour"));
  const QStringList hobbies =
      Value::isString(savour) ? savour.toString().split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
  // value(i) gives an empty string past the end of the list, so "a,,b" fills two labels and clears
  // the third, which may still hold a hobby from the cell's last use; a fourth hobby is dropped.
  for (int i = 0; i < 3; ++i) labels_[i]->setText(hobbies.value(i));
  const QString age = Value::text(data.value(QStringLiteral("Age")));
  ageLabel_->setText(age.isEmpty() ? QString() : age + QStringLiteral("岁"));
  addressLabel_->setText(Value::text(data.value(QStringLiteral("Province"))).split(QLatin1Char(' ')).value(0));
}
