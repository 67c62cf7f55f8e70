#pragma once
// A titled text row of a post's page (content, place, date): the title at
// the left, the grey text wrapped beside it.
#include <QString>

#include "TableViewCell.h"

class QLabel;

class SupplyContentCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit SupplyContentCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                             QWidget *parent = nullptr);

  // The text's height for the width W - 60u - 20, plus 20, in a row W wide.
  static double cellHeightWithDetailString(const QString &text, double width);

  QString titleString() const { return titleString_; }
  void setTitleString(const QString &text);
  QString detailString() const { return detailString_; }
  void setDetailString(const QString &text);

  QLabel *titleLabel() const { return titleLabel_; }
  QLabel *contentLabel() const { return contentLabel_; }
  QLabel *lineLabel() const { return lineLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  QString titleString_;
  QString detailString_;
  QLabel *titleLabel_;
  QLabel *contentLabel_;
  QLabel *lineLabel_;
};
