/*
 * Paints a button from images, titles and backgrounds kept per state, and turns mouse events into
 * touch signals. The setters fill arrays indexed by state and ask for a repaint; when painting,
 * indexFor() chooses a slot in each array from isDown() and selected_. The mouse handlers also
 * call the base class, which keeps isDown() and clicked() working, while tracking_ and inside_
 * carry the touch from a left press to its release.
 */
#include "Button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "NinePatch.h"

namespace ui {

Button::Button(QWidget *parent) : QAbstractButton(parent) { setFocusPolicy(Qt::NoFocus); }

Button::Button(const QRect &frame, QWidget *parent) : Button(parent) { setGeometry(frame); }

void Button::setSelected(bool selected) {
  selected_ = selected;
  update();
}

void Button::setImage(const QImage &image, State state) {
  images_[stateIndex(state)] = image;
  update();
}

void Button::setTitle(const QString &title, State state) {
  titles_[stateIndex(state)] = title;
  if (state == State::Normal) setText(title);
  update();
}

void Button::setBackgroundImage(const QImage &image, State state, int leftCap, int topCap) {
  backgrounds_[stateIndex(state)] = image;
  capLeft_[stateIndex(state)] = leftCap;
  capTop_[stateIndex(state)] = topCap;
  update();
}

Button::State Button::currentState() const {
  if (isDown()) return State::Highlighted;
  return selected_ ? State::Selected : State::Normal;
}

// A state without its own value shows the normal one; pressed while
// selected shows the selected one unless a highlighted one is set.
template <class T>
int Button::indexFor(const T (&values)[3], bool (*empty)(const T &)) const {
  // Each array falls back on its own: pressed while selected, a button with a selected image but
  // only a normal title shows the selected image with the normal title. The normal slot may itself
  // be empty, so paintEvent() checks before drawing.
  const int high = stateIndex(State::Highlighted), sel = stateIndex(State::Selected);
  const State s = currentState();
  if (s == State::Highlighted) {
    if (!empty(values[high])) return high;
    if (selected_ && !empty(values[sel])) return sel;
  } else if (s == State::Selected && !empty(values[sel])) {
    return sel;
  }
  return stateIndex(State::Normal);
}

namespace {
bool buttonImageEmpty(const QImage &i) { return i.isNull(); }
bool buttonTitleEmpty(const QString &t) { return t.isEmpty(); }
}  // namespace

QImage Button::currentImage() const { return images_[indexFor<QImage>(images_, &buttonImageEmpty)]; }

QString Button::currentTitle() const { return titles_[indexFor<QString>(titles_, &buttonTitleEmpty)]; }

QImage Button::currentBackgroundImage() const {
  return backgrounds_[indexFor<QImage>(backgrounds_, &buttonImageEmpty)];
}

void Button::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (cornerRadius_ > 0) {
    QPainterPath clip;
    // The clip stays on for the whole paint, so the image and title are cut at the corners too.
    clip.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    p.setClipPath(clip);
  }
  if (backgroundColor_.alpha() > 0) p.fillRect(rect(), backgroundColor_);
  // The index is kept because the caps must come from the same slot as the background.
  const int back = indexFor<QImage>(backgrounds_, &buttonImageEmpty);
  if (!backgrounds_[back].isNull()) NinePatch::draw(p, rect(), backgrounds_[back], capLeft_[back], capTop_[back]);
  const QImage image = currentImage();
  if (!image.isNull()) {
    QSizeF size = image.deviceIndependentSize();
    // Shrinks a large image but never enlarges a small one: in a 50x50 button a 100x50 image
    // becomes 50x25, and a 20x10 one keeps its size.
    size.scale(size.boundedTo(QSizeF(rect().size())), Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    target.moveCenter(QRectF(rect()).center());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
  }
  const QString title = currentTitle();
  if (!title.isEmpty()) {
    p.setPen(titleColor_);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, title);
  }
}

void Button::mousePressEvent(QMouseEvent *event) {
  QAbstractButton::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  tracking_ = true;
  inside_ = true;
  emit touchDown();
}

void Button::mouseMoveEvent(QMouseEvent *event) {
  QAbstractButton::mouseMoveEvent(event);
  if (!tracking_) return;
  const bool inside = rect().contains(event->position().toPoint());
  // Only crossing the edge emits a signal; further moves on the same side do not.
  if (inside == inside_) return;
  inside_ = inside;
  if (inside)
    emit touchDragEnter();
  else
    emit touchDragExit();
}

void Button::mouseReleaseEvent(QMouseEvent *event) {
  const bool wasTracking = tracking_ && event->button() == Qt::LeftButton;
  const bool inside = rect().contains(event->position().toPoint());
  // Cleared before the signals go out, so a slot finds the touch already over.
  if (wasTracking) tracking_ = false;
  // QAbstractButton sends clicked() for a release inside; touchUpInside goes
  // out first so a slot bound to either sees the same order.
  if (wasTracking) {
    if (inside)
      emit touchUpInside();
    else
      emit touchUpOutside();
  }
  QAbstractButton::mouseReleaseEvent(event);
}

}  // namespace ui
