#pragma once
// A pen-pal request waiting for the member: the asker's avatar and name, and
// "同意" / "忽略", which the cell hands to its callback (−1 accept, 1 ignore)
// with the row it was filled for.
#include <QVariantMap>
#include <functional>

#include "IndexPath.h"
#include "TableViewCell.h"

class QLabel;
class QPushButton;
namespace ui {
class ImageView;
}

class TheNewPenPalTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static inline const QString kReuseIdentifier = QStringLiteral("TheNewPenPalTableViewCellID");
  // The first line while the request has no name.
  static inline const QString kSampleName = QStringLiteral("笔友");
  // The second line: the request itself (the record names no place).
  static inline const QString kDetailText = QStringLiteral("请求加为笔友");
  static constexpr int kAccept = -1;
  static constexpr int kIgnore = 1;

  TheNewPenPalTableViewCell(CellStyle style, const QString &reuseIdentifier);

  const ui::IndexPath &indexPath() const { return indexPath_; }
  void setIndexPath(const ui::IndexPath &indexPath) { indexPath_ = indexPath; }
  const QVariantMap &data() const { return data_; }
  void setData(const QVariantMap &data);
  void setActionBlock(std::function<void(int, const ui::IndexPath &)> block) { actionBlock_ = std::move(block); }

  ui::ImageView *headView() const { return headView_; }
  QLabel *nameLabel() const { return nameLabel_; }
  QLabel *detailLabel() const { return detailLabel_; }
  QPushButton *allowButton() const { return allowButton_; }
  QPushButton *refuseButton() const { return refuseButton_; }
  QLabel *dealLabel() const { return dealLabel_; }

  void allowButtonPressed();
  void refuseButtonPressed();

 protected:
  void layoutSubviews() override;

 private:
  ui::IndexPath indexPath_;
  QVariantMap data_;
  std::function<void(int, const ui::IndexPath &)> actionBlock_;
  ui::ImageView *headView_ = nullptr;
  QLabel *nameLabel_ = nullptr, *detailLabel_ = nullptr, *dealLabel_ = nullptr;
  QPushButton *allowButton_ = nullptr, *refuseButton_ = nullptr;
};
