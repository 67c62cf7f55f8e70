#include "PopupWindow.h"

#include <QHideEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>

#include "Application.h"

namespace ui {

PopupWindow::PopupWindow(const QRect &frame, QWidget *parent) : Window(parent), frame_(frame) {
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  setGeometry(frame);
  hide();
}

PopupWindow::~PopupWindow() { giveKeyBack(); }

void PopupWindow::giveKeyBack() {
  if (!isKeyWindow()) return;
  // A popup inside the app window dies with it; the dying window takes no key,
  // nor does one hidden since.
  Window *next = nullptr;
  if (QObject *previous = previousKey_.data(); Window::isLive(previous) && static_cast<Window *>(previous)->isVisible())
    next = static_cast<Window *>(previous);
  else if (Window *app = Application::shared().appWindow(); Window::isLive(app) && app != this)
    next = app;
  else if (!isWindow())
    next = qobject_cast<Window *>(window());
  if (Window::isLive(next)) next->makeKeyWindow();
}

void PopupWindow::setBackgroundPattern(const QImage &pattern) {
  pattern_ = pattern;
  update();
}

void PopupWindow::showPopup() {
  Window *key = Window::keyWindow();
  if (key != this) previousKey_ = key;
  Window *host = Application::shared().appWindow();
  if (host == this) {
    QObject *previous = previousKey_.data();
    host = Window::isLive(previous) ? static_cast<Window *>(previous) : nullptr;
  }
  if (host && host != this && parentWidget() != host) {
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    setParent(host);
    setGeometry(frame_);
    host->installEventFilter(this);
  }
  makeKeyWindow();
  show();
  raise();
  // An alert up stays above a popup shown after it, and takes its taps.
  if (auto *holder = qobject_cast<Window *>(parentWidget())) holder->raiseAlerts();
}

// A popup over the whole app window keeps covering it when the member
// resizes the window.
bool PopupWindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    const auto *resize = static_cast<QResizeEvent *>(event);
    if (frame_ == QRect(QPoint(0, 0), resize->oldSize())) {
      frame_ = QRect(QPoint(0, 0), resize->size());
      setGeometry(frame_);
    }
  }
  return Window::eventFilter(watched, event);
}

void PopupWindow::closePopup() {
  hide();
  giveKeyBack();
}

void PopupWindow::hideEvent(QHideEvent *event) {
  Window::hideEvent(event);
  // The app window minimised hides it with the rest, and it shows again.
  if (!event->spontaneous()) giveKeyBack();
}

void PopupWindow::paintEvent(QPaintEvent *) {
  if (pattern_.isNull()) return;
  QPainter painter(this);
  painter.drawTiledPixmap(rect(), QPixmap::fromImage(pattern_));
}

void PopupWindow::mousePressEvent(QMouseEvent *event) { event->accept(); }
void PopupWindow::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }

}  // namespace ui
