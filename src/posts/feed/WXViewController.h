#pragma once
// The one screen that lists status posts: the friends' feed, the circle
// friends' feed with its order menu and search, the followed members'
// posts, one member's posts and a keyword search. Pages come from the list
// request one at a time; every row's heights are measured once, when its
// page arrives, and scrolling only reads them.
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include "BaseRootViewController.h"
#include "RkSelectMenuView.h"
#include "SearchView.h"
#include "TableView.h"
#include "WFMessageBody.h"
#include "WXViewDetailController.h"
#include "YMTextData.h"

class QPushButton;
namespace ui {
class ImageView;
}

class WXViewController : public BaseRootViewController,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate,
                         public RkSelectMenuViewDelegate,
                         public SearchViewDelegate,
                         public WXViewDetailControllerDelegate {
  Q_OBJECT
 public:
  static constexpr int kFriendsFeed = 0;
  static constexpr int kMemberFeed = 1;
  static constexpr int kCircleFriendsFeed = 2;
  static constexpr int kFollowedFeed = 3;
  static constexpr int kSearchFeed = 4;
  static constexpr int kFollowedMemberFeed = 5;
  static const QString kListPath;  // "api/ViewData/GetSincerityRings_All"

  static WXViewController *initWithWXControllerType(int type, const QString &cruid);
  ~WXViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // A new parameter dictionary of the list request; sets the title.
  QVariantMap getPragma();
  void initData();
  void tableviewRefeshData();
  void tableViewLoadMoreData();
  // The counter line under a row: likes, comments and, where shown, dislikes.
  QString getZandPLNumberStr(const QVariantMap &record) const;
  // The height of a row laid out by `data`.
  static double rowHeight(const YMTextData &data);
  // The kind of post the detail page is opened with from a row tap.
  int detailTypeForRow(int row) const;

  void addStateViewController();
  void searchBarPressed();
  void selectButtonAction();
  void imgAction();

  void doneButtonPressedWithValue(const QString &text) override;
  void cellDidSelectedWithIndex(int index, const QString &keyWord) override;
  void celldidCancelSelect() override;
  void shouldRefreshWithData(const QVariantMap &record) override;

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  int ViewControllerType() const { return type_; }
  QString cruid() const { return cruid_; }
  QString buddynames() const { return buddynames_; }
  void setBuddynames(const QString &names) { buddynames_ = names; }
  qint64 pageIndex() const { return pageIndex_; }
  QString keyWord() const { return keyWord_; }
  void setKeyWord(const QString &keyWord) { keyWord_ = keyWord; }
  QString URLString() const { return URLString_; }
  QVariantMap para() const { return para_; }
  QVariantMap requestDic() const { return requestDic_; }
  QVariantList dataSource() const { return dataSource_; }
  const QList<WFMessageBodyPtr> &contentDataSource() const { return contentDataSource_; }
  const QList<YMTextData> &tableDataSource() const { return tableDataSource_; }
  ui::TableView *mainTable() const { return mainTable_; }
  SearchView *searchView() const { return searchView_; }
  RkSelectMenuView *selectMenuView() const { return selectMenuView_; }
  QPushButton *selectedButton() const { return selectedButton_; }
  QWidget *selectedImgView() const { return selectedImgView_; }
  int selectedRow() const { return selectedRow_; }
  // True while a list request is out.
  bool isLoading() const { return listRunning_; }

 private:
  explicit WXViewController(QObject *parent = nullptr);
  enum class ListMode { First, Refresh, More };
  QVariantMap listParameters();
  void sendList(ListMode mode);
  void handleList(ListMode mode, const QVariant &reply);
  void handleListFailure(ListMode mode, const QString &error);
  void finishRequest(ListMode mode);
  void fetchBuddiesThenLoad();
  QList<WFMessageBodyPtr> modelsOf(const QVariantList &records) const;
  // Lays out rows from `from` on and appends them; older rows keep theirs.
  void calculateHeight(const QList<WFMessageBodyPtr> &models);
  void initTableview();
  void setTitleTouches(bool on);
  void closeMenu(std::function<void()> done);
  void pushDetail(int row, int type, bool pl);
  bool ownId(const QVariant &id) const;

  int type_ = kFriendsFeed;
  QString cruid_;
  QString buddynames_;
  qint64 pageIndex_ = 1;
  qint64 pageBeforeRefresh_ = 1;
  QString keyWord_ = QStringLiteral("时间排序");
  QString URLString_;
  QVariantMap para_;
  QVariantMap requestDic_;
  QVariantList dataSource_;
  QList<WFMessageBodyPtr> contentDataSource_;
  QList<YMTextData> tableDataSource_;
  int selectedRow_ = -1;
  quint64 listSerial_ = 0;
  bool listRunning_ = false;
  ListMode runningMode_ = ListMode::First;
  QPointer<ui::TableView> mainTable_;
  QPointer<SearchView> searchView_;
  QPointer<RkSelectMenuView> selectMenuView_;
  QPointer<QPushButton> selectedButton_;
  QPointer<QWidget> selectedImgView_;
};
