#pragma once
// A phone-style button: a picture, a title and a stretchable background per
// state (normal, highlighted while pressed, selected), a tag, and the touch
// events a phone button reports and Qt's buttons do not: touch down, up
// inside or outside, and the finger leaving and coming back (drag exit and
// drag enter).
#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QString>

namespace ui {

class Button : public QAbstractButton {
  Q_OBJECT
 public:
  enum class State { Normal, Highlighted, Selected };

  explicit Button(QWidget *parent = nullptr);
  Button(const QRect &frame, QWidget *parent = nullptr);

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  // Highlighted while a finger is down inside.
  bool isHighlighted() const { return isDown(); }

  void setImage(const QImage &image, State state = State::Normal);
  void setTitle(const QString &title, State state = State::Normal);
  void setTitleColor(const QColor &color) { titleColor_ = color; update(); }
  // Stretched with the given caps (see NinePatch).
  void setBackgroundImage(const QImage &image, State state, int leftCap, int topCap);
  void setBackgroundColor(const QColor &color) { backgroundColor_ = color; update(); }
  void setCornerRadius(double radius) { cornerRadius_ = radius; update(); }

  // What the button shows in its current state.
  State currentState() const;
  QImage currentImage() const;
  QString currentTitle() const;
  QImage currentBackgroundImage() const;

 signals:
  void touchDown();
  void touchUpInside();
  void touchUpOutside();
  void touchDragExit();
  void touchDragEnter();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  static int stateIndex(State s) { return int(s); }
  template <class T>
  int indexFor(const T (&values)[3], bool (*empty)(const T &)) const;

  int tag_ = 0;
  bool selected_ = false;
  bool tracking_ = false;
  bool inside_ = false;
  QImage images_[3];
  QString titles_[3];
  QImage backgrounds_[3];
  int capLeft_[3] = {0, 0, 0}, capTop_[3] = {0, 0, 0};
  QColor titleColor_ = Qt::black;
  QColor backgroundColor_ = Qt::transparent;
  double cornerRadius_ = 0;
};

}  // namespace ui
