#pragma once
// The letter box: type 0 the inbox ("信箱", unread and read tabs, each kept
// while the other shows), 1 the sent record ("记录"), 2 the drafts ("草稿").
// Pages come from the API host; a row opens the reader and tells the host
// it was opened, a swipe deletes it, a draft's edit icon reopens the editor.
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include "BaseRootViewController.h"
#include "LettersTableViewCell.h"
#include "ListLoads.h"
#include "TableView.h"

class TabStrip;

class LettersSentViewControllerDelegate {
 public:
  virtual ~LettersSentViewControllerDelegate() = default;
  // YES while the unread list holds letters.
  virtual void shouldShowRedLabel(bool show) = 0;
};

class LettersSentViewController : public BaseRootViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public LettersTableViewCellDelegate {
  Q_OBJECT
 public:
  static const QString kListPath;  // "api/ViewData/Get_c_CorrespondenceAction", after the API host
  static const QString kCellId;    // "LettersTableViewCellIdentifier"

  explicit LettersSentViewController(QObject *parent = nullptr);

  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  void setDelegate(LettersSentViewControllerDelegate *delegate) { delegate_ = delegate; }

  ui::TableView *tableView();
  TabStrip *segmentControl();
  QVariantMap &para();
  qint64 pageIndex() const { return pageIndex_; }
  qint64 unReadPageIndex() const { return unReadPageIndex_; }
  qint64 readPageIndex() const { return readPageIndex_; }
  const QVariantList &dataSource() const { return dataSource_; }
  const QVariantList &unReadDataSource() const { return unReadDataSource_; }
  const QVariantList &readDataSource() const { return readDataSource_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void initUI();
  void getData();
  void requestDataIsLoadMore(bool loadMore);
  void segmentedControlChangedValue(TabStrip *strip);
  void setreadWithIndex(const ui::IndexPath &indexPath);
  void requestDeleteLetterWithPara(const QVariantMap &para, const ui::IndexPath &indexPath);
  void editActionWithData(const QVariantMap &data) override;
  static QVariantList dealLetterData(const QVariantMap &record);

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  bool canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return true; }
  void commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                          const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return 90; }
  double heightForHeaderInSection(ui::TableView *, int) override { return 10; }
  double heightForFooterInSection(ui::TableView *, int) override { return 1; }
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 private:
  // `gone` names letters deleted or read here after the page was asked.
  void handleList(const QVariant &reply, bool loadMore, int tab, qint64 page, const QSet<QString> &gone = {});
  // A letter taken off the list here (deleted, or read off the unread tab).
  void removedHere(const QString &id);
  // The unread tab is shown (inbox only).
  bool onUnreadTab() const;
  void tellRedLabel();

  int type_ = 0;
  LettersSentViewControllerDelegate *delegate_ = nullptr;
  QPointer<ui::TableView> tableView_;
  QPointer<TabStrip> segmentControl_;
  QVariantMap para_;
  bool paraMade_ = false;
  qint64 pageIndex_ = 1, unReadPageIndex_ = 1, readPageIndex_ = 1;
  // First pages and next pages of the list shown.
  ListLoads firstPages_, nextPages_;
  // The sent record's and drafts' last page that came back.
  qint64 loadedPageIndex_ = 1;
  QVariantList dataSource_, unReadDataSource_, readDataSource_;
};
