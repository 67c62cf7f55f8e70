#pragma once
// The like / dislike / comment row of a post's page: three ActionViews with
// their counts and the viewer's flags; a tap reports 0, 1 or 2.
#include <QList>
#include <QVariantList>

#include "ActionView.h"
#include "TableViewCell.h"

class SupplyActionCellDelegate {
 public:
  virtual ~SupplyActionCellDelegate() = default;
  // 0 like, 1 dislike, 2 comment.
  virtual void actionButtonPressedWithTag(int index) {}
};

class SupplyActionCell : public ui::TableViewCell, public ActionViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kFirstTag = 200;

  explicit SupplyActionCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                            QWidget *parent = nullptr);

  // 15u + 20.
  // 15W/320 + 20 for a row `width` points wide.
  static double cellHeight(double width);

  QVariantList actionSumArr() const { return actionSumArr_; }
  void setActionSumArr(const QVariantList &counts);
  QVariantList actionStatusArr() const { return actionStatusArr_; }
  void setActionStatusArr(const QVariantList &flags);

  SupplyActionCellDelegate *delegate() const { return delegate_; }
  void setDelegate(SupplyActionCellDelegate *delegate) { delegate_ = delegate; }

  // ActionView i (tag 200 + i); null outside 0 to 2.
  ActionView *actionView(int i) const;

  void buttonPressedWithTag(int tag) override;

 protected:
  void layoutSubviews() override;

 private:
  QVariantList actionSumArr_;
  QVariantList actionStatusArr_;
  SupplyActionCellDelegate *delegate_ = nullptr;
  QList<ActionView *> views_;
};
