#pragma once
// An image view: a label that shows its image scaled to its own frame
// (scale-to-fill, like the phone's default content mode) or fitted inside it.
#include <QImage>
#include <QLabel>
#include <QPixmap>

class QPainter;

namespace ui {

class ImageView : public QLabel {
  Q_OBJECT
 public:
  enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill };

  explicit ImageView(QWidget *parent = nullptr);
  explicit ImageView(const QImage &image, QWidget *parent = nullptr);

  QImage image() const { return image_; }
  void setImage(const QImage &image);
  ContentMode contentMode() const { return mode_; }
  void setContentMode(ContentMode mode);
  // Rounded corners clip the picture (avatars are round in many lists).
  double cornerRadius() const { return radius_; }
  void setCornerRadius(double radius);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  void drawPicture(QPainter &painter) const;

  QImage image_;
  ContentMode mode_ = ContentMode::ScaleToFill;
  double radius_ = 0;
  // The picture as last drawn (scaled, clipped), kept while nothing it was
  // drawn from changed.
  QPixmap cache_;
  QSize cacheSize_;
  ContentMode cacheMode_ = ContentMode::ScaleToFill;
  double cacheRadius_ = 0;
  qreal cacheRatio_ = 0;
  qint64 cacheImageKey_ = 0;
};

}  // namespace ui
