#pragma once
// Two rows of the member detail page: a grey section title
// (PersonalHeaderViewCell) and an icon with one line of detail text
// (PersonalInformationCell), which the "me" tab uses too.
#include <QColor>
#include <QLabel>

#include "Screen.h"
#include "TableViewCell.h"

namespace ui {
class ImageView;
}

class PersonalHeaderViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit PersonalHeaderViewCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                                  QWidget *parent = nullptr);
  // 14k + 20: 34 at 320 points, for a row `width` points wide.
  static double cellHeight(double width);
  QLabel *headerLabel() const { return headerLabel_; }
  void setHeaderLabelText(const QString &text);

 protected:
  void layoutSubviews() override;

 private:
  QLabel *headerLabel_;
};

class PersonalInformationCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit PersonalInformationCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                                   QWidget *parent = nullptr);
  // 30k + 10: 40 at 320 points, for a row `width` points wide.
  static double cellHeight(double width);

  ui::ImageView *img() const { return img_; }
  QLabel *detailLabel() const { return detailLabel_; }
  QWidget *lineLabel() const { return lineLabel_; }
  QString imgString() const { return imgString_; }

  void setImgString(const QString &name);
  void setDetailString(const QString &text);
  void setDetailColor(const QColor &color);
  void setShowAccessory(bool show);

 protected:
  void layoutSubviews() override;

 private:
  // Places the parts, fonts included, for the row's width.
  void layoutRow();

  // The width and growth the row was last laid out at.
  ui::LaidOutSize laidOut_;
  QString imgString_;
  ui::ImageView *img_;
  QLabel *detailLabel_;
  QWidget *lineLabel_;
};
