#pragma once
// "帖子详情": one circle post with its pictures and its comment floors. The
// member comments on the post or answers a floor or a reply, deletes own
// comments (the author any), likes, pins as a manager and reports. Likes
// and comments of the member's own are folded into the seen-post cache so
// they light no red point on the feed.
#include <QList>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include "BackGroundView.h"
#include "BaseRootViewController.h"
#include "CengPLCell.h"
#include "CircleShuoShuoFooterView.h"
#include "ListLoads.h"
#include "LouPLCell.h"
#include "ReportSheet.h"
#include "ReportTableView.h"
#include "Screen.h"
#include "ShuoShuoHeaderCell.h"
#include "ShuoShuoMiddleCell.h"
#include "TableView.h"

struct Notification;

class CircleShuoShuoDetailAndPLViewController : public BaseRootViewController,
                                                public ui::TableViewDataSource,
                                                public ui::TableViewDelegate,
                                                public ShuoShuoHeaderCellDelegate,
                                                public LouPLCellDelegate,
                                                public MiddleCellDelegate,
                                                public CircleShuoShuoFooterViewDelegate,
                                                public ReportTableViewDelegate {
  Q_OBJECT
 public:
  static const QString kHeaderCellId;  // "SHUOSHUOHEADERCELL"
  static const QString kImgCellId;     // "SHUOSHUOIMGCELL"
  static const QString kMiddleCellId;  // "SHUOSHUOMIDDLECELL"
  static const QString kLouCellId;     // "LOUPLCELL"
  static const QString kCengCellId;    // "CENGPLCELL"
  static const QString kShowAllCellId; // "SHOWALLCELL"
  static const QString kCommentHint;   // "评论楼主"
  static const QString kEmptyTextHint; // "说点什么吧!!!"
  // The longest comment the host takes, and what the bar says past it.
  static constexpr int kCommentMaxLength = 1500;
  static const QString kCommentTooLongHint;  // "评论不能超过1500字"
  // Rows a folded floor shows: the floor, two replies and "显示更多".
  static constexpr int kFoldedRows = 4;

  explicit CircleShuoShuoDetailAndPLViewController(QObject *parent = nullptr);
  ~CircleShuoShuoDetailAndPLViewController() override;

  // Inputs, set by the opener.
  QString circleId() const { return circleId_; }
  void setCircleId(const QString &id) { circleId_ = id; }
  QString shuoShuoId() const { return shuoShuoId_; }
  void setShuoShuoId(const QString &id) { shuoShuoId_ = id; }
  bool isManager() const { return isManager_; }
  void setIsManager(bool manager) { isManager_ = manager; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Page state.
  QVariantMap sourceDataDic() const { return sourceDataDic_; }
  QVariantList PLMutableArray() const { return PLMutableArray_; }
  QList<QUrl> shuoShuoImgUrlArr() const { return shuoShuoImgUrlArr_; }
  QList<QSizeF> shuoShuoImgSizeArr() const { return shuoShuoImgSizeArr_; }
  bool isYesOrNo() const { return isYesOrNo_; }
  bool isAlreadyTopPost() const { return isAlreadyTopPost_; }
  qint64 pageIndex() const { return pageIndex_; }
  QString PLType() const { return PLType_; }
  QString byDiscussCurid() const { return byDiscussCurid_; }
  QString byDiscussCurname() const { return byDiscussCurname_; }
  QString byPLShuoShuoId() const { return byPLShuoShuoId_; }
  int selectedSection() const { return selectedSection_; }
  int selectedRow() const { return selectedRow_; }
  int keyboardHeight() const { return keyboardHeight_; }
  QStringList bodyArray() const { return report_.reasons(); }

  // Views, made on first use.
  ui::TableView *shuoShuoTable();
  CircleShuoShuoFooterView *circleShuoShuoFooterView();
  ReportTableView *reportTable();
  BackGroundView *backgroundView();

  // Server calls.
  void requestCircleShuoShuo(const QString &shuoShuoId);
  void requestMorePLByIndexPage();
  void requestGiveYesOrCancelYes(bool like);
  void requestSendPLToCircleShuoShuoWithPara(const QVariantMap &para);
  void requestTopPostCircleShuoShuo();
  void requestReportCommitWithType(int row);
  // The replies of the load and of a floor page, as they arrive.
  void handleLoad(const QVariant &reply);
  // `gone` names comments deleted here after the floors were asked.
  void handleMoreFloors(const QVariant &reply, const QSet<QString> &gone = {});

  // The right bar item: the report panel slides up over the dimming view.
  void barButtonItemPressed();
  // The plain comment state: no target, "评论楼主".
  void returnToCommentOnPost();
  // The folded floor row for a reply, or the floor row itself.
  bool isShowAllRow(const ui::IndexPath &indexPath) const;

  // Seen-post cache folds.
  void changeBaseDataforDZWithFlag(bool liked);
  void changeBaseDataWithIDforPL();

  // Keyboard.
  void registerForKeyboardNotifications();
  void keyboardWasShown(const Notification &notification);
  void keyboardWillBeHidden(const Notification &notification);

  // Delegates.
  void FBZIconBtnPressed() override;
  void topPostBtnPressed() override;
  void PLIconBtnPressedWithCruid(const QString &cruid) override;
  void giveYesOrCancelYesBtnPressed() override;
  void sendPLToBuildOwnerWithString(const QString &text) override;
  void sendBtnPressedWithString(const QString &text) override;
  void emojiBtnPressed() override {}
  void cancelBtnPressed() override;
  void okButtonPressedWithSelectedRow(int row) override;

  int numberOfSectionsInTableView(ui::TableView *tableView) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                          const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForHeaderInSection(ui::TableView *tableView, int section) override;
  double heightForFooterInSection(ui::TableView *tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void scrollViewDidScroll(ui::TableView *tableView) override;
  void setEditing(bool editing, bool animated);

  // The report panel's frames in the page's view: below it, and shown.
  QRect reportTableHiddenFrame();
  QRect reportTableShownFrame();
  // The bar's frame resting on the page's bottom (one line of text).
  QRect footerRestingFrame();
  // Its frame over the keyboard while the member writes.
  QRect footerRaisedFrame();
  // How many times a row height was measured (rows are measured once).
  qint64 rowMeasurements() const { return rowMeasurements_; }

 protected:
  void viewDidLayoutSubviews() override;

 private:
  // A floor's row heights in a table `width` wide.
  struct FloorHeights {
    ui::LaidOutSize size;  // the list's width and growth they were measured at
    double floor = 0;
    QList<double> replies;
  };

  void initNormalData();
  void addSubViews();
  void setNavigation();
  void appendFloors(const QVariantList &discuss);
  FloorHeights measureFloor(const QVariantMap &floor);
  // The pictures' sizes for a list this wide, taken again when it changes.
  const QList<QSizeF> &pictureSizes(double width);
  void handleSent(const QVariantMap &reply, const QVariantMap &para, const QString &text);
  void deleteComment(const QString &commentId);
  void removeComment(const QString &commentId);
  void layoutPage();
  void hideReportTable();
  QString ownId() const;
  QString ownName() const;
  bool isOwn(const QVariant &id) const;
  QVariantMap floorAt(int section) const;
  QString fbzId() const;
  void reloadTable();

  QString circleId_;
  QString shuoShuoId_;
  bool isManager_ = false;

  QVariantMap sourceDataDic_;
  QVariantList PLMutableArray_;
  QList<FloorHeights> floorHeights_;
  QList<QUrl> shuoShuoImgUrlArr_;
  QList<QSizeF> shuoShuoImgSizeArr_;
  // The list width the pictures' sizes were taken for.
  double imgSizesWidth_ = -1;
  bool isYesOrNo_ = false;
  bool isAlreadyTopPost_ = false;
  qint64 pageIndex_ = 1;
  // The next floors' loads; one asked before a comment was deleted here is taken without it.
  ListLoads floorPages_;
  QString PLType_ = QStringLiteral("1");
  QString byDiscussCurid_;
  QString byDiscussCurname_;
  QString byPLShuoShuoId_;
  int selectedSection_ = -1;
  int selectedRow_ = -1;
  int keyboardHeight_ = 0;
  bool likeInFlight_ = false;
  qint64 rowMeasurements_ = 0;

  QPointer<ui::TableView> shuoShuoTable_;
  QPointer<CircleShuoShuoFooterView> circleShuoShuoFooterView_;
  ReportSheet report_;
};
