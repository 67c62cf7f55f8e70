#pragma once
// A picture grid's item that no screen uses yet: made with a frame, it holds
// one black view with that same frame.
#include <QPointer>
#include <QRect>

#include "CollectionViewCell.h"

class PictureCollectionViewCell : public ui::CollectionViewCell {
  Q_OBJECT
 public:
  explicit PictureCollectionViewCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);
  static PictureCollectionViewCell *initWithFrame(const QRect &frame);

  QWidget *blackView() const { return blackView_; }

 private:
  QPointer<QWidget> blackView_;
};
