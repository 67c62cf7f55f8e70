/*
 * Builds a search bar from a background, a line edit and a cancel button, and reports what happens
 * in them first to the delegate and then as signals. An event filter on the field turns its focus
 * changes into the beginning and end of editing. The editing_ flag pairs the two, so that each
 * beginning is followed by one end, whether that comes from a focus-out or from
 * resignFirstResponder(). Child positions are worked out in one place, layoutSubviews(), which
 * runs again when the size, the insets or the cancel button change.
 */
#include "SearchBar.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace ui {

SearchBar::SearchBar(const QRect &frame, QWidget *parent) : QWidget(parent) {
  backgroundView_ = new QWidget(this);
  backgroundView_->setObjectName(QString::fromLatin1(kBackgroundName));
  backgroundView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  backgroundView_->setAutoFillBackground(true);

  field_ = new QLineEdit(this);
  field_->setObjectName(QString::fromLatin1(kTextFieldName));
  field_->installEventFilter(this);
  // Only a tap (or code) starts a search, never the window getting focus.
  field_->setFocusPolicy(Qt::ClickFocus);
  // textEdited fires for the user's changes only; textChanged would report setText() as well.
  connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) {
    if (delegate_) delegate_->searchBarTextDidChange(this, text);
    emit textDidChange(text);
  });
  connect(field_, &QLineEdit::returnPressed, this, [this] {
    if (delegate_) delegate_->searchBarSearchButtonClicked(this);
    emit searchButtonClicked();
  });

  cancel_ = new QPushButton(QStringLiteral("取消"), this);
  cancel_->setFlat(true);
  // Tapping cancel does not end editing first; the delegate decides.
  cancel_->setFocusPolicy(Qt::NoFocus);
  cancel_->hide();
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (delegate_) delegate_->searchBarCancelButtonClicked(this);
    emit cancelButtonClicked();
  });

  setBackgroundColor(background_);
  // An empty or negative frame falls back to 320 by kDefaultHeight.
  if (frame.isValid()) setGeometry(frame);
  else resize(320, kDefaultHeight);
  // Qt holds back the resize event of a widget not yet shown, so the children are placed here at
  // once.
  layoutSubviews();
}

SearchBar::~SearchBar() {
  // The field is a child and outlives this destructor's body; without the filter, its last events
  // no longer reach a bar that is being taken apart.
  if (field_) field_->removeEventFilter(this);
}

QString SearchBar::text() const { return field_ ? field_->text() : QString(); }
void SearchBar::setText(const QString &text) {
  if (field_) field_->setText(text);
}
QString SearchBar::placeholder() const { return field_ ? field_->placeholderText() : QString(); }
void SearchBar::setPlaceholder(const QString &placeholder) {
  if (field_) field_->setPlaceholderText(placeholder);
}

// The colour goes to two places: the background view's palette, which fills that child, and
// background_, which paintEvent() uses for the bar itself.
void SearchBar::setBackgroundColor(const QColor &color) {
  background_ = color;
  if (backgroundView_) {
    QPalette pal = backgroundView_->palette();
    pal.setColor(QPalette::Window, color);
    backgroundView_->setPalette(pal);
  }
  update();
}

void SearchBar::setShowsCancelButton(bool shows, bool) {
  showsCancel_ = shows;
  layoutSubviews();
}

bool SearchBar::becomeFirstResponder() {
  if (!field_) return false;
  field_->setFocus(Qt::OtherFocusReason);
  // Asked again rather than assumed: the delegate may refuse in eventFilter(), which clears the
  // focus before setFocus() returns.
  return isFirstResponder();
}

// Returns true when nothing was being edited and false only when the delegate refuses, in which
// case focus and editing state are left untouched.
bool SearchBar::resignFirstResponder() {
  if (!field_) return true;
  // In a window that is not active the field has no focus but stays the
  // window's focus widget: activating the window (the tap on cancel does)
  // would hand it the keyboard back and begin editing again.
  QWidget *window = field_->window();
  const bool held = isFirstResponder() || (window && window->focusWidget() == field_);
  if (!held && !editing_) return true;
  if (delegate_ && !delegate_->searchBarShouldEndEditing(this)) return false;
  // In an active window this sends the focus-out at once, and eventFilter() ends editing and tells
  // the listeners; editing_ is then already false and the block below is skipped.
  field_->clearFocus();
  // A window that is not active never sends the focus-out; end editing here.
  if (editing_) {
    // Cleared before the listeners are told, so that one calling back into resignFirstResponder()
    // does not cause a second notice.
    editing_ = false;
    if (delegate_) delegate_->searchBarTextDidEndEditing(this);
    emit textDidEndEditing();
  }
  return true;
}

bool SearchBar::isFirstResponder() const { return field_ && field_->hasFocus(); }

void SearchBar::setSearchFieldInsets(const QMargins &insets) {
  insets_ = insets;
  layoutSubviews();
}

void SearchBar::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutSubviews();
}

void SearchBar::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
}

void SearchBar::layoutSubviews() {
  if (backgroundView_) backgroundView_->setGeometry(rect());
  QRect fieldRect = rect().marginsRemoved(insets_);
  if (cancel_) {
    cancel_->setVisible(showsCancel_);
    if (showsCancel_) {
      cancel_->setGeometry(width() - kCancelButtonWidth, 0, kCancelButtonWidth, height());
      // Replaces the right inset while the button shows. QRect's right edge is inclusive: in a bar
      // 320 wide the field ends at pixel 269 and the button starts at 270.
      fieldRect.setRight(width() - kCancelButtonWidth - 1);
    }
  }
  if (field_) field_->setGeometry(fieldRect);
}

bool SearchBar::eventFilter(QObject *watched, QEvent *event) {
  if (watched == field_) {
    if (event->type() == QEvent::FocusIn && !editing_) {
      if (delegate_ && !delegate_->searchBarShouldBeginEditing(this)) {
        // editing_ is still false here, so the focus-out this causes reports no end of editing.
        // Returning true then keeps the refused focus-in from the field.
        field_->clearFocus();
        return true;
      }
      editing_ = true;
      if (delegate_) delegate_->searchBarTextDidBeginEditing(this);
      emit textDidBeginEditing();
    } else if (event->type() == QEvent::FocusOut && editing_) {
      editing_ = false;
      if (delegate_) delegate_->searchBarTextDidEndEditing(this);
      emit textDidEndEditing();
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace ui
