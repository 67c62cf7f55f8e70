#pragma once
// "详细资料": the one page that shows a member by id. A table of his
// header, his status-post thumbnails and his information, whose last three
// rows open his business card, credit data and member level; a menu adds or
// deletes him as a friend and reports him. Pages of every subsystem push it
// with initWithUserCRUID.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "ActionWindow.h"
#include "BaseRootViewController.h"
#include "ImFormOps.h"
#include "PersonalHeaderCell.h"
#include "PersonalShuoShuoCell.h"
#include "RightNavWindow.h"
#include "TableView.h"

class ImChatService;

class PersonShowDetailViewController : public BaseRootViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public PersonalHeaderCellDelegate,
                                       public PersonalShuoShuoCellDelegate,
                                       public RightNavWindowDelegate,
                                       public ActionWindowDelegate {
  Q_OBJECT
 public:
  static const QString kNotVerifiedHint;     // "该用户还没有实名认证，不能查看"
  static const QString kCreditRefusedText;   // "用户不允许别人查看他的Sundra信用"
  static const QString kCreditFailedHint;    // "数据请求失败,请重试"
  static const QString kContactsFailedText;  // "好友列表拉取失败,退出重试"
  static const QString kDeletedNotification; // "didDeleteFreindsWithCRUID"

  // A new page for the member with this id (the page keeps its own copy).
  static PersonShowDetailViewController *initWithUserCRUID(const QString &cruid);

  explicit PersonShowDetailViewController(QObject *parent = nullptr);
  ~PersonShowDetailViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  QString cruID() const { return cruID_; }
  QString userCRUID() const { return cruID_; }
  // YES (set before the push): no menu button, so no adding, deleting or reporting.
  bool canNotAddFriend() const { return canNotAddFriend_; }
  void setCanNotAddFriend(bool v) { canNotAddFriend_ = v; }
  // YES hides the header's chat button (the page was opened from that chat).
  bool donotShowChatButton() const { return donotShowChatButton_; }
  void setDonotShowChatButton(bool hide) { donotShowChatButton_ = hide; }

  // The member's record from the last good reply; empty until then.
  QVariantMap personalInfoDic() const { return personalInfoDic_; }
  QStringList detailMutArr() const { return detailMutArr_; }
  QStringList imgArr() const { return imgArr_; }
  QVariantList shuoShuoArr() const { return shuoShuoArr_; }
  QStringList reportArr() const { return reportArr_; }
  ui::TableView *personalTable();
  RightNavWindow *rightNavWindow() const { return rightNavWindow_; }
  ActionWindow *reportWindow() const { return reportWindow_; }

  // Friend and self tests. isMyFriend reads the contacts the messaging
  // service holds and never waits on the network.
  bool isMyFriend() const;
  bool judgeIsMyself() const;
  // The phone as the information row shows it: first three characters,
  // "****", the rest from index 7 (as far as the text goes).
  static QString maskedPhone(const QString &phone);

  // The navigation bar's menu button.
  void rightItemPressed();

  // Table.
  int numberOfSectionsInTableView(ui::TableView *tableView) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  // Views' delegates.
  void iconButtonPressedWithImgUrl(const QUrl &url) override;
  void chatButtonPressedWithData(const QVariantMap &record) override;
  void seeAShuoShuoWithId(const QString &postId, bool isCircleFriendDynamic) override;
  void seeAllShuoShuoButtonPressed() override;
  void rightNavigationTableSelectedRow(int row) override;
  void selectedRow(int row) override;

 private:
  void initNavegiton();
  void initData();
  void requestPersonInformation();
  void requestShuoShuo();
  void showRecord(const QVariantMap &record);
  void openBusinessCard();
  void checkCreditThenOpen();
  void deleteFriend();
  void askToBeFriends();
  bool mayOpenVerifiedPages();
  static ImChatService &chat();

  QString cruID_;
  ImFormOps ops_;  // a request or removal tried again after a failure is the same one
  bool canNotAddFriend_ = false;
  bool donotShowChatButton_ = false;
  QPointer<ui::TableView> personalTable_;
  QVariantMap personalInfoDic_;
  QStringList detailMutArr_;
  QStringList imgArr_;
  QVariantList shuoShuoArr_;
  QStringList reportArr_;
  QPointer<RightNavWindow> rightNavWindow_;
  QPointer<ActionWindow> reportWindow_;
};
