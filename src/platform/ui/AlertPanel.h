#pragma once
// The look of an alert: a dimmed full-window layer with a white box (or a
// sheet at the bottom) holding the title, the message and the buttons. A
// sheet shows its cancel button last, in a box of its own below the rest.
// While it shows it holds the keyboard: Escape taps the cancel button,
// Return the one other button (either taps a lone button), and the focus
// goes back to where it was when it hides.
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace ui {

class AlertPanel : public QWidget {
  Q_OBJECT
 public:
  enum class ButtonStyle { Default, Cancel, Destructive };
  struct Button {
    QString title;
    ButtonStyle style = ButtonStyle::Default;
  };

  // onTap gets the index of the button in `buttons`.
  AlertPanel(const QString &title, const QString &message, const QList<Button> &buttons, bool sheet,
             std::function<void(int)> onTap, QWidget *parent = nullptr);

  QString title() const;
  QString message() const;
  // Fields shown in a column between the message and the buttons (owned
  // from now on); the first takes the keyboard.
  void setTextFields(const QList<QLineEdit *> &fields);
  // Buttons in the order given (not the order shown).
  QList<QPushButton *> buttons() const { return buttons_; }
  // The white box of the title, message and buttons, and the sheet's own box
  // for its cancel button (null without one).
  QWidget *box() const { return box_; }
  QWidget *cancelBox() const { return cancelBox_; }

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  // The button a key taps, or -1.
  int buttonForKey(int key) const;
  void relayout();
  bool hasHeader() const;
  QWidget *box_;
  QWidget *cancelBox_ = nullptr;
  int cancelIndex_ = -1;  // the button in cancelBox_
  QLabel *title_;
  QLabel *message_;
  QList<QPushButton *> buttons_;
  QList<QLineEdit *> fields_;
  QList<int> shownOrder_;
  QList<ButtonStyle> styles_;
  QPointer<QWidget> focusBefore_;
  bool sheet_;
};

}  // namespace ui
