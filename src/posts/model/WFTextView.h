#pragma once
// The text view of every text in a status-post row (the post text, the like
// line, each comment line): lines 23 points apart, folded to 4 lines when
// asked, clickable ranges coloured and highlighted when hit. A tap or long
// press on a range reports the range's text; outside the ranges a tap
// reports the empty text and a long press the whole raw text (the owner
// copies it; the view confirms with "复制成功" when the press ends).
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "TextLinkEntry.h"
#include "WFTextLayout.h"

namespace ui {
class LongPressGestureRecognizer;
class TapGestureRecognizer;
}  // namespace ui

// The owner of a text view. Not owned by the view.
class WFCoretextDelegate {
 public:
  virtual ~WFCoretextDelegate() = default;
  // A tap or long press on a range (its text), or a tap outside (empty text).
  virtual void clickWFCoretext(const QString &clickString, int replyIndex) {}
  // A long press outside the ranges, with the raw text.
  virtual void longClickWFCoretext(const QString &clickString, int replyIndex) {}
};

class WFTextView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWholeTextTag = 10102;
  static constexpr double kHighlightSeconds = 0.3;
  static constexpr const char *kCopiedMessage = "复制成功";

  explicit WFTextView(const QRect &frame = QRect(), QWidget *parent = nullptr);
  static WFTextView *initWithFrame(const QRect &frame) { return new WFTextView(frame); }
  ~WFTextView() override;

  // Set before the texts: they are read when the texts are set.
  TextLinkEntries attributedData() const { return attributedData_; }
  void setAttributedData(const TextLinkEntries &entries) { attributedData_ = entries; }
  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor &color) { textColor_ = color; }
  bool isDraw() const { return isDraw_; }
  void setIsDraw(bool draw) { isDraw_ = draw; }
  bool isFold() const { return isFold_; }
  void setIsFold(bool fold) { isFold_ = fold; }
  bool canClickAll() const { return canClickAll_; }
  void setCanClickAll(bool can) { canClickAll_ = can; }
  int replyIndex() const { return replyIndex_; }
  void setReplyIndex(int index) { replyIndex_ = index; }
  WFCoretextDelegate *delegate() const { return delegate_; }
  void setDelegate(WFCoretextDelegate *delegate) { delegate_ = delegate; }

  // Stores both texts and lays them out again (cookEmotionString).
  void setOldString(const QString &oldString, const QString &newString);
  QString oldString() const { return oldString_; }
  QString newString() const { return newString_; }
  QStringList emotionNames() const { return emotionNames_; }
  QFont helvetica() const { return WFTextLayout::textFont(); }

  // 23 × lines; at most 4 lines when folded; 0 for an empty text.
  double getTextHeight() const;
  int getTextLines() const;
  qint64 limitCharIndex() const;

  // Hit views on screen now, and a child by its tag (the whole-text view).
  QList<QWidget *> selectionsViews() const;
  QWidget *viewWithTag(int tag) const;

  // The steps of a tap (kind 1) or a long press's start (kind 2) at point.
  void manageGesture(const QPointF &point, int gestureType);
  // The end of a long press.
  void removeLongClickArea();
  // What the two recognisers run.
  void tapMyself(ui::TapGestureRecognizer *gesture);
  void longPressMyself(ui::LongPressGestureRecognizer *gesture);
  // The part two ranges share; length 0 when none.
  static TextRange rangeIntersection(const TextRange &first, const TextRange &second);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void cookEmotionString();
  bool judgeIndexInSelectedRange(qint64 index);
  QList<QRectF> getSelectedCGRectWithClickRange(const TextRange &range) const;
  void drawViewFromRects(const QList<QRectF> &rects, const QString &value);
  void clickAllContext();
  void longClickAllContext();
  void addWholeTextView();
  void removeSelections();

  QString oldString_;
  QString newString_;
  TextLinkEntries attributedData_;
  QStringList emotionNames_;
  std::unique_ptr<WFTextLayout> layout_;
  QList<QPointer<QWidget>> selectionsViews_;
  bool isDraw_ = false;
  bool isFold_ = true;
  bool canClickAll_ = true;
  int replyIndex_ = -1;
  QColor textColor_ = WFTextLayout::defaultLinkColor();
  WFCoretextDelegate *delegate_ = nullptr;
  bool longPressReported_ = false;
  ui::TapGestureRecognizer *tap_ = nullptr;
  ui::LongPressGestureRecognizer *longPress_ = nullptr;
};
