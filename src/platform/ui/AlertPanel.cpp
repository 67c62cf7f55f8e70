/*
 * Builds its widgets once in the constructor, then places them by hand: relayout() works out the
 * rectangles from the panel's current size, at the end of construction, on each resize and when
 * fields arrive. Button indexes keep the caller's order throughout; shownOrder_ alone maps them to
 * places on screen. A key press is turned into such an index and clicks that button, so mouse and
 * keyboard reach onTap by one path. The panel only reports a tap; hiding it is left to whoever
 * supplied onTap.
 */
#include "AlertPanel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ui {
namespace {
constexpr int kBoxWidth = 270;
constexpr int kButtonHeight = 44;
constexpr int kPad = 16;
constexpr int kFieldHeight = 26;
constexpr int kSheetGap = 8;
}  // namespace

AlertPanel::AlertPanel(const QString &title, const QString &message, const QList<Button> &buttons, bool sheet,
                       std::function<void(int)> onTap, QWidget *parent)
    : QWidget(parent), sheet_(sheet) {
  setFocusPolicy(Qt::StrongFocus);
  // Kept in step with buttons_, since the push buttons do not carry their style and buttonForKey()
  // needs it later.
  for (const Button &b : buttons) styles_.append(b.style);
  box_ = new QWidget(this);
  box_->setObjectName(QStringLiteral("alertBox"));
  box_->setStyleSheet(QStringLiteral("#alertBox { background: rgba(250,250,250,245); border-radius: 12px; }"));
  title_ = new QLabel(title, box_);
  message_ = new QLabel(message, box_);
  // QLabel guesses the format by default, so a text that looks like markup would be rendered;
  // plain text shows it letter for letter.
  title_->setTextFormat(Qt::PlainText);
  message_->setTextFormat(Qt::PlainText);
  for (QLabel *l : {title_, message_}) {
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
  }
  QFont tf = title_->font();
  tf.setPixelSize(17);
  tf.setBold(true);
  title_->setFont(tf);
  QFont mf = message_->font();
  mf.setPixelSize(13);
  message_->setFont(mf);
  title_->setVisible(!title.isEmpty());
  message_->setVisible(!message.isEmpty());

  // Shown order: two alert buttons side by side with the cancel one on the
  // left; otherwise a column with the cancel one last. A sheet sets its
  // cancel button apart, as the phone does.
  QList<int> cancel, rest;
  // Both lists keep the caller's order, so styles Default, Cancel, Default give cancel = {1} and
  // rest = {0, 2}, shown as 0, 2, 1.
  for (int i = 0; i < buttons.size(); ++i) (buttons[i].style == ButtonStyle::Cancel ? cancel : rest).append(i);
  shownOrder_ = buttons.size() == 2 && !sheet ? cancel + rest : rest + cancel;
  // Just the first cancel button moves out; a second one would stay in the column. Otherwise
  // cancelIndex_ stays -1, which matches no button, and the loops below need no separate case.
  if (sheet && !cancel.isEmpty()) {
    cancelIndex_ = cancel.first();
    cancelBox_ = new QWidget(this);
    cancelBox_->setObjectName(QStringLiteral("alertCancelBox"));
    cancelBox_->setStyleSheet(
        QStringLiteral("#alertCancelBox { background: rgba(250,250,250,245); border-radius: 12px; }"));
  }

  for (int i = 0; i < buttons.size(); ++i) {
    QWidget *holder = i == cancelIndex_ ? cancelBox_ : box_;
    auto *b = new QPushButton(buttons[i].title, holder);
    const QString colour = buttons[i].style == ButtonStyle::Destructive ? QStringLiteral("#ff3b30") : QStringLiteral("#007aff");
    const QString weight = buttons[i].style == ButtonStyle::Cancel ? QStringLiteral("bold") : QStringLiteral("normal");
    // The top button of a box without a header needs no line above it.
    const bool topOfBox = i == cancelIndex_ || (!hasHeader() && !shownOrder_.isEmpty() &&
                                                 i == (shownOrder_.first() == cancelIndex_ ? shownOrder_.value(1)
                                                                                            : shownOrder_.first()));
    const QString line = topOfBox ? QStringLiteral("none") : QStringLiteral("1px solid #d0d0d4");
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 17px; font-weight: %2; border: none;"
                                    " border-top: %3; background: transparent; }"
                                    " QPushButton:pressed { background: #e5e5ea; }")
                         .arg(colour, weight, line));
    // The index is captured by value, so onTap hears the caller's position even where the shown
    // order differs. An empty onTap makes the tap do nothing.
    connect(b, &QPushButton::clicked, this, [onTap, i] {
      if (onTap) onTap(i);
    });
    buttons_.append(b);
  }
  relayout();
}

QString AlertPanel::title() const { return title_->text(); }
QString AlertPanel::message() const { return message_->text(); }

void AlertPanel::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  relayout();
}

// Fields count as well, so a panel with fields but no texts still gets its padding above the
// buttons.
bool AlertPanel::hasHeader() const {
  return !title_->text().isEmpty() || !message_->text().isEmpty() || !fields_.isEmpty();
}

void AlertPanel::setTextFields(const QList<QLineEdit *> &fields) {
  fields_ = fields;
  for (QLineEdit *f : fields_) {
    f->setParent(box_);
    f->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid #c8c8cc; padding: 2px 4px; "
                                    "font-size: 13px; color: black; }"));
    // setParent() hides a widget, so each field must be shown again.
    f->show();
  }
  if (!fields_.isEmpty()) fields_.first()->setFocus();
  relayout();
}

void AlertPanel::relayout() {
  // A sheet leaves 10 pixels free on either side; an alert keeps its fixed width whatever the
  // window's size.
  const int w = sheet_ ? width() - 20 : kBoxWidth;
  const int inner = w - 2 * kPad;
  // No title and no message: no header band above the buttons.
  int y = 0;
  if (hasHeader()) {
    y = kPad + 4;
    if (!title_->text().isEmpty()) {
      // The label wraps, so its height depends on the width: it has to be asked for the inner
      // width before anything below can be placed.
      const int h = title_->heightForWidth(inner);
      title_->setGeometry(kPad, y, inner, h);
      y += h + 4;
    }
    if (!message_->text().isEmpty()) {
      const int h = message_->heightForWidth(inner);
      message_->setGeometry(kPad, y, inner, h);
      y += h;
    }
    for (QLineEdit *f : fields_) {
      y += 8;
      f->setGeometry(kPad, y, inner, kFieldHeight);
      y += kFieldHeight;
    }
    y += kPad;
  }
  if (shownOrder_.size() == 2 && !sheet_) {
    buttons_[shownOrder_[0]]->setGeometry(0, y, w / 2, kButtonHeight);
    // The right button takes what the halving leaves over, so the two fill the row even at an odd
    // width.
    buttons_[shownOrder_[1]]->setGeometry(w / 2, y, w - w / 2, kButtonHeight);
    y += kButtonHeight;
  } else {
    for (int i : shownOrder_) {
      // This button lives in cancelBox_, with coordinates of its own, and is placed at the end.
      if (i == cancelIndex_) continue;
      buttons_[i]->setGeometry(0, y, w, kButtonHeight);
      y += kButtonHeight;
    }
  }
  const int x = (width() - w) / 2;
  const int apart = cancelBox_ ? kSheetGap + kButtonHeight : 0;
  // A sheet is measured up from the bottom: with height 568, y = 88 and a cancel box, apart is 52
  // and top is 418. The cancel box then starts at 514 and ends at 558, 10 above the edge.
  const int top = sheet_ ? height() - y - apart - 10 : (height() - y) / 2;
  box_->setGeometry(x, top, w, y);
  // With nothing in it, as in a sheet that has just a cancel button, the box is hidden.
  box_->setVisible(y > 0);
  if (cancelBox_) {
    cancelBox_->setGeometry(x, top + y + kSheetGap, w, kButtonHeight);
    buttons_[cancelIndex_]->setGeometry(0, 0, w, kButtonHeight);
  }
}

void AlertPanel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 80));
}

// The dim layer takes every touch, so nothing beneath reacts while an alert shows.
void AlertPanel::mousePressEvent(QMouseEvent *event) { event->accept(); }

int AlertPanel::buttonForKey(int key) const {
  QList<int> cancel, other;
  for (int i = 0; i < styles_.size(); ++i) (styles_[i] == ButtonStyle::Cancel ? cancel : other).append(i);
  // Must come before the style checks: a lone cancel button would otherwise not answer Return, nor
  // a lone default one Escape.
  if (buttons_.size() == 1 && (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)) return 0;
  if (key == Qt::Key_Escape) return cancel.size() == 1 ? cancel.first() : -1;
  // A destructive button counts as other, so Return taps it when it is the one choice. With two
  // candidates the key is ambiguous and taps nothing.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return other.size() == 1 ? other.first() : -1;
  return -1;
}

// Keys the focused button or field leaves (Return, Escape) come here.
void AlertPanel::keyPressEvent(QKeyEvent *event) {
  const int index = buttonForKey(event->key());
  if (index < 0) return QWidget::keyPressEvent(event);
  event->accept();
  // click() emits the same signal as a mouse tap, so the lambda made in the constructor runs here
  // too.
  buttons_.at(index)->click();
}

void AlertPanel::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  QWidget *had = window()->focusWidget();
  // Focus already inside the panel, as setTextFields() may leave it, is not recorded; an earlier
  // value then stays. The QPointer turns null if that widget is deleted meanwhile.
  if (had && had != this && !isAncestorOf(had)) focusBefore_ = had;
  if (!fields_.isEmpty()) fields_.first()->setFocus(Qt::OtherFocusReason);
  else setFocus(Qt::OtherFocusReason);
}

void AlertPanel::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  // A widget that was hidden in the meantime is passed over.
  if (focusBefore_ && focusBefore_->isVisible()) focusBefore_->setFocus(Qt::OtherFocusReason);
}

// Tab goes round the alert's own buttons and fields, never to the page beneath.
bool AlertPanel::focusNextPrevChild(bool next) {
  const bool moved = QWidget::focusNextPrevChild(next);
  // Hiding, it lets the focus go.
  if (!isVisible()) return moved;
  QWidget *now = window()->focusWidget();
  // The base class walks the whole window's focus chain and may land outside. The panel then takes
  // the focus itself, and the next Tab starts from there.
  if (!now || (now != this && !isAncestorOf(now))) setFocus(Qt::TabFocusReason);
  return moved;
}

}  // namespace ui
