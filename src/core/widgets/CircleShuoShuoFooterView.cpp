#include "CircleShuoShuoFooterView.h"

#include <QEvent>
#include <QResizeEvent>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <limits>

#include "ImageNamed.h"
#include "Screen.h"
#include "TextEditLimit.h"
#include "Util.h"
#include "ViewController.h"

const QString CircleShuoShuoFooterView::kFirstHint = QStringLiteral("评论楼主");
const QString CircleShuoShuoFooterView::kEmptyHint = QStringLiteral("说点什么吧！");

namespace circlefooter {
// The scale of a bar as wide as `width`; one not placed yet takes the design width.
double s(double width) { return ui::Screen::scaledFor(width > 0 ? width : ui::Screen::kDesignWidth); }
QFont textFont(double width) {
  QFont f;
  f.setPixelSize(qMax(1, qRound(14 * s(width))));
  return f;
}
}  // namespace circlefooter

CircleShuoShuoFooterView::CircleShuoShuoFooterView(const QRect &frame, QWidget *parent) : QWidget(parent) {
  setGeometry(frame);
  setAttribute(Qt::WA_StyledBackground, true);
  setObjectName(QStringLiteral("CircleShuoShuoFooterView"));
  setStyleSheet(QStringLiteral("#CircleShuoShuoFooterView { background: white; border: 0.5px solid rgb(128,128,128); }"));

  PLTF_ = new QTextEdit(this);
  PLTF_->setAcceptRichText(false);
  laidOut_.update(width());
  PLTF_->setFont(circlefooter::textFont(width()));
  PLTF_->setFrameShape(QFrame::NoFrame);
  PLTF_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PLTF_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PLTF_->document()->setDocumentMargin(5);
  PLTF_->installEventFilter(this);
  textObject_ = PLTF_;
  setTextQuietly(kFirstHint, true);
  connect(PLTF_, &QTextEdit::textChanged, this, [this] {
    if (settingText_) return;
    showingHint_ = false;  // whatever changed it, the text is the member's now
    // A cut changes the text again, and that change lays the bar out.
    if (holdLimit()) return;
    textViewDidChange();
  });

  emojiBtn_ = new QPushButton(this);
  emojiBtn_->setFlat(true);
  emojiBtn_->setFocusPolicy(Qt::NoFocus);
  setEmojiBackground(QStringLiteral("emoji"));
  connect(emojiBtn_, &QPushButton::clicked, this, &CircleShuoShuoFooterView::emojiBtnPressed);

  sendBtn_ = new QPushButton(QStringLiteral("发送"), this);
  sendBtn_->setFocusPolicy(Qt::NoFocus);
  sendBtn_->setStyleSheet(QStringLiteral("QPushButton { background: rgb(12,176,50); border-radius: 5px; color: white; }"
                                         "QPushButton:disabled { color: rgb(200,230,205); }"));
  connect(sendBtn_, &QPushButton::clicked, this, &CircleShuoShuoFooterView::sendBtnPressed);

  // Added send, emoji, text: the text view is on top.
  sendBtn_->raise();
  emojiBtn_->raise();
  PLTF_->raise();
  setFrames();
}

void CircleShuoShuoFooterView::setEmojiBackground(const QString &name) {
  emojiBackground_ = name;
  emojiBtn_->setIcon(QIcon(QPixmap::fromImage(ui::Image::named(name))));
}

void CircleShuoShuoFooterView::setTextQuietly(const QString &text, bool grey) {
  settingText_ = true;
  showingHint_ = grey;
  PLTF_->setPlainText(text);
  const QColor colour = grey ? QColor(128, 128, 128) : QColor(Qt::black);
  // The style sheet decides the text's colour (a palette set beside it is
  // not drawn); the text carries no colour of its own.
  PLTF_->setStyleSheet(QStringLiteral("QTextEdit { border: 0.4px solid rgb(128,128,128); border-radius: 3px; "
                                      "background: white; color: %1; }")
                           .arg(colour.name()));
  QPalette pal = PLTF_->palette();
  pal.setColor(QPalette::Text, colour);
  PLTF_->setPalette(pal);
  settingText_ = false;
}

void CircleShuoShuoFooterView::setMaxLength(int maxLength, const QString &tooLongHint) {
  maxLength_ = qMax(0, maxLength);
  tooLongHint_ = tooLongHint;
  if (!showingHint_) holdLimit();
}

bool CircleShuoShuoFooterView::holdLimit() {
  if (!ui::TextEditLimit::cut(PLTF_, maxLength_)) return false;
  if (!tooLongHint_.isEmpty())
    if (ui::ViewController *vc = ui::ViewController::currentViewController()) vc->showHint(tooLongHint_);
  return true;
}

double CircleShuoShuoFooterView::textWidth() const { return textWidthFor(width()); }

double CircleShuoShuoFooterView::textWidthFor(double barWidth) const {
  // The bar spans the page.
  const double W = barWidth > 0 ? barWidth : ui::Screen::kDesignWidth;
  return W - emojiBtn_->geometry().right() - 1 - 10 - 40 * circlefooter::s(barWidth) - 5;
}

double CircleShuoShuoFooterView::lineHeight(int lines, double barWidth) const {
  QStringList m;
  for (int i = 0; i < lines; ++i) m << QStringLiteral("M");
  return Util::sizeWithString(m.join(QLatin1Char('\n')),
                              QSizeF(textWidthFor(barWidth), std::numeric_limits<double>::max()),
                              circlefooter::textFont(barWidth))
      .height();
}

double CircleShuoShuoFooterView::measuredTextHeight() const { return measuredTextHeightFor(width()); }

double CircleShuoShuoFooterView::measuredTextHeightFor(double barWidth) const {
  const QString m = PLTF_->toPlainText() + (times_ == 0 ? QStringLiteral("M") : QStringLiteral("MM"));
  const double h = Util::sizeWithString(m, QSizeF(textWidthFor(barWidth), std::numeric_limits<double>::max()),
                                        circlefooter::textFont(barWidth))
                       .height();
  // A long text scrolls inside the bar; the page stays in sight above it.
  return qMin(h, lineHeight(kMaxLines, barWidth));
}

double CircleShuoShuoFooterView::fittedHeight() const { return fittedHeight(width()); }

double CircleShuoShuoFooterView::fittedHeight(double barWidth) const {
  return qMax(lineHeight(1, barWidth), measuredTextHeightFor(barWidth)) + 20;
}

void CircleShuoShuoFooterView::setFrames() {
  const double s = circlefooter::s(width());
  // No size: the bar as laid out offers no emoji toggle.
  emojiBtn_->setGeometry(0, 7, 0, 0);
  const int emojiRight = emojiBtn_->x() + emojiBtn_->width();
  const double w = textWidth();
  textViewHeight_ = measuredTextHeight();
  PLTF_->setGeometry(QRectF(emojiRight + 5, 5, w, textViewHeight_ + 10).toRect());
  const double textRight = emojiRight + 5 + w;
  sendBtn_->setGeometry(QRectF(textRight + 5, (textViewHeight_ + 20) / 2 - (14 * s + 10) / 2, 40 * s, 14 * s + 10)
                            .toRect());
}

void CircleShuoShuoFooterView::setPlaceHolder(const QString &text) {
  placeHolder_ = text;
  setTextQuietly(text, true);
  setFrames();
}

// Only a hint gives way: what the member typed stays when he comes back to it
// (after a window switch or a context menu).
void CircleShuoShuoFooterView::textViewDidBeginEditing() {
  if (showingHint_) setTextQuietly(QString(), false);
}

void CircleShuoShuoFooterView::textViewDidChange() {
  const double h = measuredTextHeight();
  // Growing happens twice at most per editing; shrinking always, so the
  // page comes back into sight when the text goes.
  if (qFuzzyCompare(h + 1, textViewHeight_ + 1) || (times_ >= 2 && h > textViewHeight_)) return;
  ++times_;
  const QRect old = geometry();
  setGeometry(QRectF(0, old.y() + textViewHeight_ - h, width() > 0 ? width() : ui::Screen::kDesignWidth, h + 20).toRect());
  textViewHeight_ = h;
  // Lay out at the new height; the measure keeps the count it grew with.
  const double s = circlefooter::s(width());
  const double w = textWidth();
  PLTF_->setGeometry(QRectF(emojiBtn_->x() + emojiBtn_->width() + 5, 5, w, h + 10).toRect());
  sendBtn_->setGeometry(QRectF(PLTF_->geometry().right() + 1 + 5, (h + 20) / 2 - (14 * s + 10) / 2, 40 * s, 14 * s + 10)
                            .toRect());
  emit heightChanged();
}

void CircleShuoShuoFooterView::textViewDidEndEditing() {
  setFrames();
  times_ = 0;
}

void CircleShuoShuoFooterView::sendBtnPressed() {
  if (!placeHolder_.isNull() && placeHolder_ == PLTF_->toPlainText()) {
    if (ui::ViewController *vc = ui::ViewController::currentViewController()) vc->showHint(kEmptyHint);
    return;
  }
  if (delegate_) delegate_->sendBtnPressedWithString(PLTF_->toPlainText());
}

void CircleShuoShuoFooterView::emojiBtnPressed() {
  if (delegate_) delegate_->emojiBtnPressed();
}

// A new width or growth: the font and the parts follow it (a new height at
// the same growth is the bar's own doing).
void CircleShuoShuoFooterView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  if (!laidOut_.update(width())) return;
  PLTF_->setFont(circlefooter::textFont(width()));
  setFrames();
}

bool CircleShuoShuoFooterView::eventFilter(QObject *watched, QEvent *event) {
  // Only the live text view: one being destroyed is no QTextEdit any more,
  // and is neither cast nor laid out then.
  if (watched == textObject_ && qobject_cast<QTextEdit *>(watched)) {
    if (event->type() == QEvent::FocusIn) textViewDidBeginEditing();
    else if (event->type() == QEvent::FocusOut) textViewDidEndEditing();
  }
  return QWidget::eventFilter(watched, event);
}
