/*
 * Shows a date wheel under a bar with a title and one or two buttons, and reports the choice to a
 * delegate. The minimum date sets the wheel's range and also lends its time of day and zone to the
 * picked date. All sizes follow from the panel's width, and the height offered to callers uses the
 * same two helpers as the layout.
 */
#include "LetterDatePickerView.h"

#include <QTimeZone>

#include "Clock.h"
#include "DatePicker.h"
#include "Screen.h"

namespace {
// The button bar over the wheel, for a panel `width` points wide.
double letterPickerBar(double width) { return 25 * ui::Screen::scaledFor(width) + 10; }
// The wheel below it, in points: it grows with the bar above the phone sizes.
double letterWheel(double width) { return 236 * ui::Screen::pointsFor(width); }
}  // namespace

LetterDatePickerView::LetterDatePickerView(const QRect &frame, QWidget *parent)
    : QWidget(parent),
      lineLabel_(new QLabel(this)),
      cancelButton_(new QPushButton(QStringLiteral("取消"), this)),
      titleLabel_(new QLabel(this)),
      okButton_(new QPushButton(this)),
      lineLabel1_(new QLabel(this)),
      datePicker_(new ui::DatePicker(this)) {
  setGeometry(frame);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  titleLabel_->setTextFormat(Qt::PlainText);
  titleLabel_->setAlignment(Qt::AlignCenter);
  for (QPushButton *b : {cancelButton_, okButton_}) {
    b->setStyleSheet(
        QStringLiteral("QPushButton{color:black;border:0.5px solid black;border-radius:5px;background:white;}"));
  }
  for (QLabel *line : {lineLabel_, lineLabel1_}) line->setStyleSheet(QStringLiteral("background:rgb(222,222,222);"));
  connect(cancelButton_, &QPushButton::clicked, this, &LetterDatePickerView::cancelButtonPressed);
  connect(okButton_, &QPushButton::clicked, this, &LetterDatePickerView::okButtonPressed);
  setOkButtonString(kLetterDateOk);
  // The range starts at the present until the owner sets another minimum; the time comes from
  // Clock, not directly from the system.
  setMinDate(Clock::instance().currentDateTime());
}

LetterDatePickerView *LetterDatePickerView::initWithFrame(const QRect &frame, QWidget *parent) {
  return new LetterDatePickerView(frame, parent);
}

// The bar and the wheel exactly as resizeEvent stacks them; with both scales at 1 this is 35 + 236
// = 271. A change to either part has to go through the helpers to keep the two in step.
double LetterDatePickerView::cellHeight(double width) { return letterPickerBar(width) + letterWheel(width); }

// The text also decides whether Cancel is offered: any wording other than kLetterDateOk hides it.
void LetterDatePickerView::setOkButtonString(const QString &text) {
  okButtonString_ = text;
  okButton_->setText(text);
  cancelButton_->setVisible(text == kLetterDateOk);
}

// Moves the whole range and puts the wheel back on its first day, so an earlier choice is lost.
// The span is added to the full date and time before the day is taken, so the time of day can
// affect the last day offered.
void LetterDatePickerView::setMinDate(const QDateTime &date) {
  minDate_ = date;
  const QDate first = date.date();
  datePicker_->setMinimumDate(first);
  datePicker_->setMaximumDate(date.addSecs(kSpanSeconds).date());
  datePicker_->setDate(first);
}

QString LetterDatePickerView::dateString() const { return datePicker_->date().toString(QStringLiteral("yyyy-MM-dd")); }

// The wheel yields only a day, so the time and zone come from the minimum date. With a minimum of
// 1 May 15:30, picking 3 May gives 3 May 15:30, and picking the first day gives the minimum itself
// rather than an earlier midnight. Without a valid minimum it is midnight in the system's zone.
QDateTime LetterDatePickerView::pickedDate() const {
  const QTime time = minDate_.isValid() ? minDate_.time() : QTime(0, 0);
  return QDateTime(datePicker_->date(), time, minDate_.isValid() ? minDate_.timeZone() : QTimeZone::systemTimeZone());
}

// Hands over the day as text and as a full date; closing the panel is left to the delegate.
void LetterDatePickerView::okButtonPressed() {
  if (delegate_) delegate_->okButtonPressedWithDateString(dateString(), pickedDate());
}

void LetterDatePickerView::cancelButtonPressed() {
  if (delegate_) delegate_->cancelButtonPressed();
}

void LetterDatePickerView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // From the panel's own width (it spans its page), fonts included.
  const double w = width();
  const double bar = letterPickerBar(w);
  QFont f = font();
  // Keeps the pixel size above zero while the panel has no width.
  f.setPixelSize(qMax(1, qRound(14 * ui::Screen::scaledFor(w))));
  for (QWidget *part : {static_cast<QWidget *>(titleLabel_), static_cast<QWidget *>(cancelButton_),
                        static_cast<QWidget *>(okButton_)})
    part->setFont(f);
  const int buttonW = qRound(50 * ui::Screen::scaledFor(w)), buttonH = qRound(25 * ui::Screen::scaledFor(w));
  lineLabel_->setGeometry(0, 0, width(), 1);
  cancelButton_->setGeometry(10, 5, buttonW, buttonH);
  okButton_->setGeometry(qRound(w - 10 - 50 * ui::Screen::scaledFor(w)), 5, buttonW, buttonH);
  // The title fills the space between the buttons. At scale 1 and a width of 320, Cancel covers 10
  // to 60, the title 60 to 260 and the other button 260 to 310.
  const int left = 10 + buttonW;
  const int titleH = qRound(14 * ui::Screen::scaledFor(w));
  titleLabel_->setGeometry(left, qRound((bar - titleH) / 2), qRound(w - 2 * left), titleH);
  lineLabel1_->setGeometry(0, qRound(bar - 0.5), width(), 1);
  datePicker_->setGeometry(0, qRound(bar), width(), qRound(letterWheel(w)));
}
