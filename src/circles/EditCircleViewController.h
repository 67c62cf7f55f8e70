#pragma once
// "圈子资料": one circle shown to a member of it (avatar, name, number, time,
// tags, introduction, creator, members), the rows the member's role allows
// and a footer button that dissolves (creator) or leaves the circle. The
// settings actions (hiding, identity verification, search permission,
// report, dissolve or leave) are in EditCircleSettings.cpp.
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "ActionWindow.h"
#include "AlertView.h"
#include "BackGroundView.h"
#include "BarButtonItem.h"
#include "BaseRootViewController.h"
#include "ReportSheet.h"
#include "ReportTableView.h"
#include "Screen.h"
#include "TableView.h"

class ImChatService;
class QLabel;
namespace ui {
class ImageView;
}

class EditCircleViewController : public BaseRootViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ReportTableViewDelegate,
                                 public ActionWindowDelegate,
                                 public ui::AlertViewDelegate {
  Q_OBJECT
 public:
  static const QString kCellId;         // "editCircleCellid"
  static const QString kSearchCellId;   // "allowSearchedCell"
  static constexpr int kNoticesTag = 352599;
  static constexpr int kAlbumTag = 352600;
  static constexpr int kIdentitySheetTag = 200;
  // Chips start at this height; each wrapped row is 20 lower.
  static constexpr int kTagsTop = 160;

  explicit EditCircleViewController(QObject *parent = nullptr);
  ~EditCircleViewController() override;
  static EditCircleViewController *initWithCircleID(const QString &circleId);
  QString circleID() const { return circleID_; }
  QString groupId() const { return groupId_; }
  void setGroupId(const QString &groupId) { groupId_ = groupId; }
  QVariantMap info() const { return info_; }
  // The detail the next build shows (initData sets it from each reply).
  void setInfo(const QVariantMap &info) { info_ = info; }
  // 0 member, 1 creator, 2 manager.
  int state() const { return state_; }
  QStringList dataSource() const { return dataSource_; }
  bool isNotHidding() const { return isNotHidding_; }
  QStringList isAllowSearchedArr() const { return isAllowSearchedArr_; }
  QScrollArea *scrollView() const { return scrollView_; }
  ui::TableView *tableview() const { return tableview_; }
  ui::TableViewCell *cell() const { return cell_; }
  ReportTableView *reportTable() { return report_.table(); }
  BackGroundView *backgroundView() { return report_.background(); }
  ActionWindow *actionWindow() const { return actionWindow_; }
  QPushButton *footerButton() const { return footerButton_; }
  ui::BarButtonItem *chatItem() const { return chatItem_; }
  // The chips shown, left to right, and the member avatars of the strip.
  QList<QLabel *> tagChips() const;
  QList<ui::ImageView *> memberAvatars() const;
  // The messaging service (the app's by default).
  void setChatService(ImChatService *chat) { chat_ = chat; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void initData();
  void initUI();
  // The role of the signed-in member from the members in "yl4".
  void readState();
  // Button actions.
  void rightItemPressed();
  void GongGaoButtonPressed(int tag);
  void ownerPreseed();
  void itemsPressed();
  void GGPreseed();
  QLabel *getALabel();
  QLabel *getAJianTou();

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  // ---- settings (EditCircleSettings.cpp) ----
  void clickedButtonAtIndex(ui::AlertView *alert, int index) override;
  void requestHiddingMyselfOrNotHiddingMyself();
  void actionSheetClickedButtonAtIndex(int tag, int index);
  void requestCheckIsNeedInformation(bool need);
  void selectedRow(int row) override;
  void okButtonPressedWithSelectedRow(int row) override;
  void cancelBtnPressed() override;
  void requestReportCommitWithType(const QString &type);
  void deleteButtonPressed();

 private:
  int searchChoice() const;
  ImChatService &chat() const;
  void refresh();
  void openMemberManagement();
  void openChange();
  void openChat(const QVariantList &roster, const QString &title);
  void askHiding();
  void askIdentity();
  void showReport();
  void hideReport();
  // The sections for the circle's record, placed for the page's width.
  void buildContent();
  void placeContent(int w);
  void dissolveAnswered(const QVariant &reply);
  void finishLeaving(const QString &hint, bool leftGroupFirst);
  void buildHeader(QWidget *content);
  void buildSections(QWidget *content);
  // The members of "yl4", read again only when its text changed.
  QVariantList members();
  // A new empty section in place of `section` when its key changed; null
  // when the section stands as it is.
  QWidget *keepOrRemake(QPointer<QWidget> &section, QString &key, const QString &newKey, QWidget *content);
  bool isCreator() const { return state_ == 1; }

  QString circleID_;
  QString groupId_;
  QVariantMap info_;
  int state_ = 0;
  QStringList dataSource_;
  bool isNotHidding_ = false;
  QStringList isAllowSearchedArr_;
  // The search permission chosen on this page, until the next rebuild.
  int chosenSearch_ = -1;
  QPointer<QScrollArea> scrollView_;
  ui::LaidOutSize contentFor_;  // the page's width and growth the sections were placed for
  // The sections of the scroll view and what each was made from.
  QPointer<QWidget> header_, notices_, intro_, owner_, items_, footer_;
  QString headerKey_, noticesKey_, introKey_, ownerKey_, itemsKey_, footerKey_;
  int headerChipsTop_ = kTagsTop;
  QString membersText_;
  QVariantList members_;
  bool membersRead_ = false;
  QPointer<ui::TableView> tableview_;
  QPointer<ui::TableViewCell> cell_;
  QPointer<ActionWindow> actionWindow_;
  QPointer<QPushButton> footerButton_;
  QPointer<ui::BarButtonItem> chatItem_;
  ReportSheet report_;
  ImChatService *chat_ = nullptr;
};
