#pragma once
// The dating list's menu bar: 最新, 推荐 and 筛选. The chosen title is pink,
// the others dark grey; a tap turns the tapped one pink, then tells the list.
#include <QWidget>

class QPushButton;

class DatingMenuViewDelegate {
 public:
  virtual ~DatingMenuViewDelegate() = default;
  virtual void mostNewButtonClicked() {}
  virtual void reconmendButtonClicked() {}
  virtual void screeningButtonCLicked() {}
  virtual bool respondsToMostNewButtonClicked() const { return true; }
  virtual bool respondsToReconmendButtonClicked() const { return true; }
  virtual bool respondsToScreeningButtonCLicked() const { return true; }
};

class DatingMenuView : public QWidget {
  Q_OBJECT
 public:
  static const QColor kChosenColour;  // RGB(255,64,129)
  static const QColor kOtherColour;   // dark grey

  explicit DatingMenuView(QWidget *parent = nullptr);
  static DatingMenuView *initWithFrame(const QRect &frame, QWidget *parent = nullptr);

  DatingMenuViewDelegate *delegate() const { return delegate_; }
  void setDelegate(DatingMenuViewDelegate *delegate) { delegate_ = delegate; }

  QPushButton *mostNewButton() const { return buttons_[0]; }
  QPushButton *recommendedButton() const { return buttons_[1]; }
  QPushButton *screeningButton() const { return buttons_[2]; }
  // The title colour a button shows now.
  static QColor titleColour(const QPushButton *button);

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void choose(int index);

  DatingMenuViewDelegate *delegate_ = nullptr;
  QPushButton *buttons_[3] = {nullptr, nullptr, nullptr};
};
