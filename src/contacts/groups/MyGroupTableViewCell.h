#pragma once
// A row of the my-groups list (and of the people-nearby list): a round head
// picture, the name, the circle mark and the created or joined mark; the
// address line is hidden until a page shows it.
#include "TableView.h"

class QLabel;

class MyGroupTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit MyGroupTableViewCell(const QString &reuseIdentifier = QStringLiteral("groupIdentifier"));
  QLabel *headerView() const { return headerView_; }
  QLabel *nameLabel() const { return nameLabel_; }
  QLabel *address() const { return address_; }
  QLabel *isQZQImg() const { return isQZQImg_; }
  QLabel *isJoinImg() const { return isJoinImg_; }
  bool isJoinQun() const { return isJoinQun_; }
  // YES: the member made the group ("chuangqun"); NO: he joined it ("jiaqun").
  void setIsJoinQun(bool created);

  static constexpr int kHeaderSide = 50;

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void placeParts();
  QLabel *headerView_;
  QLabel *nameLabel_;
  QLabel *address_;
  QLabel *isQZQImg_;
  QLabel *isJoinImg_;
  bool isJoinQun_ = false;
};
