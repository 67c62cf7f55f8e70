#pragma once
// A general choose list: records from a delegate placed in the sections of
// the language's alphabetic index, headers and an index, rows marked and the
// marked records handed back. Blocks of the owner give the sort text, the
// order within a section, the rows, their heights and what a tap does.
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

#include "IndexPath.h"
#include "TableView.h"
#include "ViewController.h"

class EMChooseViewController;
class IndexedCollation;
#include <QPushButton>

class EMChooseViewDelegate {
 public:
  virtual ~EMChooseViewDelegate() = default;
  virtual QVariantList viewControllerLoadDataSource(EMChooseViewController *page) { return {}; }
  virtual bool respondsToViewControllerLoadDataSource() const { return true; }
  // Yes lets the page close.
  virtual bool viewControllerDidFinishSelectedSources(EMChooseViewController *page, const QVariantList &sources) {
    return true;
  }
  virtual bool respondsToViewControllerDidFinishSelectedSources() const { return true; }
};

class EMChooseViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
  Q_OBJECT
 public:
  // The texts behind the keys "down", "choose" and "loadData".
  static QString localized(const QString &key);

  explicit EMChooseViewController(QObject *parent = nullptr);
  ~EMChooseViewController() override;

  EMChooseViewDelegate *delegate() const { return delegate_; }
  void setDelegate(EMChooseViewDelegate *delegate) { delegate_ = delegate; }
  bool defaultEditing() const { return defaultEditing_; }
  void setDefaultEditing(bool on) { defaultEditing_ = on; }
  bool showAllIndex() const { return showAllIndex_; }
  void setShowAllIndex(bool on) { showAllIndex_ = on; }

  std::function<QString(const QVariant &)> objectComparisonStringBlock;
  std::function<bool(const QVariant &, const QVariant &)> comparisonObjectSelector;  // "comes before"
  std::function<void(EMChooseViewController *)> viewDidLoadBlock;
  std::function<ui::TableViewCell *(ui::TableView *, const ui::IndexPath &)> cellForRowAtIndexPathBlock;
  std::function<double(const QVariant &)> heightForRowAtIndexPathCompletion;
  std::function<void(const QVariant &)> didSelectRowAtIndexPathCompletion;

  QList<QVariantList> dataSource() const { return dataSource_; }
  QStringList sectionTitles() const { return sectionTitles_; }
  QList<ui::IndexPath> selectedIndexPaths() const { return selectedIndexPaths_; }
  ui::TableView *tableView() const { return tableView_; }
  QPushButton *rightButton() const { return rightButton_; }
  bool isMarking() const { return marking_; }
  // The index down the right edge.
  QStringList sectionIndexTitles() const;
  // -1 for a missing or empty text.
  int sectionForString(const QString &text) const;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void loadDataSource();
  QList<QVariantList> sortRecords(const QVariantList &records);
  void chooseAction();
  void doneAction();
  // A row joins the marks once; unmarking removes it. A tap in marking mode
  // marks an unmarked row and unmarks a marked one.
  void markRow(const ui::IndexPath &path);
  void unmarkRow(const ui::IndexPath &path);

  int numberOfSectionsInTableView(ui::TableView *tableView) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForHeaderInSection(ui::TableView *tableView, int section) override;
  QWidget *viewForHeaderInSection(ui::TableView *tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 private:
  void setMarking(bool on);
  EMChooseViewDelegate *delegate_ = nullptr;
  bool defaultEditing_ = false;
  bool showAllIndex_ = false;
  bool marking_ = false;
  std::shared_ptr<const IndexedCollation> indexCollation_;
  QList<QVariantList> dataSource_;
  QStringList sectionTitles_;
  QList<ui::IndexPath> selectedIndexPaths_;
  QPointer<ui::TableView> tableView_;
  QPointer<QPushButton> rightButton_;
};
