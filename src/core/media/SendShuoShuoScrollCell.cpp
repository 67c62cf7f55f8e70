/*
 * Builds a table row with a strip of square pictures that is flicked sideways and ends in an add
 * button. The constructor makes a fixed set of picture buttons once; setImgsArr fills or hides
 * them, and placeSquares sets positions and sizes. Sizes follow the row's width, so each layout
 * pass places everything again. Taps leave through the delegate, pictures as an index counted from
 * 0.
 */
#include "SendShuoShuoScrollCell.h"

#include <QPainter>
#include <QScrollBar>
#include <QScroller>
#include <QUrl>

#include "ImageNamed.h"
#include "RemoteImage.h"
#include "Screen.h"

namespace {
QPushButton *squareButton(QWidget *parent) {
  auto *b = new QPushButton(parent);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton{border:none;padding:0;background:transparent;}"));
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// Drawn only when the "addimg" picture is missing from the resources, so the
// add button never shows as an empty square.
QImage drawnAddImage(int side) {
  QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(190, 190, 190), 1.5, Qt::DashLine));
  // Inset by one pixel so the 1.5 wide outline, which reaches 0.75 to each side of its path, is
  // not cut off at the edge.
  p.drawRect(QRectF(1, 1, side - 2, side - 2));
  p.setPen(QPen(QColor(160, 160, 160), 2.5, Qt::SolidLine, Qt::RoundCap));
  // The plus spans 30% to 70% of the side: for 60 pixels each stroke runs from 18 to 42 through
  // the middle at 30.
  p.drawLine(QPointF(side * 0.3, side / 2.0), QPointF(side * 0.7, side / 2.0));
  p.drawLine(QPointF(side / 2.0, side * 0.3), QPointF(side / 2.0, side * 0.7));
  return img;
}
}  // namespace

SendShuoShuoScrollCell::SendShuoShuoScrollCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent) {
  // These two come first: the scroll view creates content_, the parent of all the buttons, and
  // setImgsArr below ends in placeSquares, which uses the add button.
  scrollView();
  addImgButton();
  const int s = int(side());
  for (int i = 0; i < kPictureButtons; ++i) {
    QPushButton *b = squareButton(content_);
    // Squares start 10 in and stand 5 apart: with s = 60 they sit at x = 10, 75 and 140.
    b->setGeometry(10 + i * (s + 5), 10, s, s);
    b->setProperty("tag", kFirstTag + i);
    b->hide();
    connect(b, &QPushButton::clicked, this, [this, i] { pictureTapped(kFirstTag + i); });
    pictures_ << b;
  }
  setImgsArr({});
}

// The flick gesture registers a recognizer with the application; only an
// ungrab gives it back.
SendShuoShuoScrollCell::~SendShuoShuoScrollCell() {
  if (scrollView_) QScroller::ungrabGesture(scrollView_->viewport());
}

double SendShuoShuoScrollCell::cellHeight() { return cellHeight(ui::Screen::width()); }

// Takes the width as an argument and needs no cell, so a row height can be worked out before the
// row exists.
double SendShuoShuoScrollCell::squareSide(double tableWidth) { return 60.0 * ui::Screen::scaledFor(tableWidth); }

// Squares sized for the row's width once it has one; a row not placed yet
// takes the design width until it is.
double SendShuoShuoScrollCell::side() const { return squareSide(width() > 0 ? width() : ui::Screen::kDesignWidth); }

// The extra 20 is a margin of 10 above the squares and 10 below.
double SendShuoShuoScrollCell::cellHeight(double tableWidth) { return squareSide(tableWidth) + 20; }

void SendShuoShuoScrollCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  if (width() <= 0) return;
  // The side is cut to a whole number before 20 is added, just as for the content's height, so
  // both heights agree and nothing scrolls vertically.
  scrollView_->setGeometry(0, 0, width(), int(squareSide(width())) + 20);
  placeSquares();
}

void SendShuoShuoScrollCell::placeSquares() {
  // Squares sized for the row's width once it has one.
  const int s = int(side());
  for (int i = 0; i < pictures_.size(); ++i) {
    pictures_[i]->setGeometry(10 + i * (s + 5), 10, s, s);
    pictures_[i]->setIconSize(QSize(s, s));
  }
  const int n = int(imgsArr_.size());
  // The add button takes the place after the last picture: with three pictures and s = 60 it sits
  // at x = 10 + 3 * 65 = 205.
  addImgButton_->setGeometry(10 + n * (s + 5), 10, s, s);
  addImgButton_->setIconSize(QSize(s, s));
  // The add picture drawn again at a new size: an icon is never drawn larger than its picture.
  if (addImgButton_->property("backgroundImage").value<QImage>().size() != QSize(s, s)) {
    const QImage img = ui::Image::named(QStringLiteral("addimg"), QSize(s, s));
    setBackground(addImgButton_, img.isNull() ? drawnAddImage(s) : img);
  }
  // Room for the pictures, the add button and a right margin of 10: three pictures with s = 60
  // give 4 * 65 + 15 = 275, and the add button ends at 265.
  content_->resize((n + 1) * (s + 5) + 15, s + 20);
}

QScrollArea *SendShuoShuoScrollCell::scrollView() {
  if (scrollView_) return scrollView_;
  const int s = int(side());
  scrollView_ = new QScrollArea(contentView());
  scrollView_->setGeometry(0, 0, qMax(width(), int(ui::Screen::kDesignWidth)), s + 20);
  scrollView_->setFrameShape(QFrame::NoFrame);
  scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The content keeps its own width; fitted to the viewport it would have nothing to scroll.
  scrollView_->setWidgetResizable(false);
  content_ = new QWidget;
  content_->resize(s + 20, s + 20);
  // The scroll area takes ownership of content_, which is why it was created without a parent.
  scrollView_->setWidget(content_);
  QScroller::grabGesture(scrollView_->viewport(), QScroller::TouchGesture);
  return scrollView_;
}

QPushButton *SendShuoShuoScrollCell::addImgButton() {
  if (addImgButton_) return addImgButton_;
  // Makes sure content_ exists before it becomes the button's parent, so this getter can be called
  // first.
  scrollView();
  const int s = int(side());
  addImgButton_ = squareButton(content_);
  addImgButton_->setGeometry(10, 10, s, s);
  QImage img = ui::Image::named(QStringLiteral("addimg"), QSize(s, s));
  setBackground(addImgButton_, img.isNull() ? drawnAddImage(s) : img);
  connect(addImgButton_, &QPushButton::clicked, this, [this] {
    if (delegate_) delegate_->addImgButtonPressed();
  });
  return addImgButton_;
}

QPushButton *SendShuoShuoScrollCell::pictureButton(int i) const {
  return i >= 0 && i < pictures_.size() ? pictures_[i] : nullptr;
}

int SendShuoShuoScrollCell::contentWidth() const { return content_ ? content_->width() : 0; }

void SendShuoShuoScrollCell::setBackground(QPushButton *button, const QImage &image) {
  // Comes first so that a load still running for this button cannot replace the picture set here.
  RemoteImage::cancel(button);
  button->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
  button->setIconSize(button->size());
  // The image is kept beside the icon because placeSquares compares its size to decide whether the
  // add picture must be drawn again.
  button->setProperty("backgroundImage", image);
}

void SendShuoShuoScrollCell::setImgsArr(const QVariantList &list) {
  imgsArr_ = list;
  const int n = list.size();
  for (int i = 0; i < kPictureButtons; ++i) {
    QPushButton *b = pictures_[i];
    // Buttons are reused: going from four pictures to two hides positions 2 and 3 and stops their
    // loads.
    if (i >= n) {
      RemoteImage::cancel(b);
      b->hide();
      continue;
    }
    const QVariant &e = list[i];
    // The exact type decides, since canConvert alone would also accept a QPixmap.
    if (e.canConvert<QImage>() && e.typeId() == QMetaType::QImage) {
      setBackground(b, e.value<QImage>());
    } else {
      const QString url = e.typeId() == QMetaType::QUrl ? e.toUrl().toString() : e.toString();
      // Clears the picture of the button's earlier use, so the property does not go on naming it
      // while the new address loads.
      b->setProperty("backgroundImage", QVariant());
      RemoteImage::setButtonBackground(b, QUrl(url), QImage());
    }
    b->show();
  }
  // The count may have changed, which moves the add button and resizes the content.
  placeSquares();
}

void SendShuoShuoScrollCell::pictureTapped(int tag) {
  // Undoes the offset given in the constructor: tag kFirstTag + 2 reaches the delegate as 2.
  if (delegate_) delegate_->imgButtonPressedWithTag(tag - kFirstTag);
}
