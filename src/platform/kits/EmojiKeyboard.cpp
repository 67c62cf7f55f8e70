#include "EmojiKeyboard.h"

#include <QFont>
#include <QScrollArea>
#include <QScroller>
#include <QTextBoundaryFinder>
#include <QToolButton>

#include "ImageNamed.h"

namespace {
// The keys ask for the colour emoji font by a name of their own, so a phone
// font can stand in for it where one is installed.
const QString kEmojiKeyboardFontFamily = QStringLiteral("EmojiKeyboardFace");

QFont emojiKeyboardFont() {
  static const bool mapped = [] {
    QFont::insertSubstitutions(kEmojiKeyboardFontFamily,
                               {QStringLiteral("Noto Color Emoji"), QStringLiteral("Apple Color Emoji")});
    return true;
  }();
  (void)mapped;
  QFont f(kEmojiKeyboardFontFamily);
  f.setPixelSize(26);
  return f;
}
}  // namespace

EmojiKeyboard::EmojiKeyboard(const QRect &frame, const QStringList &leading, QWidget *parent) : QWidget(parent) {
  setGeometry(frame);
  emoji_ = leading;
  for (const QString &e : standardEmoji())
    if (!emoji_.contains(e)) emoji_ << e;

  scroll_ = new QScrollArea(this);
  // A tap on a key lands on the scroll area when no key takes the focus: it
  // must not take it either, or the input loses it and the keys go away.
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  QScroller::grabGesture(scroll_->viewport(), QScroller::LeftMouseButtonGesture);
  grid_ = new QWidget;
  scroll_->setWidget(grid_);
  scroll_->setWidgetResizable(false);

  const QFont font = emojiKeyboardFont();
  for (int index = 0; index < emoji_.size(); ++index) {
    auto *key = new QToolButton(grid_);
    key->setText(emoji_[index]);
    key->setFont(font);
    key->setAutoRaise(true);
    key->setFocusPolicy(Qt::NoFocus);
    key->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(key, &QToolButton::clicked, this, [this, index] {
      if (listener_) listener_->onEmojiPicked(emoji_.value(index));
    });
    keys_ << key;
  }
  auto *del = new QToolButton(this);
  del->setIcon(QIcon(QPixmap::fromImage(ui::Image::named(QStringLiteral("faceDelete")))));
  del->setIconSize(QSize(30, 24));
  del->setAutoRaise(true);
  del->setFocusPolicy(Qt::NoFocus);
  del->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  connect(del, &QToolButton::clicked, this, [this] {
    if (listener_) listener_->onDeletePressed();
  });
  deleteKey_ = del;
  // Picking an emoji must not take the focus from the page's text input.
  setFocusPolicy(Qt::NoFocus);
  layoutKeys();
}

QStringList EmojiKeyboard::standardEmoji() {
  QStringList list;
  for (char32_t c = 0x1F600; c <= 0x1F64F; ++c) list << QString::fromUcs4(&c, 1);
  return list;
}

QString EmojiKeyboard::textByDeletingLastCharacter(const QString &text) {
  if (text.isEmpty()) return text;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  finder.toEnd();
  const qsizetype start = finder.toPreviousBoundary();
  return text.left(start < 0 ? 0 : start);
}

void EmojiKeyboard::layoutKeys() {
  const int w = width();
  const int gridHeight = std::max(0, height() - kBottomRowHeight);
  scroll_->setGeometry(0, 0, w, gridHeight);
  const double cell = w / double(kColumns);
  const int rows = (int(keys_.size()) + kColumns - 1) / kColumns;
  grid_->resize(w, rows * kKeyHeight);
  for (int i = 0; i < keys_.size(); ++i)
    keys_[i]->setGeometry(QRectF((i % kColumns) * cell, (i / kColumns) * kKeyHeight, cell, kKeyHeight).toRect());
  deleteKey_->setGeometry(QRectF(w - cell * 1.5, gridHeight, cell * 1.5, kBottomRowHeight).toRect());
}

void EmojiKeyboard::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  layoutKeys();
}
