#pragma once
// One comment or reply on a post's page: "name:text" or "name回复name:text",
// the names in blue, on a pale block whose height follows the text.
#include <QVariantMap>

#include "TableViewCell.h"

class AttLabel;
class QLabel;

class SupplyCommentCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit SupplyCommentCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                             QWidget *parent = nullptr);

  // The larger of 10u + 12 and the text's height for the width W - 40, plus
  // 12, in a row W wide.
  static double cellHeightWithDic(const QVariantMap &comment, double width);
  // The text shown for a comment.
  static QString textForComment(const QVariantMap &comment);

  QVariantMap PLDic() const { return PLDic_; }
  void setPLDic(const QVariantMap &comment);

  QLabel *backgroudView1() const { return backgroudView1_; }
  AttLabel *PLLabel() const { return PLLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  QVariantMap PLDic_;
  QLabel *backgroudView1_;
  AttLabel *PLLabel_;
};
