#pragma once
// The tab of a controller in a tab bar: title, images, tag and badge.
#include <QIcon>
#include <QObject>
#include <QString>

namespace ui {

class TabBarItem : public QObject {
  Q_OBJECT
 public:
  explicit TabBarItem(const QString &title = QString(), const QIcon &image = QIcon(), int tag = 0,
                      QObject *parent = nullptr)
      : QObject(parent), title_(title), image_(image), tag_(tag) {}

  QString title() const { return title_; }
  void setTitle(const QString &t) { title_ = t; emit changed(); }
  QIcon image() const { return image_; }
  void setImage(const QIcon &i) { image_ = i; emit changed(); }
  QIcon selectedImage() const { return selectedImage_; }
  void setSelectedImage(const QIcon &i) { selectedImage_ = i; emit changed(); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // Empty text (or none) shows no badge.
  QString badgeValue() const { return badge_; }
  void setBadgeValue(const QString &v) { badge_ = v; emit changed(); }

 signals:
  void changed();

 private:
  QString title_;
  QIcon image_, selectedImage_;
  int tag_ = 0;
  QString badge_;
};

}  // namespace ui
