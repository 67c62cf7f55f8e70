#pragma once
// The circle card ("圈子详情"): one circle's public details for any member,
// reached from the circle search. From it the member asks to join, reports
// the circle, opens the creator's page or the circle's member statistics.
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "BaseRootViewController.h"
#include "RequestGate.h"
#include "CircleJoinNotice.h"
#include "ReportSheet.h"
#include "ReportTableView.h"

class BackGroundView;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;
namespace ui {
class ImageView;
}

class CircleDetailViewViewController : public BaseRootViewController, public ReportTableViewDelegate {
  Q_OBJECT
 public:
  explicit CircleDetailViewViewController(QObject *parent = nullptr);
  static CircleDetailViewViewController *initWithCircleID(const QString &circleID);

  QString circleID() const { return circleID_; }
  QVariantMap info() const { return info_; }
  QStringList bodyArray() const { return report_.reasons(); }
  QScrollArea *scrollView() const { return scrollView_; }
  ReportTableView *reportTable();
  BackGroundView *backgroundView();

  void viewDidLoad() override;
  void initData();
  // Asks again without the busy text; a failure leaves the card as it was,
  // and the host's refusal (the circle dissolved) is said before the card goes.
  void reloadQuietly();
  void initUI();

  // Actions.
  void barButtonItemPressed();
  void ownerPreseed();
  void itemsPressed();
  void GGPreseed() {}
  void joinCircleWithID(QPushButton *button);

  void cancelBtnPressed() override;
  void okButtonPressedWithSelectedRow(int row) override;
  void requestReportCommitWithType(const QString &type);

  // What the content shows, for checks.
  QPushButton *joinButton() const { return joinButton_; }
  QList<QLabel *> chips() const { return chips_; }
  QList<QLabel *> memberAvatars() const { return memberAvatars_; }
  QLabel *numberLabel() const { return numberLabel_; }
  QLabel *membersCountLabel() const { return membersCountLabel_; }
  QWidget *creatorBlock() const { return creatorBlock_; }
  QWidget *membersBlock() const { return membersBlock_; }
  bool isReportShown() const { return report_.isShown(); }

  // A text's size in a font, wrapped within `width` less 20.
  static QSizeF getLengthFromString(const QString &text, const QFont &font, double width);
  // Selected: light grey and not tappable; otherwise green and tappable.
  void setSelectedWithButton(QPushButton *button, bool selected);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QLabel *getALabel();
  QLabel *getAJianTou(QWidget *parent);
  void handleDetail(const QVariant &reply);
  void handleJoin(const QVariant &reply);
  void leaveGoneCircle(const QString &message);
  void viewDidLayoutSubviews() override;
  // The card's blocks for the circle's record; true when the member is in the circle.
  bool buildContent();
  void placeContent(int w);
  QRect reportTableHiddenFrame();
  QRect reportTableShownFrame();
  void hideReportTable();

  QString circleID_;
  QVariantMap info_;
  QPointer<QScrollArea> scrollView_;
  QPointer<QWidget> content_;
  QPointer<QWidget> joinBar_;
  QPointer<QPushButton> joinButton_;
  RequestGate joining_;
  QString selectedTitle_;
  ReportSheet report_;
  QList<QLabel *> chips_;  // those shown
  QList<QLabel *> allChips_;
  QList<QLabel *> memberAvatars_;  // those shown
  QList<QPair<QLabel *, QLabel *>> allAvatars_;  // made so far: avatar and name
  QList<QVariantMap> members_;
  QPointer<ui::ImageView> picture_;
  QLabel *nameLabel_ = nullptr, *timeLabel_ = nullptr, *introTitle_ = nullptr, *remarkLabel_ = nullptr;
  QList<QWidget *> lines_;
  QWidget *intro_ = nullptr;
  QLabel *creatorArrow_ = nullptr, *membersArrow_ = nullptr;
  QLabel *numberLabel_ = nullptr;
  QLabel *membersCountLabel_ = nullptr;
  QWidget *creatorBlock_ = nullptr;
  QWidget *membersBlock_ = nullptr;
  std::unique_ptr<CircleJoinNotice> joinNotice_;
  bool goneShown_ = false;
};
