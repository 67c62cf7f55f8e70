#pragma once
// The page of one supply or demand post: poster and favourite, pictures,
// content, place and date, the like / dislike / comment counts, the likers,
// the comments and replies; the contact footer at the bottom and a comment
// bar that rises with the keyboard. A tap on another member's comment
// answers it; any scroll of the table goes back to commenting the post.
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "ActionWindow.h"
#include "BaseRootViewController.h"
#include "CircleShuoShuoFooterView.h"
#include "EmojiKeyboard.h"
#include "ListLoads.h"
#include "Screen.h"
#include "SupplyActionCell.h"
#include "SupplyDetailFooterView.h"
#include "SupplyHeaderCell.h"
#include "SupplyImgsCell.h"
#include "TableView.h"

struct Notification;

class SupplyDetailViewController : public BaseRootViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public SupplyHeaderCellDelegate,
                                   public SupplyImgCellDelegate,
                                   public SupplyActionCellDelegate,
                                   public SupplyDetailFooterViewDelegate,
                                   public CircleShuoShuoFooterViewDelegate,
                                   public EmojiKeyboardListener,
                                   public ActionWindowDelegate {
  Q_OBJECT
 public:
  static const QString kDetailPath;     // "api/ViewData/Get_SupplyDemand"
  static const QString kReplyOwnerHint;  // "回复楼主"
  static const QString kActionPath;      // "api/ViewData/SupplyDemand_ActionData"
  static const QString kEmptyTextHint;   // "说点什么吧!!!"
  // The longest comment the host takes, and what the bar says past it.
  static constexpr int kCommentMaxLength = 2000;
  static const QString kCommentTooLongHint;  // "评论不能超过2000字"

  explicit SupplyDetailViewController(QObject *parent = nullptr);
  ~SupplyDetailViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;

  // ---- records and lists ----
  QVariantMap supplyDic() const { return supplyDic_; }
  void setSupplyDic(const QVariantMap &post) { supplyDic_ = post; }
  QVariantMap supplyDetailDic() const { return supplyDetailDic_; }
  // Keeps the detail record, reloads the table and hands it to the footer.
  void setSupplyDetailDic(const QVariantMap &detail);
  QVariantList giveYesArray() const { return giveYesArray_; }
  QVariantList PLMutableArr() const { return PLMutableArr_; }
  QStringList supplyDetailTitleArr() const { return supplyDetailTitleArr_; }
  QStringList supplyDetailDetailArr() const { return supplyDetailDetailArr_; }
  QVariantList actionMutableArr() const { return actionMutableArr_; }
  QVariantList actionStatusArr() const { return actionStatusArr_; }
  QStringList reportArr() const { return reportArr_; }
  int sendType() const { return sendType_; }
  int selectedRow() const { return selectedRow_; }
  bool showEmojiKeyboard() const { return showEmojiKeyboard_; }
  bool isChangeKeyboard() const { return isChangeKeyboard_; }
  int keyboardHeight() const { return keyboardHeight_; }

  // ---- views, each made on first use ----
  ui::TableView *supplyDetailTabel();
  SupplyDetailFooterView *supplyDetailFooterView();
  CircleShuoShuoFooterView *chatView();
  EmojiKeyboard *isEmojiView();

  // ---- loading ----
  // The thirteen texts of the query for one post.
  static QVariantMap detailQuery(const QString &cruid, const QString &postId);
  void requestSupplyDetail();
  // What the page does with a reply (an empty map when none came).
  void handleDetailReply(const QVariant &reply);
  // Rebuilds every list from a detail record.
  void handleDataWithData(const QVariantMap &data);

  // The bar's frame over a keyboard of this height, in the page's points.
  QRectF chatViewFrameOverKeyboard(double keyboardHeight);
  // The bar's frame at rest, just below the page (hidden there).
  QRectF chatViewRestingFrame();
  // The bar's frame in screen points now.
  QRect chatViewScreenFrame();

  // ---- keyboard ----
  void keyboardWasShown(const Notification &notification);
  void keyboardWillBeHidden(const Notification &notification);

  // ---- table ----
  int numberOfSectionsInTableView(ui::TableView *tableView) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForHeaderInSection(ui::TableView *tableView, int section) override { return 0; }
  double heightForFooterInSection(ui::TableView *tableView, int section) override { return 0; }
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void scrollViewDidScroll(ui::TableView *tableView) override;

  // ---- actions ----
  // The eleven texts every action sends, with this code and state.
  QVariantMap actionPara(const QString &requestType, const QString &state) const;
  // Sends an action; the completion text (empty for none) picks the local
  // update once the reply is in.
  void requestSupplyActionsWithPara(const QVariantMap &para, const QString &completeString);
  // What the page does with an action's reply (an empty map when none came).
  void handleActionReply(const QVariant &reply, QVariantMap para, const QString &completeString);
  // Like, dislike or favourite requests not yet answered; taps wait for them.
  int flagRequestsOut() const { return flagRequestsOut_; }

  void actionButtonPressedWithTag(int index) override;
  void collectBtnPressedWithID(const QString &postId) override;
  void sendBtnPressedWithString(const QString &text) override;
  void sendPLToBuildOwnerWithString(const QString &text) override;
  bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                          const ui::IndexPath &indexPath) override;

  // ---- report and contact ----
  ActionWindow *reportWindow();
  void rightItemPressed();
  void selectedRow(int row) override;
  void makePhoneBtnPressedWithPhone(const QString &phone) override;
  void makeMessageBtnPressedWithPhone(const QString &phone) override;
  void chatBtnPressedWithCruid(const QString &cruid, const QString &name) override;

  // ---- pictures, bar and emoji ----
  void imgButtonPressedWithTag(int index) override;
  void emojiBtnPressed() override;
  void onEmojiPicked(const QString &emoji) override;
  void onDeletePressed() override;

 private:
  void setNavigations();
  void addSubviews();
  void initData();
  // The table, footer and resting bar at their screen frames.
  void layoutSubviewsOnScreen();
  // Places a child of the page at a frame given in screen points.
  // Shows the resting bar and gives its field the focus (the keyboard then raises it).
  void focusCommentBar();
  QVariantList flagsOrBlanks() const;
  int flag(int i) const;
  int count(int i) const;
  void setFlag(int i, int value);
  void addToCount(int i, int delta);
  void removeOwnLiker();
  // Sends a like, dislike or favourite request and its follow-up, if any.
  void sendFlagRequests(const QList<QPair<QVariantMap, QString>> &requests);

  QVariantMap supplyDic_;
  QVariantMap supplyDetailDic_;
  QVariantList giveYesArray_;
  QVariantList PLMutableArr_;
  QStringList supplyDetailTitleArr_;
  QStringList supplyDetailDetailArr_;
  QVariantList actionMutableArr_;
  QVariantList actionStatusArr_;
  QStringList reportArr_;
  int sendType_ = 0;
  int selectedRow_ = -1;
  bool showEmojiKeyboard_ = false;
  bool isChangeKeyboard_ = false;
  int keyboardHeight_ = 0;
  // The bar stands over the keyboard (whatever its height) rather than below the screen.
  bool barRaised_ = false;

  QPointer<ui::TableView> supplyDetailTabel_;
  QPointer<SupplyDetailFooterView> supplyDetailFooterView_;
  QPointer<CircleShuoShuoFooterView> chatView_;
  QPointer<EmojiKeyboard> isEmojiView_;
  QPointer<ActionWindow> reportWindow_;
  int flagRequestsOut_ = 0;
  // The detail's loads; an action the host answered makes those out stale.
  ListLoads loads_;
  // Comment row heights by the row's text.
  QHash<QString, double> commentHeights_;
  ui::LaidOutSize commentHeightsFor_;  // the size commentHeights_ were measured at
};
