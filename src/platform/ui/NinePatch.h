#pragma once
// Stretchable pictures: the left and top caps stay as drawn, the one pixel
// after each cap stretches, the rest (right and bottom) stays as drawn too.
#include <QImage>
#include <QWidget>

class QPainter;

namespace ui {

struct NinePatch {
  // Draws img into target keeping the caps; a cap of 0 stretches that way whole.
  static void draw(QPainter &p, const QRect &target, const QImage &img, int leftCap, int topCap);
};

// An image view whose picture stretches with caps; fills its bounds.
class StretchImageView : public QWidget {
 public:
  explicit StretchImageView(QWidget *parent = nullptr) : QWidget(parent) {}
  void setImage(const QImage &img, int leftCap, int topCap);
  QImage image() const { return image_; }
  int leftCap() const { return leftCap_; }
  int topCap() const { return topCap_; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QImage image_;
  int leftCap_ = 0, topCap_ = 0;
};

}  // namespace ui
