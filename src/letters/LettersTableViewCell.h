#pragma once
// A row of the letter box: the other party's avatar and name, the subject,
// the time and the first two lines of the decoded body; draft rows add an
// edit icon that hands the record to the delegate. The body is decoded only
// when a row is filled, so only rows on screen pay for it.
#include <QPointer>

#include "LettesTableViewCellModel.h"
#include "TableViewCell.h"

class QLabel;
class QPushButton;
namespace ui {
class ImageView;
}

class LettersTableViewCellDelegate {
 public:
  virtual ~LettersTableViewCellDelegate() = default;
  virtual void editActionWithData(const QVariantMap &data) = 0;
};

class LettersTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  LettersTableViewCell(CellStyle style, const QString &reuseIdentifier, int type);

  int type() const { return type_; }
  const LettesTableViewCellModel &model() const { return model_; }
  void setModel(const LettesTableViewCellModel &model);
  void setDelegate(LettersTableViewCellDelegate *delegate) { delegate_ = delegate; }

  ui::ImageView *userHeader() const { return userHeader_; }
  QLabel *nameLabel() const { return nameLabel_; }
  QLabel *detailLabel() const { return detailLabel_; }
  QLabel *contentLabel() const { return contentLabel_; }
  QLabel *timeLabel() const { return timeLabel_; }
  QPushButton *editIcon() const { return editIcon_; }

  void actionTap();
  void layoutSubviews() override;

 private:
  void initializeUserInterface();
  void assignData();
  void elideBody();

  int type_ = 0;
  LettesTableViewCellModel model_;
  LettersTableViewCellDelegate *delegate_ = nullptr;
  ui::ImageView *userHeader_ = nullptr;
  QLabel *nameLabel_ = nullptr, *detailLabel_ = nullptr, *contentLabel_ = nullptr, *timeLabel_ = nullptr;
  QPushButton *editIcon_ = nullptr;
  QString body_;  // the letter's text on one line, before it is cut to fit
};
