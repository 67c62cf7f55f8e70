/*
 * Keeps one shared record of the busy HUD's text, colour, mask and visibility, and copies it into
 * a widget laid over the key window. Showing writes the record first and then attaches the widget,
 * so the queries answer from the record even with no window to draw on. Hiding stops the spinner
 * but keeps the widget for the next show.
 */
#include "StatusHud.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QtMath>

#include "Dispatch.h"
#include "Window.h"

namespace ui {
namespace {

// The widget of the shared HUD: covers the whole window; a box with a
// spinner and the text in the middle.
class StatusHudView : public QWidget {
 public:
  explicit StatusHudView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    // It covers the window at every size the window takes while it shows.
    parent->installEventFilter(this);
  }

  void setText(const QString &t) {
    text_ = t;
    update();
  }
  void setBoxColor(const QColor &c) {
    box_ = c;
    update();
  }
  void start() {
    // The step runs from 0 to 11 and wraps, so twelve ticks make one turn. A start while the timer
    // runs leaves it alone, which keeps the spinner from jumping when only the text changes.
    if (!spin_.isActive()) spin_.start(1.0 / 12, [this] {
        step_ = (step_ + 1) % 12;
        update();
      });
  }
  void stop() { spin_.stop(); }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
  }
  // Accepted events go no further up to the window, which is what makes the masked HUD swallow
  // presses.
  void mousePressEvent(QMouseEvent *e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(15);
    p.setFont(f);
    const QFontMetricsF fm(f);
    const QRectF textRect = fm.boundingRect(QRectF(0, 0, width() * 0.6, 1000), Qt::AlignCenter | Qt::TextWordWrap, text_);
    const double w = qMax(100.0, textRect.width() + 24);
    // 14 of margin above and below and 36 for the spinner; text adds its own height and a gap of
    // 8.
    const double h = 28 + 36 + (text_.isEmpty() ? 0 : textRect.height() + 8);
    const QRectF box(width() / 2.0 - w / 2, height() / 2.0 - h / 2, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(box_);
    p.drawRoundedRect(box, 14, 14);
    const QPointF c(box.center().x(), box.top() + 14 + 18);
    // Judges the box as if it lay over mid grey. White at alpha 240 comes to about 0.97 and gets
    // dark ink; black at half alpha comes to 0.25 and gets white.
    const bool light = box_.lightnessF() * box_.alphaF() + (1 - box_.alphaF()) * 0.5 > 0.45;
    const QColor ink = light ? QColor(60, 60, 60) : QColor(Qt::white);
    for (int i = 0; i < 12; ++i) {
      QColor col = ink;
      // The spoke at the current step is opaque and the ones behind it fade: at step 3, spoke 3
      // has alpha 1, spoke 2 has 11/12 and spoke 4 has 1/12.
      col.setAlphaF(1.0 - ((step_ - i + 12) % 12) / 12.0);
      p.setPen(QPen(col, 3, Qt::SolidLine, Qt::RoundCap));
      const double a = 2 * M_PI * i / 12;
      const QPointF dir(qSin(a), -qCos(a));
      p.drawLine(c + dir * 9, c + dir * 17);
    }
    if (!text_.isEmpty()) {
      p.setPen(ink);
      p.drawText(QRectF(box.left() + 12, c.y() + 26, box.width() - 24, textRect.height()),
                 Qt::AlignCenter | Qt::TextWordWrap, text_);
    }
  }

 private:
  QString text_;
  QColor box_ = QColor(255, 255, 255, 240);
  int step_ = 0;
  RepeatingTimer spin_;
};

struct State {
  bool visible = false;
  bool masked = false;
  QString text;
  QColor color = QColor(255, 255, 255, 240);
  QPointer<StatusHudView> view;
};

State &state() {
  static State s;
  return s;
}

void attach() {
  State &s = state();
  Window *w = Window::keyWindow();
  if (s.view && s.view->parentWidget() != w) {
    // Deleting clears the QPointer, so a new widget is made below for the new key window. With no
    // key window the old widget goes and the record alone remains.
    delete s.view.data();
  }
  if (!w) return;
  if (!s.view) s.view = new StatusHudView(w);
  s.view->setGeometry(w->rect());
  s.view->setText(s.text);
  s.view->setBoxColor(s.color);
  // Pass-through: the HUD takes no touch at all; masked: it takes them all.
  s.view->setAttribute(Qt::WA_TransparentForMouseEvents, !s.masked);
  s.view->show();
  s.view->raise();
  s.view->start();
}
}  // namespace

void StatusHud::showBusyText(const QString &text) { showBusyTextPassThrough(text, true); }

void StatusHud::showBusyTextPassThrough(const QString &text, bool userEnable) {
  State &s = state();
  s.visible = true;
  s.masked = !userEnable;
  s.text = text;
  attach();
}

void StatusHud::hideStatus() {
  State &s = state();
  s.visible = false;
  s.masked = false;
  if (s.view) {
    s.view->stop();
    s.view->hide();
  }
}

bool StatusHud::isVisible() { return state().visible; }
QString StatusHud::statusText() { return state().visible ? state().text : QString(); }
bool StatusHud::isMasked() { return state().visible && state().masked; }

void StatusHud::setBackgroundColor(const QColor &color) {
  state().color = color;
  if (state().view) state().view->setBoxColor(color);
}

QColor StatusHud::backgroundColor() { return state().color; }

}  // namespace ui
