/*
 * Covers its parent with a translucent sheet that offers a strip of picture buttons and reports
 * the chosen picture to the delegate. initUI creates the parts once and layoutParts places them
 * again at each resize. The sheet follows its parent through an event filter, which event() moves
 * along when the parent changes. Choosing a picture and tapping beside the panel both end in
 * removeFromSuperview, so a sheet serves for one showing.
 */
#include "ChangeBackgroundView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include "Button.h"
#include "ImageNamed.h"
#include "Screen.h"

namespace {
// The pictures are drawn at the background's size, so the chosen one is
// stored sharp; the buttons show them scaled down.
const QSize kChangeBackgroundPictureSize(640, 400);

// Turns a centre and a size into a rectangle. The first button, centred at (45, 30) and 45 x 50
// large, starts at x = 22.5, rounded to 23, and y = 5.
QRect changeBackgroundFrame(double centreX, double centreY, double w, double h) {
  return QRect(qRound(centreX - w / 2), qRound(centreY - h / 2), qRound(w), qRound(h));
}
}  // namespace

ChangeBackgroundView::ChangeBackgroundView(const QStringList &imageNames, QWidget *parent)
    : QWidget(parent), names_(imageNames) {
  // Made outside a window: the screen's size until it is put in one.
  if (parent) {
    watchedParent_ = parent;
    // A parent passed to the constructor does not reach this class's event() as a ParentChange, so
    // the watching starts here.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
  } else {
    setGeometry(0, 0, qRound(ui::Screen::width()), qRound(ui::Screen::height()));
  }
  initUI();
}

ChangeBackgroundView *ChangeBackgroundView::initWithImageNames(const QStringList &imageNames) {
  return new ChangeBackgroundView(imageNames);
}

void ChangeBackgroundView::initUI() {
  // The sheet's own colour: white 0.3 at alpha 0.6.
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor::fromRgbF(0.3, 0.3, 0.3, 0.6));
  setPalette(palette);

  cancelLabel_ = new QLabel(QStringLiteral("取消"), this);
  cancelLabel_->setAlignment(Qt::AlignCenter);
  cancelLabel_->setStyleSheet(
      QStringLiteral("background:white;border-radius:10px;color:rgb(12,176,50);font-size:20px;"));

  auto *panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("panel"));
  panel->setAttribute(Qt::WA_StyledBackground);
  panel_ = panel;
  panel->setStyleSheet(QStringLiteral("#panel{background:white;border-radius:10px;}"));

  // A child of the sheet, not of the panel: it is created after the panel and so lies above it,
  // and its transparent background lets the white show through.
  scrollView_ = new QScrollArea(this);
  scrollView_->setFrameShape(QFrame::NoFrame);
  scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView_->setStyleSheet(QStringLiteral("background:transparent;"));
  auto *content = new QWidget;
  content->resize(60 * int(names_.size()), 60);
  for (int i = 0; i < names_.size(); ++i) {
    auto *button = new ui::Button(changeBackgroundFrame(45 + 60 * i, 30, 45, 50), content);
    button->setBackgroundImage(ui::Image::named(names_[i], kChangeBackgroundPictureSize), ui::Button::State::Normal, 0, 0);
    button->setObjectName(names_[i]);
    connect(button, &ui::Button::touchUpInside, this, [this, button] { buttonPressed(button); });
    buttons_ << button;
  }
  scrollView_->setWidget(content);
  // A hidden widget gets its resize event only when it is shown, so the first layout is done here.
  layoutParts();
}

void ChangeBackgroundView::layoutParts() {
  const double w = width(), h = height();
  // On a 375 x 667 sheet the label spans y 577 to 637 and the panel 507 to 567, which leaves 10
  // between them. The strip is 20 narrower than the panel, 10 on each side.
  cancelLabel_->setGeometry(changeBackgroundFrame(w / 2, h - 60, w - 20, 60));
  panel_->setGeometry(changeBackgroundFrame(w / 2, h - 130, w - 20, 60));
  scrollView_->setGeometry(changeBackgroundFrame(w / 2, h - 130, w - 40, 60));
}

void ChangeBackgroundView::resizeEvent(QResizeEvent *) { layoutParts(); }

bool ChangeBackgroundView::event(QEvent *event) {
  // Put in a window (or another view): it covers it, and follows its size.
  if (event->type() == QEvent::ParentChange) {
    // The old parent is let go before the new one is watched. Without a new parent the sheet keeps
    // its last size.
    if (watchedParent_) watchedParent_->removeEventFilter(this);
    watchedParent_ = parentWidget();
    if (watchedParent_) {
      watchedParent_->installEventFilter(this);
      setGeometry(watchedParent_->rect());
    }
  }
  return QWidget::event(event);
}

bool ChangeBackgroundView::eventFilter(QObject *watched, QEvent *event) {
  if (watched == watchedParent_ && event->type() == QEvent::Resize) setGeometry(watchedParent_->rect());
  return QWidget::eventFilter(watched, event);
}

QList<ui::Button *> ChangeBackgroundView::buttons() const {
  QList<ui::Button *> out;
  for (const QPointer<ui::Button> &b : buttons_)
    if (b) out << b.data();
  return out;
}

void ChangeBackgroundView::buttonPressed(ui::Button *button) {
  if (!button) return;
  const QImage picture = button->currentBackgroundImage();
  // The delegate is a plain pointer, so it must outlive the sheet or be reset with setDelegate.
  if (delegate_) delegate_->userDidChooseImage(picture);
  removeFromSuperview();
}

// Accepting the press brings the matching release to this sheet instead of passing the touch to
// the parent.
void ChangeBackgroundView::mousePressEvent(QMouseEvent *event) { event->accept(); }

void ChangeBackgroundView::mouseReleaseEvent(QMouseEvent *event) {
  // Only the bare sheet and the "取消" label close it: the panel and the
  // strip are not the sheet.
  QWidget *hit = childAt(event->position().toPoint());
  if (!hit || hit == cancelLabel_) removeFromSuperview();
}

void ChangeBackgroundView::removeFromSuperview() {
  hide();
  // Deletion is deferred because this can run inside a signal of one of the sheet's own buttons.
  deleteLater();
}
