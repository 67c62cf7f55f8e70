/*
 * Lays out the chat input row and the single panel below it, and turns touches, typing and
 * keyboard notices into frame changes and delegate calls. Construction makes only the backgrounds
 * and an empty row; setupSubviews() adds the controls once there is a parent, and built_ keeps
 * layoutRow() off them until then. Two paths alter the height: willShowInputTextViewToHeight()
 * grows the row with the text, and willShowBottomHeight() makes room below it. Both keep the
 * bottom edge still and report to the delegate. Text changes run through textViewDidChange(),
 * which measures the input and swaps the more and send buttons.
 */
#include "DXMessageToolBar.h"

#include <QEvent>
#include <QFont>
#include <QPalette>
#include <cmath>

#include "Application.h"
#include "Button.h"
#include "DXChatBarMoreView.h"
#include "DXRecordView.h"
#include "Emoji.h"
#include "ImageNamed.h"
#include "Keyboard.h"
#include "NinePatch.h"
#include "NotificationCenter.h"
#include "Screen.h"
#include "UIAlertViewShow.h"

namespace {
constexpr int kToolBarButtonSize = 36;
constexpr int kToolBarBottomGap = 5;
const QColor kToolBarPanelGrey(0xf0, 0xf0, 0xf0);

void toolBarSetPanelBackground(QWidget *panel) {
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, kToolBarPanelGrey);
  panel->setPalette(pal);
  // Without auto-fill a child widget does not paint its palette's Window colour, and the row's
  // background would show through the panel.
  panel->setAutoFillBackground(true);
}
}  // namespace

DXMessageToolBar::DXMessageToolBar(const QRect &frame, bool isYHJF, QWidget *parent) : QWidget(parent) {
  // Qt keeps every later geometry at least this high, whoever sets it.
  setMinimumHeight(int(defaultHeight()));
  // A widget not yet shown gets its resize event later, so layoutRow() does not run here, before
  // setupConfigure() has made the views it touches.
  setFrame(frame);
  isYHJF_ = isYHJF;
  setupConfigure();
  // A parent given here sends no parent-change event.
  if (parent) willMoveToSuperview(parent);
}

DXMessageToolBar::~DXMessageToolBar() {
  // The observer's lambda holds a bare this, so it must be gone before the bar is.
  NotificationCenter::defaultCenter().removeObserver(this);
  // The input is a child and outlives this destructor's body; cut loose here, it cannot call back
  // into a half-destroyed bar.
  if (inputTextView_) inputTextView_->setDelegate(nullptr);
  // The overlay lives in the chat screen's view while a finger is down;
  // otherwise it belongs to nobody but the bar.
  if (recordView_ && !recordView_->parent()) delete recordView_.data();
}

void DXMessageToolBar::setFrame(const QRect &frame) {
  QRect r = frame;
  // Raising the height keeps the top edge and moves the bottom one down.
  if (r.height() < defaultHeight()) r.setHeight(int(defaultHeight()));
  setGeometry(r);
}

void DXMessageToolBar::setupConfigure() {
  version_ = ui::Application::systemVersion();
  maxTextInputViewHeight_ = 72;
  activityButtomView_ = nullptr;
  isShowButtomView_ = false;

  backgroundImage_ = ui::Image::named(QStringLiteral("messageToolbarBg"));
  // Made before toolbarView_, so it lies beneath the row: later siblings stack on top.
  backgroundImageView_ = new ui::StretchImageView(this);
  backgroundImageView_->setImage(backgroundImage_, 0, 10);
  backgroundImageView_->setGeometry(rect());

  toolbarView_ = new QWidget(this);
  // From here on the row's own height is the measure of how far the text has grown; layoutRow()
  // reads it and changes only the width.
  toolbarView_->setGeometry(0, 0, width(), int(defaultHeight()));
  toolbarBackgroundImageView_ = new ui::StretchImageView(toolbarView_);
  toolbarBackgroundImageView_->setGeometry(toolbarView_->rect());

  NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(ui::Keyboard::kWillChangeFrameNotification),
                                                  [this](const Notification &n) { keyboardWillChangeFrame(n); });
}

bool DXMessageToolBar::event(QEvent *e) {
  if (e->type() == QEvent::ParentChange && parentWidget()) willMoveToSuperview(parentWidget());
  return QWidget::event(e);
}

void DXMessageToolBar::willMoveToSuperview(QWidget *newSuperview) {
  // Runs the build once. A later move to another parent keeps the controls and the text in them.
  if (newSuperview && !built_) setupSubviews();
}

void DXMessageToolBar::setupSubviews() {
  built_ = true;
  const int w = width();
  styleChangeButton_ = new ui::Button(toolbarView_);
  styleChangeButton_->setTag(kStyleChangeTag);
  styleChangeButton_->setImage(ui::Image::named(QStringLiteral("chatBar_record")));
  // The toggles show a keyboard while selected, since a second press goes back to typing.
  styleChangeButton_->setImage(ui::Image::named(QStringLiteral("chatBar_keyboard")), ui::Button::State::Selected);

  faceButton_ = new ui::Button(toolbarView_);
  faceButton_->setTag(kFaceTag);
  faceButton_->setImage(ui::Image::named(QStringLiteral("chatBar_face")));
  faceButton_->setImage(ui::Image::named(QStringLiteral("chatBar_faceSelected")), ui::Button::State::Highlighted);
  faceButton_->setImage(ui::Image::named(QStringLiteral("chatBar_keyboard")), ui::Button::State::Selected);

  moreButton_ = new ui::Button(toolbarView_);
  moreButton_->setTag(kMoreTag);
  moreButton_->setImage(ui::Image::named(QStringLiteral("chatBar_more")));
  moreButton_->setImage(ui::Image::named(QStringLiteral("chatBar_moreSelected")), ui::Button::State::Highlighted);
  moreButton_->setImage(ui::Image::named(QStringLiteral("chatBar_keyboard")), ui::Button::State::Selected);

  sendButton_ = new ui::Button(toolbarView_);
  sendButton_->setTag(kSendTag);
  sendButton_->setTitle(QStringLiteral("发送"));
  sendButton_->setTitleColor(Qt::white);
  sendButton_->setBackgroundColor(QColor(12, 176, 50));
  sendButton_->setCornerRadius(5);
  sendButton_->hide();

  // All four share one handler, which tells them apart by tag.
  for (ui::Button *b : {styleChangeButton_, faceButton_, moreButton_, sendButton_})
    connect(b, &ui::Button::touchUpInside, this, [this, b] { buttonAction(b); });

  // The width leaves 50 on the left for the voice toggle and 98 on the right for the other
  // buttons, the same sums as in layoutRow().
  inputTextView_ = new ChatInputTextView(QRect(50, 5, w - 148, 36), toolbarView_);
  inputTextView_->setPlaceHolder(QStringLiteral("输入新信息"));
  inputTextView_->setBorder(QColor::fromRgbF(0.8, 0.8, 0.8), 0.65, 6);
  QPalette clear = inputTextView_->palette();
  // A transparent base lets the row's background show behind the text.
  clear.setColor(QPalette::Base, Qt::transparent);
  inputTextView_->setPalette(clear);
  // Set after the toggles and the send button exist, because the delegate methods use them without
  // a null check.
  inputTextView_->setDelegate(this);

  recordButton_ = new ui::Button(toolbarView_);
  QFont recordFont = recordButton_->font();
  recordFont.setPixelSize(15);
  recordButton_->setFont(recordFont);
  recordButton_->setTitleColor(Qt::darkGray);
  recordButton_->setTitle(QStringLiteral("按住说话"));
  recordButton_->setTitle(QStringLiteral("松开发送"), ui::Button::State::Highlighted);
  recordButton_->setBackgroundImage(ui::Image::named(QStringLiteral("chatBar_recordBg")), ui::Button::State::Normal,
                                    10, 10);
  recordButton_->setBackgroundImage(ui::Image::named(QStringLiteral("chatBar_recordSelectedBg")),
                                    ui::Button::State::Highlighted, 10, 10);
  // Shares its place with the text input; buttonAction() shows one and hides the other.
  recordButton_->hide();
  connect(recordButton_, &ui::Button::touchDown, this, &DXMessageToolBar::recordButtonTouchDown);
  connect(recordButton_, &ui::Button::touchUpOutside, this, &DXMessageToolBar::recordButtonTouchUpOutside);
  connect(recordButton_, &ui::Button::touchUpInside, this, &DXMessageToolBar::recordButtonTouchUpInside);
  connect(recordButton_, &ui::Button::touchDragExit, this, &DXMessageToolBar::recordButtonDragOutside);
  connect(recordButton_, &ui::Button::touchDragEnter, this, &DXMessageToolBar::recordButtonDragInside);

  // The starting point from which willShowInputTextViewToHeight() works out its first change.
  previousTextViewContentHeight_ = getTextViewContentH(inputTextView_);

  // A panel handed over through setMoreView() before the build is kept; the standard one only
  // fills the gap.
  if (!moreView_) {
    auto *fallback = new DXChatBarMoreView(QRect(0, int(defaultHeight()), w, 80), DXChatBarMoreView::kChatGroup,
                                           isYHJF_, this);
    toolBarSetPanelBackground(fallback);
    fallback->hide();
    moreView_ = fallback;
  }
  if (!emojiView_) {
    // The position does not matter yet: willShowBottomView() moves the panel under the row when it
    // opens.
    emojiView_ = new EmojiKeyboard(QRect(0, 0, w, EmojiKeyboard::kHeight), Emoji::allEmoji(), this);
    emojiView_->setListener(this);
    toolBarSetPanelBackground(emojiView_);
    emojiView_->hide();
  }
  // Made without a parent, so the destructor has to delete it unless a delegate has placed it in a
  // view.
  if (!recordView_) recordView_ = new DXRecordView(QRect(90, 130, 140, 140));

  // Stacking order of the row, bottom first.
  for (QWidget *v : std::initializer_list<QWidget *>{styleChangeButton_, moreButton_, sendButton_, faceButton_,
                                                      inputTextView_, recordButton_})
    v->raise();
  layoutRow();
}

// Places everything from the bar's width and the row's present height, so it can be run again at
// any time after setupConfigure(). Buttons hang from the row's bottom edge: in a row of 46 they
// sit at y = 46 - 5 - 36 = 5, in one of 82 at y = 41.
void DXMessageToolBar::layoutRow() {
  const int w = width(), rowH = toolbarView_->height();
  toolbarView_->resize(w, rowH);
  toolbarBackgroundImageView_->setGeometry(toolbarView_->rect());
  backgroundImageView_->setGeometry(rect());
  // The panels under the row are as wide as the bar.
  for (QWidget *panel : {moreView_.data(), static_cast<QWidget *>(emojiView_)})
    if (panel && panel->width() != w) panel->resize(w, panel->height());
  if (activityButtomView_) activityButtomView_->move(0, rowH);
  // The controls are still null before setupSubviews(); the views above exist from construction.
  if (!built_) return;
  const int buttonY = rowH - kToolBarBottomGap - kToolBarButtonSize;
  styleChangeButton_->setGeometry(8, buttonY, kToolBarButtonSize, kToolBarButtonSize);
  faceButton_->setGeometry(w - 98, buttonY, kToolBarButtonSize, kToolBarButtonSize);
  moreButton_->setGeometry(w - 54, buttonY, kToolBarButtonSize, kToolBarButtonSize);
  // Same left edge as the more button, as only one of the two shows. At a width of 320 it runs
  // from 266 to 312, and the input from 50 to 222, where the emoji button begins.
  sendButton_->setGeometry(w - 54, buttonY, 46, kToolBarButtonSize);
  inputTextView_->setGeometry(50, 5, w - 148, rowH - 10);
  recordButton_->setGeometry(50, buttonY, w - 148, kToolBarButtonSize);
}

void DXMessageToolBar::resizeEvent(QResizeEvent *e) {
  QWidget::resizeEvent(e);
  layoutRow();
}

void DXMessageToolBar::setMoreView(QWidget *moreView) {
  if (moreView_ == moreView) return;
  QWidget *old = moreView_;
  // Closed while the old panel is still known, so that the bar gives back the room and
  // activityButtomView_ lets go of it.
  if (old && activityButtomView_ == old) willShowBottomView(nullptr);
  // Deleted only if still the bar's child; a panel that has moved elsewhere belongs to its new
  // parent.
  if (old && old->parent() == this) old->deleteLater();
  moreView_ = moreView;
  if (moreView) {
    moreView->setParent(this);
    moreView->hide();
  }
}

void DXMessageToolBar::setBackgroundImage(const QImage &image) {
  backgroundImage_ = image;
  backgroundImageView_->setImage(image, 0, 10);
}

void DXMessageToolBar::setToolbarBackgroundImage(const QImage &image) {
  toolbarBackgroundImage_ = image;
  toolbarBackgroundImageView_->setImage(image, 0, 0);
}

void DXMessageToolBar::setMaxTextInputViewHeight(double height) {
  // The new limit takes effect at the next measurement; the present row is not resized.
  maxTextInputViewHeight_ = std::min(height, kMaxTextInputHeightCap);
}

// ---- heights

double DXMessageToolBar::getTextViewContentH(ChatInputTextView *textView) const {
  if (version_ >= 7.0) {
    const QSizeF fits = textView->sizeThatFits(QSizeF(textView->size()));
    // Going through float drops tiny excess digits before rounding up: 36.00000000001 becomes 36,
    // where ceil on the double would give 37.
    return std::ceil(double(float(fits.height())));
  }
  return textView->contentSize().height();
}

// Fits the row to the text by applying the difference from the last height. From 36 to 54 the
// change is 18: the bar's top moves up by 18, the row goes from 46 to 64, and layoutRow() makes
// the input 64 - 10 = 54 high.
void DXMessageToolBar::willShowInputTextViewToHeight(double toHeight) {
  if (toHeight < kMinTextInputHeight) toHeight = kMinTextInputHeight;
  if (toHeight > maxTextInputViewHeight_) toHeight = maxTextInputViewHeight_;
  // Typing that does not alter the clamped height stops here, so the delegate hears nothing.
  if (toHeight == previousTextViewContentHeight_) return;
  const int change = int(std::lround(toHeight - previousTextViewContentHeight_));
  QRect r = geometry();
  r.setTop(r.top() - change);
  // Resized before the frame, because the frame's resize event runs layoutRow(), which places the
  // open panel by the row's height.
  toolbarView_->resize(toolbarView_->width(), toolbarView_->height() + change);
  setFrame(r);
  // Called directly as well, since a hidden bar gets its resize event only when shown.
  layoutRow();
  if (version_ < 7.0) {
    const QSizeF content = inputTextView_->contentSize();
    // Centres the content in the input: content of 80 in a height of 72 gives an offset of 4.
    inputTextView_->setContentOffset(QPointF(0, (content.height() - inputTextView_->height()) / 2), true);
  }
  previousTextViewContentHeight_ = toHeight;
  if (delegate_) delegate_->didChangeFrameToHeight(height());
}

// Sets the bar to the row plus the given room, measured up from the bottom edge. With a row of 46,
// a panel of 80 and the bar ending at 600, the height is 126 and the new top 474.
void DXMessageToolBar::willShowBottomHeight(double bottomHeight) {
  const double toHeight = toolbarView_->height() + bottomHeight;
  // Already closed: no frame change and no delegate call.
  if (bottomHeight == 0 && height() == toolbarView_->height()) return;
  isShowButtomView_ = bottomHeight != 0;
  QRect r = geometry();
  // QRect::bottom() is the last row inside the rectangle, so one is added to get the true edge.
  r.setTop(r.bottom() + 1 - int(std::lround(toHeight)));
  setFrame(r);
  if (delegate_) delegate_->didChangeFrameToHeight(toHeight);
}

// Swaps the area below the row; null closes it. With no panel open, null returns at once and
// leaves any room taken by the keyboard alone.
void DXMessageToolBar::willShowBottomView(QWidget *bottomView) {
  if (bottomView == activityButtomView_) return;
  if (bottomView) {
    // The room is made first, while activityButtomView_ still names the old panel, so the delegate
    // is told of the height before the panels change places.
    willShowBottomHeight(bottomView->height());
    bottomView->move(0, toolbarView_->height());
    if (bottomView->parent() != this) bottomView->setParent(this);
    bottomView->show();
    bottomView->raise();
  } else {
    willShowBottomHeight(0);
  }
  // The old panel goes last, after the new one is already in view.
  if (activityButtomView_) activityButtomView_->hide();
  activityButtomView_ = bottomView;
}

void DXMessageToolBar::keyboardWillChangeFrame(const Notification &notification) {
  // The frames change at once: the keyboard here is not drawn, so there is
  // no sliding picture for the bar to keep pace with.
  const QRectF begin = notification.userInfo.value(QStringLiteral("UIKeyboardFrameBeginUserInfoKey")).toRectF();
  const QRectF end = notification.userInfo.value(QStringLiteral("UIKeyboardFrameEndUserInfoKey")).toRectF();
  const double screenHeight = ui::Screen::height();
  // A desktop's keyboard has an empty frame at the bottom edge, showing and
  // hiding alike: only a keyboard that takes room, or one being shown, puts
  // the panel away.
  const bool rises = end.height() > 0 || ui::Keyboard::isVisible();
  // The keyboard comes up from the bottom edge: its room replaces the panel's. The panel is hidden
  // by hand, since willShowBottomView(nullptr) would set the height back to the bare row.
  if (qFuzzyCompare(begin.y(), screenHeight) && rises) {
    willShowBottomHeight(end.height());
    if (activityButtomView_) {
      activityButtomView_->hide();
      activityButtomView_ = nullptr;
    }
  } else if (qFuzzyCompare(end.y(), screenHeight)) {
    // The keyboard leaves: an open panel keeps its room, otherwise the bar shrinks to the row.
    willShowBottomHeight(activityButtomView_ ? activityButtomView_->height() : 0);
  } else {
    // The keyboard changes size while up, so only the height follows.
    willShowBottomHeight(end.height());
  }
}

// ---- buttons

void DXMessageToolBar::buttonAction(ui::Button *button) {
  // Flipped first; the branches below act on the new state.
  button->setSelected(!button->isSelected());
  const bool selected = button->isSelected();
  switch (button->tag()) {
    case kStyleChangeTag: {
      if (selected) {
        // Only one mode may look active, so the other toggles are cleared before their panel
        // closes.
        faceButton_->setSelected(false);
        moreButton_->setSelected(false);
        willShowBottomView(nullptr);
        // Voice mode throws the typed text away.
        setInputText(QString());
        // The input gives up the focus before it is hidden.
        inputTextView_->resignFirstResponder();
        recordButton_->setHidden(false);
        inputTextView_->setHidden(true);
      } else {
        // Shown before it takes the focus: a hidden widget cannot.
        recordButton_->setHidden(true);
        inputTextView_->setHidden(false);
        inputTextView_->becomeFirstResponder();
      }
      if (delegate_) delegate_->didStyleChangeToRecord(selected);
      break;
    }
    case kFaceTag: {
      if (selected) {
        moreButton_->setSelected(false);
        // In voice mode the input is hidden and has no focus to give up; leaving that mode is
        // enough.
        if (styleChangeButton_->isSelected())
          styleChangeButton_->setSelected(false);
        else
          inputTextView_->resignFirstResponder();
        willShowBottomView(emojiView_);
        // Harmless when the input already shows; needed when the press came from voice mode.
        recordButton_->setHidden(true);
        inputTextView_->setHidden(false);
      } else if (styleChangeButton_->isSelected()) {
        willShowBottomView(nullptr);
      } else {
        // The panel is not closed here; that is left to keyboardWillChangeFrame().
        inputTextView_->becomeFirstResponder();
      }
      break;
    }
    case kMoreTag: {
      if (selected) {
        faceButton_->setSelected(false);
        if (styleChangeButton_->isSelected())
          styleChangeButton_->setSelected(false);
        else
          inputTextView_->resignFirstResponder();
        // Replaces an open emoji panel directly, so the bar goes from one height to the other
        // without closing between.
        willShowBottomView(moreView_);
        recordButton_->setHidden(true);
        inputTextView_->setHidden(false);
      } else {
        styleChangeButton_->setSelected(false);
        inputTextView_->becomeFirstResponder();
      }
      break;
    }
    case kSendTag: {
      if (!delegate_ || !delegate_->respondsToDidSendText()) break;
      // The buttons swap here because sendTextFromInput() empties the input without calling
      // textViewDidChange() itself, and before it because the delegate may destroy the bar while
      // sending. A text that is too long stays, and so does its send button.
      if (inputTextView_->text().size() <= kMaxSendLength) {
        moreButton_->show();
        sendButton_->hide();
      }
      sendTextFromInput();
      break;
    }
    default:
      break;
  }
}

// Needs a delegate; both callers check for one first. The limit counts UTF-16 units, so 1500 pass,
// 1501 are refused, and a character stored as a surrogate pair counts as two.
bool DXMessageToolBar::sendTextFromInput() {
  const QString text = inputTextView_->text();
  if (text.size() > kMaxSendLength) {
    UIAlertViewShow::showAlertWithMessage(kTooLongText);
    return false;
  }
  QPointer<DXMessageToolBar> alive(this);
  delegate_->didSendText(text);
  if (!alive) return true;  // the chat screen replaced the bar
  inputTextView_->setText(QString());
  // Emptying the input lets the row shrink back to its least height.
  willShowInputTextViewToHeight(getTextViewContentH(inputTextView_));
  return true;
}

// Safe to call before the controls exist. Voice mode is left as it is, and the result is false
// only if the input had the focus and kept it.
bool DXMessageToolBar::endEditing(bool force) {
  Q_UNUSED(force);
  bool resigned = true;
  if (inputTextView_ && inputTextView_->hasFocus()) {
    inputTextView_->resignFirstResponder();
    resigned = !inputTextView_->hasFocus();
  }
  if (faceButton_) faceButton_->setSelected(false);
  if (moreButton_) moreButton_->setSelected(false);
  willShowBottomView(nullptr);
  return resigned;
}

// ---- text input

bool DXMessageToolBar::textViewShouldBeginEditing(ChatInputTextView *textView) {
  if (delegate_) delegate_->inputTextViewWillBeginEditing(textView);
  // Typing ends the other modes, so every toggle drops its keyboard picture.
  faceButton_->setSelected(false);
  styleChangeButton_->setSelected(false);
  moreButton_->setSelected(false);
  return true;
}

void DXMessageToolBar::textViewDidBeginEditing(ChatInputTextView *textView) {
  if (delegate_) delegate_->inputTextViewDidBeginEditing(textView);
}

bool DXMessageToolBar::textViewShouldChangeTextInRangeReplacementText(ChatInputTextView *textView, int, int,
                                                                       const QString &text) {
  // An "@" right after an ASCII letter or digit is taken as part of an address: "tom" then "@"
  // asks for nobody, while an empty text, "tom " or a Chinese character before it does. The "@" is
  // let in either way.
  if (text == QLatin1String("@")) {
    const QString current = textView->text();
    const QChar last = current.isEmpty() ? QChar() : current.back();
    const bool addressChar = last.unicode() < 0x80 && last.isLetterOrNumber();
    if (!(!current.isEmpty() && addressChar) && delegate_) delegate_->should_AT_SomeBody();
  }
  return true;
}

void DXMessageToolBar::textViewDidChange(ChatInputTextView *textView) {
  willShowInputTextViewToHeight(getTextViewContentH(textView));
  const bool hasText = !textView->text().isEmpty();
  // The two share one place, so exactly one of them is left unhidden.
  sendButton_->setVisible(hasText);
  moreButton_->setVisible(!hasText);
}

// isHidden() asks about the button's own flag; isVisible() would also be false while a parent is
// hidden.
bool DXMessageToolBar::textViewShouldReturn(ChatInputTextView *) {
  // The send button shows while there is text; without it Return does nothing.
  if (sendButton_ && !sendButton_->isHidden()) buttonAction(sendButton_);
  return false;
}

void DXMessageToolBar::setInputText(const QString &text) {
  inputTextView_->setText(text);
  // Called by hand so that the height and the buttons follow text set from code. The input must
  // exist, which callers outside buttonAction() check.
  textViewDidChange(inputTextView_);
}

void DXMessageToolBar::onEmojiPicked(const QString &emoji) {
  // Added at the end of the text, not at the caret.
  if (inputTextView_) setInputText(inputTextView_->text() + emoji);
}

void DXMessageToolBar::onDeletePressed() {
  if (!inputTextView_) return;  // not placed yet: nothing to delete from
  const QString text = inputTextView_->text();
  if (text.isEmpty()) {
    // Nothing to delete, but the height and buttons are still brought in line with the empty text.
    textViewDidChange(inputTextView_);
    return;
  }
  setInputText(EmojiKeyboard::textByDeletingLastCharacter(text));
}

void DXMessageToolBar::selectedFacialView(const QString &str, bool isDelete) {
  if (!inputTextView_) return;
  QString text = inputTextView_->text();
  if (!isDelete && !str.isEmpty()) {
    text += str;
  } else if (isDelete && !text.isEmpty()) {
    // The list check also covers a panel emoji of two units that is not a surrogate pair. Plain
    // "ab" fails both tests and loses just the "b".
    const bool lastTwoArePanelEmoji = text.size() >= 2 && Emoji::allEmoji().contains(text.right(2));
    // Two units that make one character go together, so no half of a
    // surrogate pair is left behind to be sent.
    const bool lastTwoAreOneCharacter = text.size() >= 2 && text.back().isLowSurrogate() &&
                                        text.at(text.size() - 2).isHighSurrogate();
    text.chop(lastTwoArePanelEmoji || lastTwoAreOneCharacter ? 2 : 1);
  }
  setInputText(text);
}

void DXMessageToolBar::sendFace() {
  // The same conditions as for the send button, but without flipping its state.
  if (!inputTextView_ || inputTextView_->text().isEmpty() || !delegate_ || !delegate_->respondsToDidSendText()) return;
  sendTextFromInput();
}

// ---- hold to talk

DXRecordView *DXMessageToolBar::recordOverlay() const { return qobject_cast<DXRecordView *>(recordView_.data()); }

void DXMessageToolBar::removeRecordViewFromSuperview() {
  // Losing its parent hides the overlay and makes the bar its owner again, ready for the next
  // hold.
  if (recordView_ && recordView_->parent()) recordView_->setParent(nullptr);
}

void DXMessageToolBar::recordButtonTouchDown() {
  // The overlay is reset and running before the delegate receives it. It may be null if the view
  // that held it was destroyed.
  if (DXRecordView *overlay = recordOverlay()) overlay->recordButtonTouchDown();
  if (delegate_) delegate_->didStartRecordingVoiceAction(recordView_);
}

void DXMessageToolBar::recordButtonTouchUpOutside() {
  // The delegate may destroy the bar during the call, so no member is touched afterwards until
  // this has been checked.
  QPointer<DXMessageToolBar> alive(this);
  if (delegate_) delegate_->didCancelRecordingVoiceAction(recordView_);
  if (!alive) return;
  if (DXRecordView *overlay = recordOverlay()) overlay->recordButtonTouchUpOutside();
  removeRecordViewFromSuperview();
}

void DXMessageToolBar::recordButtonTouchUpInside() {
  // Stopped before the delegate is told, so the level picture no longer changes while the
  // recording is handled.
  if (DXRecordView *overlay = recordOverlay()) overlay->recordButtonTouchUpInside();
  QPointer<DXMessageToolBar> alive(this);
  if (delegate_) delegate_->didFinishRecoingVoiceAction(recordView_);
  if (!alive) return;
  removeRecordViewFromSuperview();
}

void DXMessageToolBar::recordButtonDragOutside() {
  // Only the hint changes; the level timer runs on, as the finger may come back.
  if (DXRecordView *overlay = recordOverlay()) overlay->recordButtonDragOutside();
  if (delegate_) delegate_->didDragOutsideAction(recordView_);
}

void DXMessageToolBar::recordButtonDragInside() {
  if (DXRecordView *overlay = recordOverlay()) overlay->recordButtonDragInside();
  if (delegate_) delegate_->didDragInsideAction(recordView_);
}

void DXMessageToolBar::cancelTouchRecord() {
  if (DXRecordView *overlay = recordOverlay()) {
    // Used for its timer stop alone, as no finger was lifted.
    overlay->recordButtonTouchUpInside();
    removeRecordViewFromSuperview();
  }
}
