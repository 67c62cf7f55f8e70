#pragma once
// What a controller shows in the navigation bar while it is on top: the
// title (or a title widget), left and right items, and the back item that
// the controller pushed above it shows.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "BarButtonItem.h"

namespace ui {

class NavigationItem : public QObject {
  Q_OBJECT
 public:
  explicit NavigationItem(QObject *parent = nullptr) : QObject(parent) {}

  QString title() const { return title_; }
  void setTitle(const QString &title);
  QWidget *titleView() const { return titleView_; }
  void setTitleView(QWidget *view);

  // Items without a parent become owned by this navigation item.
  BarButtonItem *leftBarButtonItem() const { return left_; }
  void setLeftBarButtonItem(BarButtonItem *item);
  BarButtonItem *rightBarButtonItem() const { return right_; }
  void setRightBarButtonItem(BarButtonItem *item);
  BarButtonItem *backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(BarButtonItem *item);
  bool hidesBackButton() const { return hidesBack_; }
  void setHidesBackButton(bool hides);

 signals:
  void changed();

 private:
  BarButtonItem *adopt(BarButtonItem *item);
  QString title_;
  QPointer<QWidget> titleView_;
  QPointer<BarButtonItem> left_, right_, back_;
  bool hidesBack_ = false;
};

}  // namespace ui
