#pragma once
// A multi-line text view that shows a grey hint while it is empty and tells a
// listener about every change of its text.
#include <QRect>
#include <QString>
#include <QTextEdit>

// Listener of HintTextView; not owned by the view.
class HintTextViewDelegate1 {
 public:
  virtual ~HintTextViewDelegate1() = default;
  // The current text after a change (empty while only the hint shows).
  virtual void textviewChanged(const QString &text) {}
};

class HintTextView : public QTextEdit {
  Q_OBJECT
 public:
  explicit HintTextView(QWidget *parent = nullptr);
  // Placed at `frame`; listens to its own changes from the start.
  explicit HintTextView(const QRect &frame, QWidget *parent = nullptr);

  QString hintText() const { return placeholderText(); }
  void setHintText(const QString &hint) { setPlaceholderText(hint); }
  // True while the text is empty and a hint is set, i.e. the hint is drawn.
  bool isShowingHint() const;

  // The listener is neither owned nor cleared: whoever sets it keeps it
  // alive as long as the view.
  HintTextViewDelegate1 *Delegate1() const { return delegate1_; }
  void setDelegate1(HintTextViewDelegate1 *listener) { delegate1_ = listener; }

  void textViewDidChange();

 private:
  HintTextViewDelegate1 *delegate1_ = nullptr;
};
