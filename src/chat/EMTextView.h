#pragma once
// A text view that writes its hint into its own text area in a hint colour
// while it is empty and not being edited (no screen creates it).
#include <QColor>
#include <QString>
#include <QTextEdit>

class EMTextView : public QTextEdit {
  Q_OBJECT
 public:
  static inline const QString kDidBeginEditingNotification = QStringLiteral("UITextViewTextDidBeginEditingNotification");
  static inline const QString kDidEndEditingNotification = QStringLiteral("UITextViewTextDidEndEditingNotification");

  explicit EMTextView(const QRect &frame, QWidget *parent = nullptr);
  ~EMTextView() override;

  // Empty while the hint shows.
  QString text() const;
  // An empty text is ignored; any other is shown in the content colour.
  void setText(const QString &text);
  void setTextColor(const QColor &color);
  QColor textColor() const { return contentColor_; }

  QString placeholder() const { return placeholder_; }
  void setPlaceholder(const QString &placeholder);
  QColor placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(const QColor &color) { placeholderColor_ = color; }
  bool isEditing() const { return editing_; }
  // The colour the text is drawn in now.
  QColor shownColor() const;

 protected:
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;

 private:
  void didBeginEditing();
  void didEndEditing();
  void showText(const QString &text, const QColor &color);
  // An empty text becomes the hint in the hint colour.
  void applyEndOfEditingRule();
  bool isShowingPlaceholder() const;

  QString placeholder_;
  QColor placeholderColor_ = Qt::lightGray;
  QColor contentColor_ = Qt::black;
  bool editing_ = false;
};
