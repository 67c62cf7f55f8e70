#pragma once
// An emoji keyboard any page can place under its input: a scrolling grid of
// emoji keys and a delete key, 216 points high like the phone keyboard. It
// only reports keys; the page changes its own text.
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QScrollArea;

class EmojiKeyboardListener {
 public:
  virtual ~EmojiKeyboardListener() = default;
  virtual void onEmojiPicked(const QString &emoji) = 0;
  virtual void onDeletePressed() = 0;
};

class EmojiKeyboard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 216;
  static constexpr int kColumns = 8;
  static constexpr int kKeyHeight = 40;
  static constexpr int kBottomRowHeight = 40;

  // `leading` comes first on the grid (the page's own set), then the rest of
  // the keyboard's emoji that it does not already hold.
  explicit EmojiKeyboard(const QRect &frame, const QStringList &leading = {}, QWidget *parent = nullptr);

  void setListener(EmojiKeyboardListener *listener) { listener_ = listener; }
  EmojiKeyboardListener *listener() const { return listener_; }

  // The input this keyboard serves; a page shows it in the keyboard's place
  // with ui::Keyboard::setInputView(targetInput(), keyboard). Not owned.
  QWidget *targetInput() const { return targetInput_; }
  void setTargetInput(QWidget *input) { targetInput_ = input; }

  const QStringList &emoji() const { return emoji_; }
  QAbstractButton *keyForEmoji(int index) const { return keys_.value(index); }
  QAbstractButton *deleteKey() const { return deleteKey_; }

  // The faces of the phone's emoticon block, in code point order.
  static QStringList standardEmoji();
  // text without its last user-perceived character (a whole emoji, a
  // surrogate pair, a letter with its marks); empty stays empty.
  static QString textByDeletingLastCharacter(const QString &text);

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void layoutKeys();

  EmojiKeyboardListener *listener_ = nullptr;
  QPointer<QWidget> targetInput_;
  QStringList emoji_;
  QScrollArea *scroll_ = nullptr;
  QWidget *grid_ = nullptr;
  QList<QAbstractButton *> keys_;
  QAbstractButton *deleteKey_ = nullptr;
};
