#pragma once
// The small base row of the chat lists: avatar at (10, 8, 34, 34), name from
// x 54, a hairline at the bottom, and a long press reported to a delegate.
#include <QVariant>

#include "Clock.h"
#include "IndexPath.h"
#include "TableViewCell.h"

class QWidget;

// Optional receiver of the long press; not owned by the cell.
class BaseTableViewCellDelegate {
 public:
  virtual ~BaseTableViewCellDelegate() = default;
  virtual void cellImageViewLongPressAtIndexPath(const ui::IndexPath &indexPath) {}
};

class BaseTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  enum class GestureState { Began, Changed, Ended, Cancelled };
  static constexpr double kLongPressSeconds = 0.5;
  static constexpr int kLongPressSlop = 10;

  BaseTableViewCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent = nullptr);
  static BaseTableViewCell *initWithStyle(CellStyle style, const QString &reuseIdentifier);

  BaseTableViewCellDelegate *delegate() const { return delegate_; }
  void setDelegate(BaseTableViewCellDelegate *delegate) { delegate_ = delegate; }
  ui::IndexPath indexPath() const { return indexPath_; }
  void setIndexPath(const ui::IndexPath &path) { indexPath_ = path; }
  QWidget *bottomLineView() const { return bottomLineView_; }
  QVariant username() const { return username_; }
  // Stores the id, then fills the name and the avatar (the current image
  // as the placeholder).
  void setUsername(const QVariant &username);

  void layoutSubviews() override;
  // The long-press action; only the began state reports.
  void headerLongPress(GestureState state);

 protected:
  bool event(QEvent *event) override;

 private:
  void cancelLongPress();

  BaseTableViewCellDelegate *delegate_ = nullptr;
  ui::IndexPath indexPath_;
  QWidget *bottomLineView_ = nullptr;
  QVariant username_;
  // The long-press recogniser.
  Clock::TimerId pressTimer_ = 0;
  QPointF pressPos_;
  bool pressBegan_ = false;
};
