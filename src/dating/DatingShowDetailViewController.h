#pragma once
// One dating profile from the dating host: photos, the owner's details, the
// basic-data card and the mate-preference card, with a footer bar. Type 1
// shows another member's profile (follow button), type 0 the member's own
// (edit button and the "关注" bar item). A failed load closes the page.
#include <QVariantMap>

#include "DatingDetailCardCells.h"
#include "DatingDetailSecondTableViewCell.h"
#include "TableView.h"
#include "ViewController.h"

class DatingShowDetailFooterView;

class DatingShowDetailViewController : public ui::ViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public DatingDetailSecondTableViewCellDelegate,
                                       public DatingDetailThirdTableViewCellDelegate,
                                       public DatingDetailLastTableViewCellDelegate {
  Q_OBJECT
 public:
  static const QString kLoadFailedHint;  // "数据拉取失败"

  explicit DatingShowDetailViewController(QObject *parent = nullptr);

  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  QString cruid() const { return cruid_; }
  void setCruid(const QString &cruid) { cruid_ = cruid; }
  QVariantMap data() const { return data_; }
  bool hasData() const { return hasData_; }

  void viewDidLoad() override;
  void getDataWithCRUID(const QString &cruid);
  void attentionItemPressed();

  ui::TableView *tableView() const { return tableView_; }
  DatingShowDetailFooterView *footerView() const { return footer_; }

  // Table.
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  // Rows.
  void attentionButtonPressed() override {}
  void attentionChanged(const QString &id, bool following) override;
  void editButtonPressed() override;
  void datingDetailThirdTableViewCellEditAction() override {}
  void datingDetailLastTableViewCellEditAction() override {}

 protected:
  void viewDidLayoutSubviews() override;

 private:

  int type_ = 0;
  QString cruid_;
  QVariantMap data_;
  bool hasData_ = false;
  ui::TableView *tableView_ = nullptr;
  DatingShowDetailFooterView *footer_ = nullptr;
};
