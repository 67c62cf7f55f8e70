#pragma once
// The small dark bar that slides out to the left of a post's comment button:
// "评论", "赞" or "取消赞", and "踩" or "取消踩" (only on others' posts). It
// reports the chosen button's tag (0, 1, 2); the screen carries the action out.
// One bar serves every row; it leaves its view when it has slid back.
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QWidget>
#include <functional>

class WFPopView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kButtonWidth = 60;
  static constexpr int kHeight = 34;
  static constexpr double kShowSeconds = 0.2;
  static constexpr double kDismissSeconds = 0.25;

  static WFPopView *initailzerWFOperationView();
  explicit WFPopView(QWidget *parent = nullptr);
  ~WFPopView() override;

  bool shouldShowed() const { return shouldShowed_; }
  QRect targetRect() const { return targetRect_; }
  void setDidSelectedOperationCompletion(std::function<void(int tag)> block) { completion_ = std::move(block); }

  // Slides out to the left of rect (in view's coordinates): 180 wide with
  // the dislike button, 120 without. Shown already: only targetRect changes.
  void showAtView(QWidget *view, const QRect &rect, bool isFavour, bool isSteped, bool canStep);
  void dismiss();
  void operationDidClicked(QPushButton *sender);

  QPushButton *replyButton();
  QPushButton *likeButton();
  QPushButton *stepButton();

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QPushButton *makeButton(int tag);
  void setTitles(const QString &reply, const QString &like, const QString &step);

  bool shouldShowed_ = false;
  QRect targetRect_;
  std::function<void(int)> completion_;
  QPointer<QPushButton> replyButton_;
  QPointer<QPushButton> likeButton_;
  QPointer<QPushButton> stepButton_;
  quint64 animation_ = 0;
};
