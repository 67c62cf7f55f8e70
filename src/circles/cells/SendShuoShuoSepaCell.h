#pragma once
// The empty light-grey row between the picture strip and the rest of the
// circle publish form.
#include "TableViewCell.h"

class SendShuoShuoSepaCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit SendShuoShuoSepaCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                                QWidget *parent = nullptr)
      : ui::TableViewCell(style, reuseIdentifier, parent) {
    setSelectionStyle(SelectionStyle::None);
    setBackgroundColor(QColor(240, 240, 240));
  }
  static double cellHeight() { return 15; }
};
