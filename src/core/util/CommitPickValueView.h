#pragma once
// The bar on top of a picker wheel: "取消" on the left, "确定" on the right
// and a title between them. It only says which button was pressed; the page
// reads its wheel itself.
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class CommitPickValueViewDelegate {
 public:
  virtual ~CommitPickValueViewDelegate() = default;
  virtual void okButtonPressed() {}
  virtual void cancelButtonPressed() {}
};

class CommitPickValueView : public QWidget {
  Q_OBJECT
 public:
  explicit CommitPickValueView(const QRect &frame, QWidget *parent = nullptr);
  static CommitPickValueView *initWithFrame(const QRect &frame, QWidget *parent = nullptr);

  // 30s + 20, the bar's height, s the scale of the width it spans; without
  // one, the window's width stands in.
  static double inputAccessoryViewHeight();
  static double inputAccessoryViewHeight(double width);

  CommitPickValueViewDelegate *delegate() const { return delegate_; }
  void setDelegate(CommitPickValueViewDelegate *delegate) { delegate_ = delegate; }
  QPushButton *cancelButton();
  QPushButton *okButton();
  QLabel *titleLabel();
  QString titleLabelString() const { return titleLabelString_; }
  void setTitleLabelString(const QString &title);

  void cancelButtonPressed();
  void okButtonPressed();

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  QPushButton *makeButton(const QString &title);
  void layoutParts();

  CommitPickValueViewDelegate *delegate_ = nullptr;
  QPushButton *cancelButton_ = nullptr;
  QPushButton *okButton_ = nullptr;
  QLabel *titleLabel_ = nullptr;
  QString titleLabelString_;
};
