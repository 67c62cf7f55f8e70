#pragma once
// What the member detail cells share: the 320-point scale of a row's own
// width, fonts in points, and a picture button that fills itself with its picture (the avatar and
// the post tiles), round when asked.
#include <QAbstractButton>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "ImageNamed.h"
#include "ImageView.h"
#include "Screen.h"

namespace PersonalCellKit {

// The scale of a row `width` points wide.
inline double k(double width) { return ui::Screen::scaledFor(width); }

// The width a row lays itself out at: the one its list gave it when it was
// last laid out; a row not laid out yet (made outside a list) takes the
// screen's until its list gives it one.
inline double rowWidth(double laidOutWidth) { return laidOutWidth > 0 ? laidOutWidth : ui::Screen::width(); }

inline QFont font(double points) {
  QFont f;
  f.setPixelSize(qMax(1, qRound(points)));
  return f;
}

// The name of the picture a badge shows ("" for none); tests read it.
inline constexpr const char *kImageNameProperty = "personalImageName";

inline void setNamedImage(ui::ImageView *view, const QString &name) {
  view->setProperty(kImageNameProperty, name);
  view->setImage(name.isEmpty() ? QImage() : ui::Image::named(name, view->size() * 2));
}

inline QString imageName(const QObject *view) { return view ? view->property(kImageNameProperty).toString() : QString(); }

class PictureButton : public QAbstractButton {
 public:
  explicit PictureButton(QWidget *parent = nullptr) : QAbstractButton(parent) {}
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // Corner radius of the clip; 0 draws the picture square.
  void setCornerRadius(double radius) {
    radius_ = radius;
    update();
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    const QIcon shown = icon();
    if (shown.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (radius_ > 0) {
      QPainterPath clip;
      clip.addRoundedRect(QRectF(rect()), radius_, radius_);
      p.setClipPath(clip);
    }
    const QSize s = size() * devicePixelRatioF();
    p.drawPixmap(rect(), shown.pixmap(s));
  }

 private:
  int tag_ = 0;
  double radius_ = 0;
};

// The own avatar: a round picture button with a faint grey ring.
class RingedPictureButton : public PictureButton {
 public:
  using PictureButton::PictureButton;

 protected:
  void paintEvent(QPaintEvent *e) override {
    PictureButton::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(128, 128, 128, 102), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
};

// A named picture of the app as a button's background.
inline void setBackgroundNamed(QAbstractButton *button, const QString &name) {
  button->setProperty(kImageNameProperty, name);
  button->setIcon(QIcon(QPixmap::fromImage(ui::Image::named(name, button->size() * 2))));
  button->setIconSize(button->size());
}

}  // namespace PersonalCellKit
