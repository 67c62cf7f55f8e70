#pragma once
// One picture of a post detail at full width: the placeholder "xiangce"
// until the picture arrives, at the display size its page gives.
#include <QSizeF>
#include <QUrl>

#include "ImageView.h"
#include "TableViewCell.h"

class ShuoShuoImgsCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  ShuoShuoImgsCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent = nullptr);
  static ShuoShuoImgsCell *initWithStyle(CellStyle style, const QString &reuseIdentifier);

  ui::ImageView *imgView() const { return imgView_; }
  void setImgUrl(const QUrl &url);
  // The picture at (10, 0) in this size.
  void setImgSize(const QSizeF &size);
  void layoutSubviews() override;

 private:
  ui::ImageView *imgView_;
  QSizeF imgSize_;
};
