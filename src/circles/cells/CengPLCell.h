#pragma once
// One reply under a floor: "name 楼主：回复 name：text" (or 层主, or no
// mark), the replier's name in green, the mark in blue, "回复" in grey.
#include <QString>
#include <QVariantMap>

#include "AttLabel.h"
#include "TableViewCell.h"

class CengPLCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  CengPLCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent = nullptr);
  static CengPLCell *initWithStyle(CellStyle style, const QString &reuseIdentifier);

  // The line as shown: the publisher's mark first, then the floor writer's.
  // hasMark tells whether it carries one of the two.
  static QString composeLine(const QVariantMap &reply, const QString &FBZId, const QString &cengOwnerId,
                             bool *hasMark = nullptr);
  // The row's height in a table `width` wide: the composed line's height + 20.
  static double heightForReply(const QVariantMap &reply, const QString &FBZId, const QString &cengOwnerId,
                               double width);
  void layoutSubviews() override;

  QString FBZId() const { return FBZId_; }
  void setFBZId(const QString &id) { FBZId_ = id; }
  QString CengOwnerId() const { return CengOwnerId_; }
  void setCengOwnerId(const QString &id) { CengOwnerId_ = id; }
  QVariantMap perCengPLDic() const { return perCengPLDic_; }
  void setPerCengPLDic(const QVariantMap &reply);

  AttLabel *subPLAttLabel() const { return subPLAttLabel_; }

 private:
  // The composed line in the font and width of the row as it is now.
  void showLine();

  QString FBZId_;
  QString CengOwnerId_;
  QVariantMap perCengPLDic_;
  AttLabel *subPLAttLabel_;
};
