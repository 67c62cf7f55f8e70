#pragma once
// The custom buttons of the supply views: a background picture filling the
// button or a part of it (by name, or from an address through RemoteImage), a
// background colour, rounded corners with an optional border, and a centred title.
#include <QColor>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QUrl>

class SupplyPictureButton : public QPushButton {
  Q_OBJECT
 public:
  explicit SupplyPictureButton(QWidget *parent = nullptr);

  // The picture of the app by name; the name is kept for backgroundName().
  void setBackgroundNamed(const QString &name);
  // The picture of an address, the named placeholder first.
  void setBackgroundURL(const QUrl &url, const QString &placeholder);
  QString backgroundName() const { return backgroundName_; }
  QImage backgroundImage() const;
  // Where the picture is drawn, in the button's points: all of it unless set
  // (a picture above a caption). Set it before the picture.
  QRect pictureRect() const { return pictureRect_.isEmpty() ? rect() : pictureRect_; }
  void setPictureRect(const QRect &rect);

  QColor backgroundColor() const { return background_; }
  void setBackgroundColor(const QColor &color);
  QColor titleColor() const { return titleColor_; }
  void setTitleColor(const QColor &color);
  void setCornerRadius(double radius);
  void setBorder(double width, const QColor &color);

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QString backgroundName_;
  QRect pictureRect_;
  QColor background_ = Qt::transparent;
  QColor titleColor_ = Qt::black;
  double radius_ = 0;
  double borderWidth_ = 0;
  QColor borderColor_;
  int tag_ = 0;
};
