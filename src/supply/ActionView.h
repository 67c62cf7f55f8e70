#pragma once
// One button of a post's like / dislike / comment row: the picture at the
// left, the count text beside it; a tap anywhere on it reports the view's tag.
#include <QString>
#include <QWidget>

class QLabel;
class SupplyPictureButton;

class ActionViewDelegate {
 public:
  virtual ~ActionViewDelegate() = default;
  virtual void buttonPressedWithTag(int tag) {}
};

class ActionView : public QWidget {
  Q_OBJECT
 public:
  // initWithFrame:
  explicit ActionView(const QRect &frame, QWidget *parent = nullptr);

  SupplyPictureButton *button() const { return button_; }
  QLabel *sumLabel() const { return sumLabel_; }
  QString imgName() const { return imgName_; }
  void setImgName(const QString &name);
  QString sumString() const { return sumString_; }
  void setSumString(const QString &text);
  int buttonTag() const { return buttonTag_; }
  void setButtonTag(int tag) { buttonTag_ = tag; }
  // The view's own tag, the one a tap reports.
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  ActionViewDelegate *delegate() const { return delegate_; }
  void setDelegate(ActionViewDelegate *delegate) { delegate_ = delegate; }

  void buttonPressed();
  // The count's font size, which the row sets for its width.
  void setSumFontSize(double size);

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  void layoutParts();

  bool pressed_ = false;
  SupplyPictureButton *button_;
  QLabel *sumLabel_;
  QString imgName_;
  QString sumString_;
  int buttonTag_ = 0;
  int tag_ = 0;
  ActionViewDelegate *delegate_ = nullptr;
};
