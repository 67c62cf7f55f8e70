#pragma once
// The rows of the dating profile editor: a caption with a one-line value
// field (DatingMyInfoCell), the height row with its bordered number field and
// "cm" (EditMyInfoHeightCell), and an empty 100-point row (MyFavourateCell).
#include <QLabel>
#include <QLineEdit>

#include "TableViewCell.h"

// F14 of the editor: the system font at 14 × width / 320 of a row `width`
// points wide, and its size p.
namespace datingeditor {
QFont font14(double width);
double size14(double width);
}  // namespace datingeditor

class DatingMyInfoCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit DatingMyInfoCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);
  // Its height in a list `width` points wide.
  static double cellHeight(double width);
  void layoutSubviews() override;

  QString titleString() const { return titleString_; }
  void setTitleString(const QString &title);
  QString detailString() const { return detailString_; }
  void setDetailString(const QString &detail);

  QLabel *titleLabel() const { return titleLabel_; }
  QLineEdit *detailLabel() const { return detailLabel_; }

 private:
  QString titleString_, detailString_;
  QLabel *titleLabel_;
  QLineEdit *detailLabel_;
};

class EditMyInfoHeightCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit EditMyInfoHeightCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);
  // Its height in a list `width` points wide.
  static double cellHeight(double width);
  void layoutSubviews() override;

  QString titleString() const { return titleString_; }
  void setTitleString(const QString &title);
  QString detailString() const { return detailString_; }
  void setDetailString(const QString &detail);

  QLabel *titleLabel() const { return titleLabel_; }
  QLineEdit *detailLabel() const { return detailLabel_; }
  QLabel *measureLabel() const { return measureLabel_; }

 private:
  QString titleString_, detailString_;
  QLabel *titleLabel_;
  QLineEdit *detailLabel_;
  QLabel *measureLabel_;
};

class MyFavourateCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit MyFavourateCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);
  static double cellHeight() { return 100; }
};
