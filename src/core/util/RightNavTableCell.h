#pragma once
// A row of the drop-down menu: an icon and a title centred beside it.
#include <QLabel>

#include "ImageView.h"
#include "Screen.h"
#include "TableViewCell.h"

class RightNavTableCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static const QString kReuseIdentifier;  // "RightNavCell"

  explicit RightNavTableCell(QWidget *parent = nullptr);

  ui::ImageView *iconImgView() const { return iconImgView_; }
  QLabel *navTitleLabel() const { return navTitleLabel_; }
  void setRightNavTitle(const QString &title);
  // An empty or unknown name leaves the icon empty.
  void setIconImgNameStr(const QString &name);
  void initFrames();
  // The width of the page the menu lies over: the icon, title and font scale with it.
  void setPageWidth(double width);

 private:
  ui::ImageView *iconImgView_;
  QLabel *navTitleLabel_;
  QString iconName_;
  ui::LaidOutSize page_{ui::Screen::kDesignWidth, 1};  // the page's width and growth
};
