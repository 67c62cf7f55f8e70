/*
 * Builds the emoji keys once from Emoji::allEmoji and places them on a grid that is recomputed at
 * every resize. A key's index in faces_ is also its place in emojiButtons_, its tag and its cell,
 * so the two lists must stay in step. Presses go to the delegate, and are dropped while none is
 * set.
 */
#include "FacialView.h"

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

#include "Emoji.h"
#include "ImageNamed.h"

namespace {
// "AppleColorEmoji" is the name the panel asks for; here a colour emoji font
// draws it.
void facialViewMapEmojiFont() {
  // The static's initialiser runs once per process, so further panels don't insert the
  // substitutions again.
  static const bool mapped = [] {
    QFont::insertSubstitutions(FacialView::kEmojiFontFamily,
                               {QStringLiteral("Noto Color Emoji"), QStringLiteral("Apple Color Emoji")});
    return true;
  }();
  (void)mapped;
}
}  // namespace

FacialView::FacialView(const QRect &frame, QWidget *parent) : QWidget(parent), faces_(Emoji::allEmoji()) {
  facialViewMapEmojiFont();
  setGeometry(frame);
  QFont font(kEmojiFontFamily);
  font.setPixelSize(29);
  for (int index = 0; index < faces_.size(); ++index) {
    auto *b = new QToolButton(this);
    b->setText(faces_[index]);
    b->setFont(font);
    b->setAutoRaise(true);
    b->setProperty("tag", index);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // The index is captured by value, as the loop variable is gone when the key is pressed.
    connect(b, &QToolButton::clicked, this, [this, index] { emojiPressed(index); });
    emojiButtons_ << b;
  }
  auto *del = new QToolButton(this);
  del->setIcon(QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("faceDelete")))));
  del->setIconSize(QSize(30, 24));
  del->setAutoRaise(true);
  del->setProperty("tag", kDeleteTag);
  del->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  connect(del, &QToolButton::clicked, this, [this] {
    if (delegate_) delegate_->deleteSelected(QString());
  });
  deleteButton_ = del;
  auto *send = new QPushButton(QStringLiteral("发送"), this);
  send->setStyleSheet(QStringLiteral("QPushButton { background: rgb(10,82,104); color: white; border: none; }"));
  connect(send, &QPushButton::clicked, this, [this] {
    if (delegate_) delegate_->sendFace();
  });
  sendButton_ = send;
  // The layout uses the delete and send keys without a null check, so both must exist by now.
  loadFacialView();
}

void FacialView::loadFacialView() {
  const double cw = width() / double(kColumns), ch = height() / double(kRows);
  for (int i = 0; i < kRows; ++i)
    for (int j = 0; j < kColumns; ++j) {
      // At 320 by 200 a cell is 40 by 40, so index 10 falls in row 1, column 2, at (80, 40).
      const int index = i * kColumns + j;
      // Ends only this row; later rows stop at their first cell. With 35 faces the last row holds
      // indexes 32 to 34.
      if (index >= emojiButtons_.size()) break;
      emojiButtons_[index]->setGeometry(QRectF(j * cw, i * ch, cw, ch).toRect());
    }
  deleteButton_->setGeometry(QRectF(7 * cw, 4 * ch, cw, ch).toRect());
  // Reaches 10 pixels into column 5: at 320 by 200 it is 50 by 30 at (230, 165).
  sendButton_->setGeometry(QRectF(6 * cw - 10, 4 * ch + 5, cw + 10, ch - 10).toRect());
}

QAbstractButton *FacialView::buttonWithTag(int tag) const {
  if (tag == kDeleteTag) return deleteButton_;
  return tag >= 0 && tag < emojiButtons_.size() ? emojiButtons_[tag] : nullptr;
}

void FacialView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  loadFacialView();
}

void FacialView::emojiPressed(int index) {
  // value() gives an empty string for an index outside the list.
  if (delegate_) delegate_->selectedFacialView(faces_.value(index));
}
