#pragma once
// A custom button of the menus: a background picture (or colour) clipped to
// rounded corners, with an optional title on top, and a numeric tag.
#include <QColor>
#include <QImage>
#include <QPushButton>

class RoundImageButton : public QPushButton {
  Q_OBJECT
 public:
  explicit RoundImageButton(QWidget *parent = nullptr);

  QImage backgroundImage() const { return image_; }
  void setBackgroundImage(const QImage &image);
  QColor backgroundColor() const { return background_; }
  void setBackgroundColor(const QColor &color);
  QColor titleColor() const { return titleColor_; }
  void setTitleColor(const QColor &color);
  double cornerRadius() const { return radius_; }
  void setCornerRadius(double radius);
  long tag() const { return tag_; }
  void setTag(long tag);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QImage image_;
  QColor background_ = Qt::transparent;
  QColor titleColor_ = Qt::white;
  double radius_ = 0;
  long tag_ = 0;
};
