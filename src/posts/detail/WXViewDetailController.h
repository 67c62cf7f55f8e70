#pragma once
#include <optional>
// One status post on its own: the post as the feed shows it, with up to 30
// liker names and every comment placed under what it answers, and what the
// member can do on it (like, dislike, comment, reply, delete, report). The
// post is asked for alone through the feed's list request; its layout is
// measured on a worker thread and handed to the table on the main thread.
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include "BaseRootViewController.h"
#include "ListLoads.h"
#include "ReportSheet.h"
#include "ReportTableView.h"
#include "Screen.h"
#include "TableView.h"
#include "WFMessageBody.h"
#include "YMReplyInputView.h"
#include "YMTableViewCell.h"
#include "YMTextData.h"

#include "BackGroundView.h"
class WFPopView;
class YMButton;

// The opener that hears of changes made on the detail page.
class WXViewDetailControllerDelegate {
 public:
  virtual ~WXViewDetailControllerDelegate() = default;
  virtual void shouldRefreshWithData(const QVariantMap &record) {}
};

class WXViewDetailController : public BaseRootViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public cellDelegate,
                               public InputDelegate,
                               public ReportTableViewDelegate {
  Q_OBJECT
 public:
  static const QString kCommentPath;        // "API/AddSincerityRing_discuss"
  static const QString kDeleteCommentPath;  // "API/DeleteSincerityRing_discuss"

  // `type` is the opener's kind of post (3 own, 2 followed, 1 everybody,
  // 0 friends); `pl` opens the comment input at once.
  static WXViewDetailController *initWithID(const QString &postId, int type, bool pl);
  ~WXViewDetailController() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // A new parameter dictionary of the post request, kept in para().
  QVariantMap getPragma();
  void initData();
  void tableviewRefeshData();
  // The comment records in display order: each reply directly under what it
  // answers; a reply whose parent is not there goes to the end.
  static QVariantList dealPLData(const QVariantList &records, const QString &postId);
  // The item model of a post record, for the member `ownId`, with the
  // comments in the order of `ordered`.
  static WFMessageBodyPtr messageBody(const QVariantMap &record, const QVariantList &ordered, const QString &ownId,
                                      const QString &apiHost);
  // The row height of a layout.
  static double rowHeight(const YMTextData &data);
  // The width the texts are laid out at, for the screen width.
  static double textWidth(double screenWidth);

  // Actions.
  void replyAction(YMButton *button);
  WFPopView *operationView();
  // The action bar's choice: 0 comment, 1 like, 2 dislike.
  void operationChosen(int tag);
  void addLike();
  void stepAction();
  void replyMessage();
  // The delete sheet's "确定" for comment `index` of row `row`.
  void deleteComment(int row, int index);
  void JBButtonPressed();
  void requestReportCommitWithType(const QString &type);

  // cellDelegate
  void changeFoldState(const YMTextData &data, int row) override;
  void showImageViewWithImageViews(const QStringList &paths, int index) override;
  void clickRichText(int row, int replyIndex) override;
  void longClickRichText(int row, int replyIndex) override;
  void showPeopleWithName(const QString &name, int index, int row) override;
  void didDeleteStateWithStamp(int row) override;
  void userHeaderViewTapedWithIndex(int row) override;
  void TextViewTapedWithIndex(int) override {}
  void attentionButtonPressedWithIndex(int row) override;
  // InputDelegate
  void YMReplyInputWithReply(const QString &replyText, int appendTag) override;
  void destorySelf() override;
  // ReportTableViewDelegate
  void cancelBtnPressed() override;
  void okButtonPressedWithSelectedRow(int row) override;

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void scrollViewDidScroll(ui::TableView *tableView) override;

  QString postId() const { return postId_; }
  int type() const { return type_; }
  bool pl() const { return pl_; }
  WXViewDetailControllerDelegate *delegate() const { return delegate_; }
  void setDelegate(WXViewDetailControllerDelegate *delegate) { delegate_ = delegate; }
  QString urlEnd() const { return urlEnd_; }
  QString buddynames() const { return buddynames_; }
  QVariantMap para() const { return para_; }
  QVariantMap dataSource() const { return dataSource_; }
  QVariantList PLData() const { return PLData_; }
  QVariantList PLArray() const { return PLArray_; }
  const QList<WFMessageBodyPtr> &contentDataSource() const { return contentDataSource_; }
  const QList<YMTextData> &tableDataSource() const { return tableDataSource_; }
  ui::TableView *mainTable() const { return mainTable_; }
  YMReplyInputView *replyView() const { return replyView_; }
  int replyIndex() const { return replyIndex_; }
  int selectedRow() const { return selectedRow_; }
  // The report sheet ("选择举报类型"), hidden at rest below the page.
  ReportTableView *reportTable() { return report_.table(); }
  BackGroundView *backgroundView() { return report_.background(); }
  // True while a post request or a layout is under way.
  bool isBusy() const { return requestRunning_ || layoutPending_; }
  // The report sheet's frames for the page's size: at rest and shown.
  QRect reportRestFrame() const { return report_.restFrame(); }
  QRect reportShownFrame() const { return report_.shownFrame(); }

 protected:
  void viewDidLayoutSubviews() override;

 private:
  explicit WXViewDetailController(QObject *parent = nullptr);
  void sendPost(bool first);
  void handlePost(bool first, const QVariant &reply, bool ok);
  void buildPost();
  // Lays out the post on a worker thread for the page's width; the table
  // takes it on the main thread. keepFolds: the rows keep their fold;
  // atOnce: on the main thread now (a resize: the rows never show laid out
  // for a width the page no longer has).
  void loadTextData(bool keepFolds = false, bool atOnce = false);
  void takeLayout(const QList<YMTextData> &local);
  void initTableview();
  bool isOwn(const QVariant &id) const;
  // The row takes its body again, its like line or comments measured anew.
  void relayoutFavour();
  void relayoutReplies(int row);
  void tellOpener();
  void openBar(const QString &placeholder, int tag, const QString &text);
  void openDeleteSheet(int row, int index);
  void closeReport();
  // The comment bar, when open, at the page's bottom across its width.
  void placeReplyView();
  ui::ViewController *gatePresenter();

  QString postId_;
  int type_ = 0;
  bool pl_ = false;
  WXViewDetailControllerDelegate *delegate_ = nullptr;
  QString urlEnd_;
  QString buddynames_;
  QVariantMap para_;
  QVariantMap dataSource_;
  QVariantList PLData_;
  QVariantList PLArray_;
  QList<WFMessageBodyPtr> contentDataSource_;
  QList<YMTextData> tableDataSource_;
  int selectedRow_ = -1;
  int replyIndex_ = -1;
  // The comment being answered, as the member tapped it.
  std::optional<WFReplyBody> answered_;
  bool requestRunning_ = false;
  bool layoutPending_ = false;
  // The post's loads; the member's like or dislike makes those out stale.
  ListLoads loads_;
  quint64 layoutSerial_ = 0;
  // The page's width and growth the texts were last laid out for.
  ui::LaidOutSize textsFor_;
  QPointer<ui::TableView> mainTable_;
  QPointer<YMReplyInputView> replyView_;
  QPointer<WFPopView> operationView_;
  ReportSheet report_;
};
