#pragma once
// The strip of picked pictures in a publish form: up to nine square picture
// buttons in a sideways scrolling row, followed by the add button. The cell
// only shows the list and reports taps; the form keeps the list.
#include <QList>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantList>
#include <functional>

#include "TableViewCell.h"

class SendShuoShuoScrollCellDeleagte {
 public:
  virtual ~SendShuoShuoScrollCellDeleagte() = default;
  virtual void addImgButtonPressed() = 0;
  // Index of the tapped picture, 0 to 8.
  virtual void imgButtonPressedWithTag(long index) = 0;
};

class SendShuoShuoScrollCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static constexpr int kPictureButtons = 9;
  static constexpr int kFirstTag = 200;

  // initWithStyle:reuseIdentifier:
  explicit SendShuoShuoScrollCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                                  QWidget *parent = nullptr);
  ~SendShuoShuoScrollCell() override;

  // s + 20, s being the side of one square (60 on a 320-point screen). The
  // forms that follow a resize give their table's width; without one the
  // window's width stands in.
  static double cellHeight();
  static double cellHeight(double tableWidth);
  static double squareSide(double tableWidth);

  QScrollArea *scrollView();
  QPushButton *addImgButton();
  // Picture button i (tag 200 + i); null outside 0 to 8.
  QPushButton *pictureButton(int i) const;
  // Width of the scrolled content.
  int contentWidth() const;

  SendShuoShuoScrollCellDeleagte *delegate() const { return delegate_; }
  void setDelegate(SendShuoShuoScrollCellDeleagte *delegate) { delegate_ = delegate; }
  // Images (QImage) or picture addresses (texts or URLs).
  QVariantList imgsArr() const { return imgsArr_; }
  void setImgsArr(const QVariantList &list);
  // Kept for the forms; the cell itself never calls it.
  std::function<void(const QVariant &)> getButtonImgBlock() const { return getButtonImgBlock_; }
  void setGetButtonImgBlock(std::function<void(const QVariant &)> block) { getButtonImgBlock_ = std::move(block); }

 protected:
  // The strip and its squares from the row's own width.
  void layoutSubviews() override;

 private:
  double side() const;
  void pictureTapped(int tag);
  void placeSquares();
  static void setBackground(QPushButton *button, const QImage &image);

  QScrollArea *scrollView_ = nullptr;
  QWidget *content_ = nullptr;
  QPushButton *addImgButton_ = nullptr;
  QList<QPushButton *> pictures_;
  SendShuoShuoScrollCellDeleagte *delegate_ = nullptr;
  QVariantList imgsArr_;
  std::function<void(const QVariant &)> getButtonImgBlock_;
};
