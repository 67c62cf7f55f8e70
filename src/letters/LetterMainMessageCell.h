#pragma once
// The body row of the letter form: a multi-line text in the letter's
// paragraph style (first-line indent, justified). While empty and not being
// edited it shows the owner's hint in grey; it reports the member's own text
// only, never the hint.
#include <QFont>
#include <QTextBlockFormat>
#include <QTextEdit>

#include "IndexPath.h"
#include "Screen.h"
#include "TableViewCell.h"

class QLabel;

class LetterMainMessageCellDelegate {
 public:
  virtual ~LetterMainMessageCellDelegate() = default;
  virtual void textviewDidEndEditingWithString(const QString &text, const ui::IndexPath &index) = 0;
  virtual void inputMessageShouldEditingWithIndex(const ui::IndexPath &index) {}
  virtual void textViewDidBeginEditing() {}
};

class LetterMainMessageCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit LetterMainMessageCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                                 QWidget *parent = nullptr);
  // The row's height in a table `width` points wide.
  static double cellHeight(double width);
  // The body's paragraph style for a font: first-line indent, justified,
  // lines no higher than kMaxLineHeight.
  static constexpr double kMaxLineHeight = 60;
  static QTextBlockFormat paragraphFormat(const QFont &font, double rowWidth);

  QTextEdit *letterMainMessageTV() const { return letterMainMessageTV_; }
  QLabel *lineLabel() const { return lineLabel_; }
  QString placeholderString() const { return placeholderString_; }
  void setPlaceholderString(const QString &hint);
  // A stored body (a draft's), shown black.
  void setTVTextString(const QString &text);
  // What the member wrote: "" while the hint shows.
  QString text() const;
  bool isShowingHint() const { return showingHint_; }
  ui::IndexPath index() const { return index_; }
  void setIndex(const ui::IndexPath &index) { index_ = index; }
  LetterMainMessageCellDelegate *delegate() const { return delegate_; }
  void setDelegate(LetterMainMessageCellDelegate *delegate) { delegate_ = delegate; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void layoutSubviews() override;

 private:
  void showText(const QString &text, const QColor &color);

  QTextEdit *letterMainMessageTV_;
  QLabel *lineLabel_;
  QString placeholderString_;
  bool showingHint_ = false;
  ui::LaidOutSize textFor_;  // the row width and growth the text's size and indent are for
  ui::IndexPath index_;
  LetterMainMessageCellDelegate *delegate_ = nullptr;
};
