#pragma once
// "选择好友": every friend in one plain list with a tick button; "确定" pops
// the page and hands the ticked entries ({image, name, cruID}, in ticking
// order) to the delegate. The names ticked show under the list.
#include <QPointer>
#include <QVariantList>

#include "BaseRootViewController.h"
#include "PageDelegates.h"
#include "ChoosePersonTableViewCell.h"
#include "TableView.h"


class ChoosePerosonSeeOrNoViewController : public BaseRootViewController,
                                           public ui::TableViewDataSource,
                                           public ui::TableViewDelegate,
                                           public ChoosePersonTableViewCellDelegate {
  Q_OBJECT
 public:
  static inline const QString kCellId = QStringLiteral("ChoosePerosonSeeOrNoViewController");

  explicit ChoosePerosonSeeOrNoViewController(QObject *parent = nullptr);
  ~ChoosePerosonSeeOrNoViewController() override;
  // Stores the text; nothing reads it.
  static ChoosePerosonSeeOrNoViewController *initWithAT(const QString &identifier);

  ChoosePerosonSeeOrNoViewControllerDelegate *delegate() const { return delegate_; }
  void setDelegate(ChoosePerosonSeeOrNoViewControllerDelegate *delegate) { delegate_ = delegate; }
  QVariantList dataSource() const { return dataSource_; }
  QVariantList selectedPersons() const { return selectedPersons_; }
  ui::TableView *tableView() const { return tableView_; }
  QLabel *friends() const { return friends_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void didChosedFreinds();

  // {image: yl2, name: yl3, cruID: "%@"} of a roster summary.
  static QVariantMap pickEntry(const QVariantMap &summary);
  // Ticked entries are found by id, never by name.
  static qsizetype indexOfEntry(const QVariantList &list, const QVariantMap &entry);

  void cellButtonDidClicked(QPushButton *button, const QVariantMap &userInfo) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 private:
  void build();
  ChoosePerosonSeeOrNoViewControllerDelegate *delegate_ = nullptr;
  QString identifier_;
  QVariantList dataSource_;
  QVariantList selectedPersons_;
  QPointer<ui::TableView> tableView_;
  QPointer<QLabel> friends_;
};
