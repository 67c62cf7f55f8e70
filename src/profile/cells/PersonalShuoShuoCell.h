#pragma once
// A horizontal row of a member's status-post thumbnails: an optional add
// tile, up to ten thumbnails and a "more" tile. Tiles are made once and
// known by their tags.
#include <QList>
#include <QVariantList>

#include "Screen.h"
#include "TableViewCell.h"

class QAbstractButton;
class QScrollArea;

class PersonalShuoShuoCellDelegate {
 public:
  virtual ~PersonalShuoShuoCellDelegate() = default;
  virtual void addAShuoShuoButtonPressed() {}
  virtual void seeAShuoShuoWithId(const QString &postId, bool isCircleFriendDynamic) {}
  virtual void seeAllShuoShuoButtonPressed() {}
};

class PersonalShuoShuoCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static constexpr int kFirstTag = 100;
  static constexpr int kThumbnails = 10;

  PersonalShuoShuoCell(CellStyle style, const QString &reuseIdentifier, bool isWithAddBtn, QWidget *parent = nullptr);
  static PersonalShuoShuoCell *initWithStyle(CellStyle style, const QString &reuseIdentifier, bool isWithAddBtn);
  // 60k + 20: 80 at 320 points, for a row `width` points wide.
  static double cellHeight(double width);
  // The tile side S = 60k.
  static double tileSide(double width);

  bool withAddBtn() const { return withAddBtn_; }
  bool withAddShuoShuoBtn() const { return withAddShuoShuoBtn_; }
  void setWithAddShuoShuoBtn(bool with) { withAddShuoShuoBtn_ = with; }
  QVariantList shuoShuoArr() const { return shuoShuoArr_; }
  void setShuoShuoArr(const QVariantList &posts);
  PersonalShuoShuoCellDelegate *delegate() const { return delegate_; }
  void setDelegate(PersonalShuoShuoCellDelegate *delegate) { delegate_ = delegate; }

  QScrollArea *scrollView() const { return scrollView_; }
  // The scroll content's size.
  QSize contentSize() const;
  // The tile with this tag; null when there is none.
  QAbstractButton *tileWithTag(int tag) const;
  // The add tile, or null; the "more" tile.
  QAbstractButton *addTile() const;
  QAbstractButton *moreTile() const;

  // A tile's tap, as the tile makes it.
  void tilePressed(int tag);

 protected:
  void layoutSubviews() override;

 private:
  // The row's width: the one its list gave it (the screen's before).
  double rowWidth() const;
  QRect slotFrame(int slot) const;
  // Sizes the tiles, the strip and its content for the row's width.
  void placeTiles();

  // The width and growth the row was last laid out at.
  ui::LaidOutSize laidOut_;
  bool withAddBtn_;
  bool withAddShuoShuoBtn_ = false;
  QVariantList shuoShuoArr_;
  PersonalShuoShuoCellDelegate *delegate_ = nullptr;
  QScrollArea *scrollView_;
  QWidget *content_;
  QList<QAbstractButton *> tiles_;
};
