#pragma once
// A request to join one of the member's circles: the applicant's avatar and
// name, and which circle they ask for.
#include <QLabel>
#include <QVariant>

#include "CircleCellKit.h"
#include "TableViewCell.h"

class JudgeMessageTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit JudgeMessageTableViewCell(const QString &reuseIdentifier, QWidget *parent = nullptr);

  QLabel *userHeader() const { return userHeader_; }
  QLabel *nameLabel() const { return nameLabel_; }
  QLabel *detailLabel() const { return detailLabel_; }
  // A `CircleJoinRequest`.
  void setRequest(const QVariantMap &request);

  void layoutSubviews() override;

 private:
  CircleCellKit::RingedAvatar *userHeader_;
  QLabel *nameLabel_;
  QLabel *detailLabel_;
};
