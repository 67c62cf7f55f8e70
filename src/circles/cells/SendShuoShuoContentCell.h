#pragma once
// The text row of the circle publish form: a text view that shows the grey
// hint "说点什么吧..." while it holds nothing, the counter "当前n字，最多1500字"
// under it, and a cut at 1500 characters. The text goes to the form when
// editing ends (an empty text when the member left nothing).
#include <QPointer>
#include <functional>

#include "TableViewCell.h"

#include <QPlainTextEdit>

class SendShuoShuoContentCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static constexpr int kMaxTextLength = 1500;
  static inline const QString kHintText = QStringLiteral("说点什么吧...");

  explicit SendShuoShuoContentCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                                   QWidget *parent = nullptr);
  // The row's height in a table `width` wide (sizes scale with it).
  static double cellHeight(double width);

  void setContentStringBlock(std::function<void(const QString &)> block) { contentStringBlock_ = std::move(block); }
  QPlainTextEdit *contentTV() const { return contentTV_; }
  QLabel *textSumLabel() const { return textSumLabel_; }
  QWidget *lineLabel() const { return lineLabel_; }
  // True while the view shows the hint in grey.
  bool isShowingHint() const { return hintState_; }

  // The text view's delegate steps.
  void textViewDidBeginEditing();
  void textViewDidChange();
  void textViewDidEndEditing();
  void layoutSubviews() override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void showHintState();
  void setTextColor(const QColor &color);

  std::function<void(const QString &)> contentStringBlock_;
  QPointer<QPlainTextEdit> contentTV_;
  // The view as the event filter compares it, never cast (see the title row).
  QObject *viewObject_ = nullptr;
  QLabel *textSumLabel_;
  QWidget *lineLabel_;
  bool hintState_ = false;
  // Set while the cell itself writes the view: no count for that.
  bool writing_ = false;
};
