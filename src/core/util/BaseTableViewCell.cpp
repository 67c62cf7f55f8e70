/*
 * Lays out a row with a picture, text to its right and a thin bottom line, and recognises long
 * presses. A left press starts a timer; moving too far or releasing cancels it, and if it fires
 * first the delegate hears of the long press. Every event still goes on to the base class.
 */
#include "BaseTableViewCell.h"

#include <algorithm>

#include <QMouseEvent>

#include "Dispatch.h"
#include "ImageView.h"
#include "TableView.h"
#include "UIImageViewHeadImage.h"
#include "UILabelPrase.h"

BaseTableViewCell::BaseTableViewCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent) {
  bottomLineView_ = new QWidget(contentView());
  bottomLineView_->setAutoFillBackground(true);
  QPalette palette = bottomLineView_->palette();
  palette.setColor(QPalette::Window, QColor(207, 210, 213, qRound(0.7 * 255)));
  bottomLineView_->setPalette(palette);
  textLabel()->setAutoFillBackground(false);
}

BaseTableViewCell *BaseTableViewCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  return new BaseTableViewCell(style, reuseIdentifier);
}

void BaseTableViewCell::setUsername(const QVariant &username) {
  username_ = username;
  UILabelPrase::setTextWithUsername(textLabel(), username);
  UIImageViewHeadImage::imageWithUsername(imageView(), username, imageView()->image());
}

void BaseTableViewCell::layoutSubviews() {
  // The base layout comes first, because the text geometry it sets is read below.
  ui::TableViewCell::layoutSubviews();
  imageView()->setGeometry(10, 8, 34, 34);
  imageView()->show();
  // The text moves right of the picture and keeps its right edge in the row.
  const QRect text = textLabel()->geometry();
  // QRect::right() is one less than the true edge, hence the + 1: 10 + 34 + 10 puts the text at
  // 54. Text that ended at 315 then gets width 261.
  const int left = imageView()->geometry().right() + 1 + 10;
  textLabel()->setGeometry(left, text.y(), std::max(0, text.right() + 1 - left), text.height());
  bottomLineView_->setGeometry(0, contentView()->height() - 1, contentView()->width(), 1);
  bottomLineView_->raise();
}

void BaseTableViewCell::headerLongPress(GestureState state) {
  // The delegate hears only of the start, and only while the cell has a valid index path.
  if (state != GestureState::Began || !delegate_ || !indexPath_.isValid()) return;
  delegate_->cellImageViewLongPressAtIndexPath(indexPath_);
}

void BaseTableViewCell::cancelLongPress() {
  if (pressTimer_) Dispatch::cancel(pressTimer_);
  pressTimer_ = 0;
}

bool BaseTableViewCell::event(QEvent *event) {
  // The recogniser watches touches on the whole cell, its subviews included
  // (their unhandled touches reach the cell), and lets them go on to the table.
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto *mouse = static_cast<QMouseEvent *>(event);
      if (mouse->button() != Qt::LeftButton) break;
      cancelLongPress();
      pressBegan_ = false;
      // Global coordinates measure the finger's own travel, even if the cell moves beneath it.
      pressPos_ = mouse->globalPosition();
      pressTimer_ = Dispatch::after(kLongPressSeconds, this, [this] {
        // The timer has fired, so its id is cleared and no later cancel uses it.
        pressTimer_ = 0;
        pressBegan_ = true;
        // The press is ours now: the table neither selects nor scrolls with it.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
          if (auto *table = qobject_cast<ui::TableView *>(w)) {
            table->cancelTouch();
            break;
          }
        headerLongPress(GestureState::Began);
      });
      break;
    }
    case QEvent::MouseMove: {
      auto *mouse = static_cast<QMouseEvent *>(event);
      const QPointF moved = mouse->globalPosition() - pressPos_;
      if (pressBegan_) {
        // Once the long press has begun, movement no longer cancels it.
        headerLongPress(GestureState::Changed);
      } else if (pressTimer_ && (qAbs(moved.x()) > kLongPressSlop || qAbs(moved.y()) > kLongPressSlop)) {
        cancelLongPress();
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      cancelLongPress();
      // A release before the timer fires leaves pressBegan_ false, so a short tap reports no
      // gesture state.
      if (pressBegan_) {
        pressBegan_ = false;
        headerLongPress(GestureState::Ended);
      }
      break;
    default:
      break;
  }
  return ui::TableViewCell::event(event);
}
