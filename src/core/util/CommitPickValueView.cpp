/*
 * Builds a bar with two buttons and a title, and passes each press on to an optional delegate. The
 * constructor creates the three children through their getters, and layoutParts then sizes them
 * from the bar's current width; every resize event runs layoutParts again. A click goes to the
 * bar's own handler of the same meaning, which calls the delegate if one is set.
 */
#include "CommitPickValueView.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>

#include "Screen.h"

CommitPickValueView::CommitPickValueView(const QRect &frame, QWidget *parent) : QWidget(parent) {
  setGeometry(frame);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  // Called for their effect: each getter creates its child and fills the pointer that raise() and
  // layoutParts() use below.
  okButton();
  cancelButton();
  titleLabel();
  // The label lies over the confirm button's row; the button stays on top for touches.
  okButton_->raise();
  layoutParts();
}

CommitPickValueView *CommitPickValueView::initWithFrame(const QRect &frame, QWidget *parent) {
  return new CommitPickValueView(frame, parent);
}

double CommitPickValueView::inputAccessoryViewHeight() { return inputAccessoryViewHeight(ui::Screen::width()); }

// At a scale of 1 this is 50: a button 30 high with 10 above and 10 below it, as layoutParts
// places them.
double CommitPickValueView::inputAccessoryViewHeight(double width) { return 30 * ui::Screen::scaledFor(width) + 20; }

QPushButton *CommitPickValueView::makeButton(const QString &title) {
  auto *b = new QPushButton(title, this);
  b->setStyleSheet(QStringLiteral("QPushButton { color: rgb(85,85,85); border: 1px solid rgb(170,170,170);"
                                  " border-radius: 4px; background: white; }"
                                  "QPushButton:pressed { background: rgb(235,235,235); }"));
  return b;
}

QPushButton *CommitPickValueView::cancelButton() {
  // Created on the first call and kept, so the click is connected just once.
  if (!cancelButton_) {
    cancelButton_ = makeButton(QStringLiteral("取消"));
    connect(cancelButton_, &QPushButton::clicked, this, &CommitPickValueView::cancelButtonPressed);
  }
  return cancelButton_;
}

QPushButton *CommitPickValueView::okButton() {
  if (!okButton_) {
    okButton_ = makeButton(QStringLiteral("确定"));
    connect(okButton_, &QPushButton::clicked, this, &CommitPickValueView::okButtonPressed);
  }
  return okButton_;
}

QLabel *CommitPickValueView::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = new QLabel(this);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  return titleLabel_;
}

// The buttons at the two ends, the title between them as high as its font,
// sized for the bar's width now.
void CommitPickValueView::layoutParts() {
  const double s = ui::Screen::scaledFor(width());
  const double w = width();
  if (cancelButton_) cancelButton_->setGeometry(10, 10, qRound(50 * s), qRound(30 * s));
  // With a width of 320 and a scale of 1 the left edge is 320 - 10 - 50 = 260, which leaves 10 at
  // the right.
  if (okButton_) okButton_->setGeometry(qRound(w - 10 - 50 * s), 10, qRound(50 * s), qRound(30 * s));
  // The buttons' words keep the platform's size at the phone sizes and grow
  // above them with their boxes.
  for (QPushButton *b : {cancelButton_, okButton_}) {
    if (!b) continue;
    QFont f = b->font();
    // QFontInfo gives the pixel size in use even when the application font is set in points, where
    // QFont::pixelSize() would be -1. The minimum of 1 keeps setPixelSize from getting zero.
    f.setPixelSize(qMax(1, qRound(QFontInfo(QApplication::font()).pixelSize() * ui::Screen::pointsFor(w))));
    b->setFont(f);
  }
  if (titleLabel_) {
    QFont f = titleLabel_->font();
    f.setPixelSize(qMax(1, qRound(14 * s)));
    titleLabel_->setFont(f);
    const double p = f.pixelSize();
    const double left = 10 + 50 * s;
    // At a scale of 1 the font is 14 and the bar 50, so the top is 25 - 7 = 18.
    titleLabel_->setGeometry(qRound(left), qRound(inputAccessoryViewHeight(w) / 2 - p / 2), qRound(w - left), qRound(p));
  }
}

void CommitPickValueView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

void CommitPickValueView::setTitleLabelString(const QString &title) {
  titleLabelString_ = title;
  titleLabel()->setText(title);
}

void CommitPickValueView::cancelButtonPressed() {
  // Without a delegate the press has no effect.
  if (delegate_) delegate_->cancelButtonPressed();
}

void CommitPickValueView::okButtonPressed() {
  if (delegate_) delegate_->okButtonPressed();
}
