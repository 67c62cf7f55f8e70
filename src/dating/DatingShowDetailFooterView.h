#pragma once
// The bar under a dating profile: a like button, and on another member's
// profile a greet button. Neither has an action yet.
#include <QWidget>

namespace ui {
class Button;
}

class DatingShowDetailFooterView : public QWidget {
  Q_OBJECT
 public:
  // type 0: the member's own profile; 1: another member's.
  explicit DatingShowDetailFooterView(int type, QWidget *parent = nullptr);
  static DatingShowDetailFooterView *initWithType(int type, QWidget *parent = nullptr);

  int type() const { return type_; }
  ui::Button *DZButton() const { return DZButton_; }
  ui::Button *ChatButton() const { return ChatButton_; }

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  int type_;
  ui::Button *DZButton_ = nullptr;
  ui::Button *ChatButton_ = nullptr;
};
