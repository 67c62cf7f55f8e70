#pragma once
// "写信": the recipient's true name and mobile number, then "下一步" opens
// the editor for a new letter to that person.
#include <QPointer>
#include <QStringList>

#include "BaseRootViewController.h"
#include "LetterCommitCell.h"
#include "LetterCommonCell.h"
#include "TableView.h"

class LettersWriteViewController : public BaseRootViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public LetterCommonCellDelegate,
                                   public LetterCommitCellDelegate {
  Q_OBJECT
 public:
  explicit LettersWriteViewController(QObject *parent = nullptr);

  ui::TableView *receverTable();
  QStringList inputMessageArr() const { return inputMessageArr_; }
  // A chosen contact: name, phone and member id ("" for one who is no member).
  void setChosenContact(const QString &name, const QString &phone, const QString &cruid);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void inputMessageDidEditEndWithString(const QString &text, const ui::IndexPath &index) override;
  void commitButtonPressed() override;
  // "通讯录好友": the address book in pick mode; the pick fills the form.
  void actionButtonPressed() override;
  void tapped();
  // The mobile numbers the letters accept, the whole text matched.
  static bool valiMobile(const QString &mobile);

  int numberOfSectionsInTableView(ui::TableView *) override { return 2; }
  int numberOfRowsInSection(ui::TableView *, int section) override { return section == 0 ? 2 : 1; }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForHeaderInSection(ui::TableView *tableView, int section) override;
  QWidget *viewForHeaderInSection(ui::TableView *tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 private:
  QPointer<ui::TableView> receverTable_;
  QStringList titleArray_, placeholderArr_, headerArray_, inputMessageArr_;
};
