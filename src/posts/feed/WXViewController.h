#pragma once
// The one screen that lists status posts: the friends' feed, the circle
// friends' feed with its order menu and search, the followed members'
// posts, one member's posts and a keyword search. Pages come from the list
// request one at a time; every row's heights are measured once, when its
// page arrives, and scrolling only reads them.
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include "BaseRootViewController.h"
#include "ListLoads.h"
#include "RkSelectMenuView.h"
#include "SearchView.h"
#include "StatusPostFeedStore.h"
#include "StatusPostRequests.h"
#include "TableView.h"
#include "WFMessageBody.h"
#include "WXViewDetailController.h"
#include "YMTextData.h"
#include "YMTableViewCell.h"
#include "YMReplyInputView.h"
#include <QHash>

class QPushButton;
class WFPopView;
class YMButton;
namespace ui {
class ImageView;
}

class WXViewController : public BaseRootViewController,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate,
                         public RkSelectMenuViewDelegate,
                         public SearchViewDelegate,
                         public WXViewDetailControllerDelegate,
                         public cellDelegate,
                         public InputDelegate {
  Q_OBJECT
 public:
  static constexpr int kFriendsFeed = 0;
  static constexpr int kMemberFeed = 1;
  static constexpr int kCircleFriendsFeed = 2;
  static constexpr int kFollowedFeed = 3;
  static constexpr int kSearchFeed = 4;
  static constexpr int kFollowedMemberFeed = 5;
  // Rows this far beyond those on screen take their heights from full
  // layouts: with the rows on screen they stay within the layouts kept.
  static constexpr int kRowsNearSight = 8;
  static inline const QString &kListPath = StatusPostRequests::kListPath;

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

  // The actions on the row of selectedRow().
  void addLike();
  void stepAction();
  void replyMessage();
  // The operation button of a row: opens or closes the pop-up.
  void replyAction(YMButton *button);
  WFPopView *operationView();
  // The pop-up's choice: 0 comment, 1 like, 2 dislike.
  void operationChosen(int tag);
  // The liker name the member's last like on this post took off the shown
  // names; kept per post.
  QString lastFaver(const QString &postId) const { return lastFaver_.value(postId); }
  // Followed: the follow list holds the poster, or the relation is 2 or 3.
  static bool dealCellAttentionButtonSelectedWithCRUID(const QString &cruid, const QVariant &relation);
  // The large pictures' addresses of a row's paths, and the index the
  // tapped one has among them (-1 when it was left out).
  static QVariantList largePictureURLs(const QStringList &paths, int tapped, int *index);

  // cellDelegate
  void changeFoldState(const YMTextData &data, int row) override;
  void showImageViewWithImageViews(const QStringList &paths, int index) override;
  void clickRichText(int row, int replyIndex) override;
  void longClickRichText(int row, int replyIndex) override;
  void showPeopleWithName(const QString &name, int index, int row) override;
  void didDeleteStateWithStamp(int row) override;
  void userHeaderViewTapedWithIndex(int row) override;
  void TextViewTapedWithIndex(int row) override;
  void attentionButtonPressedWithIndex(int row) override;
  void attentionChangedWithIndex(int row, const QString &posterId) override;
  // InputDelegate
  void YMReplyInputWithReply(const QString &replyText, int appendTag) override;
  void destorySelf() override;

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
  void scrollViewDidScroll(ui::TableView *tableView) override;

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
  // Every loaded record, read back from what the feed holds (for tests).
  QVariantList dataSource() const { return dataSource_.toList(); }
  qsizetype postCount() const { return dataSource_.size(); }
  const StatusPostRecords &records() const { return dataSource_; }
  const StatusPostBodies &contentDataSource() const { return contentDataSource_; }
  const StatusPostLayouts &tableDataSource() const { return tableDataSource_; }
  ui::TableView *mainTable() const { return mainTable_; }
  SearchView *searchView() const { return searchView_; }
  RkSelectMenuView *selectMenuView() const { return selectMenuView_; }
  QPushButton *selectedButton() const { return selectedButton_; }
  QWidget *selectedImgView() const { return selectedImgView_; }
  int selectedRow() const { return selectedRow_; }
  void setSelectedRow(int row) { selectedRow_ = row; }
  int replyIndex() const { return replyIndex_; }
  YMReplyInputView *replyView() const { return replyView_; }
  // True while a list request is out.
  bool isLoading() const { return listRunning_; }

 private:
  explicit WXViewController(QObject *parent = nullptr);
  enum class ListMode { First, Refresh, More };
  QVariantMap listParameters();
  void sendList(ListMode mode);
  // `gone` names posts deleted here after the list was asked.
  void handleList(ListMode mode, const QVariant &reply, const QSet<QString> &gone = {});
  void handleListFailure(ListMode mode, const QString &error);
  void finishRequest(ListMode mode);
  void fetchBuddiesThenLoad();
  QList<WFMessageBodyPtr> modelsOf(const QVariantList &records) const;
  // Lays out rows from `from` on and appends them; older rows keep theirs.
  void calculateHeight(const QList<WFMessageBodyPtr> &models);
  void initTableview();
  void viewDidLayoutSubviews() override;
  QRect searchFrame();
  QRect tableFrame();
  void setTitleTouches(bool on);
  void closeMenu(std::function<void()> done);
  void pushDetail(int row, int type, bool pl);
  bool ownId(const QVariant &id) const;
  // The row of the post with that id in the current list; -1 when gone.
  int rowOfPost(const QString &postId) const;
  // The row takes its item model again with a new like line.
  void relayoutFavour(int row);
  int textTapDetailType() const;
  ui::ViewController *gatePresenter();

  int type_ = kFriendsFeed;
  QString cruid_;
  QString buddynames_;
  qint64 pageIndex_ = 1;
  qint64 pageBeforeRefresh_ = 1;
  QString keyWord_ = QStringLiteral("时间排序");
  QString URLString_;
  QVariantMap para_;
  QVariantMap requestDic_;
  StatusPostRecords dataSource_;
  StatusPostBodies contentDataSource_;
  StatusPostLayouts tableDataSource_;
  int selectedRow_ = -1;
  int replyIndex_ = -1;
  QHash<QString, QString> lastFaver_;
  QPointer<WFPopView> operationView_;
  QPointer<YMReplyInputView> replyView_;
  // The list's loads; the member's own change to a row makes those out stale.
  ListLoads loads_;
  bool listRunning_ = false;
  ListMode runningMode_ = ListMode::First;
  QPointer<ui::TableView> mainTable_;
  QPointer<SearchView> searchView_;
  QPointer<RkSelectMenuView> selectMenuView_;
  QPointer<QPushButton> selectedButton_;
  QPointer<QWidget> selectedImgView_;
};
