#pragma once
// A post of a circle's feed: the author's avatar and name, title, time,
// content, comment and like counts, and a red point while the post has news
// for the member (SeenPostCache).
#include <QVariantMap>

#include "TableViewCell.h"

class QLabel;
namespace ui {
class ImageView;
}

class CircleIntoTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  CircleIntoTableViewCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent = nullptr);
  static CircleIntoTableViewCell *initWithStyle(CellStyle style, const QString &reuseIdentifier);
  // The row's height in a list `width` wide.
  static double cellHeight(double width);

  QVariantMap data() const { return data_; }
  void setData(const QVariantMap &post);

  ui::ImageView *header() const { return header_; }
  QLabel *name() const { return name_; }
  QLabel *title() const { return title_; }
  QLabel *time() const { return time_; }
  QLabel *detailLabel_() const { return detailLabel__; }
  QLabel *PLNum() const { return PLNum_; }
  QLabel *DZNum() const { return DZNum_; }
  QWidget *redPoint() const { return redPoint_; }

 protected:
  void layoutSubviews() override;

 private:
  QVariantMap data_;
  ui::ImageView *header_;
  QWidget *redPoint_;
  QLabel *name_;
  QLabel *title_;
  QLabel *time_;
  QLabel *detailLabel__;
  QLabel *PLNum_;
  QLabel *DZNum_;
  ui::ImageView *commentIcon_ = nullptr, *likeIcon_ = nullptr;
};
