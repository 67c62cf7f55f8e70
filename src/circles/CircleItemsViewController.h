#pragma once
// A circle's members at a glance ("圈子成员"): the active members with a
// link to the whole list, the sex ratio and the age groups, from one
// request. It only reads; it is opened from the circle card and the
// circle's information page.
#include <QList>
#include <QPair>
#include <QVariantList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "BaseRootViewController.h"
#include "Screen.h"

namespace ui {
class ImageView;
}  // namespace ui

class QLabel;
class QPushButton;

class CircleItemsViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  // The age columns: names, reply keys, colours; the last, "未知", has no key.
  static const QStringList kAgeNames;

  explicit CircleItemsViewController(QObject *parent = nullptr);
  static CircleItemsViewController *initWIthCircleID(const QString &circleID);

  QString circleID() const { return circleID_; }
  QVariantMap info() const { return info_; }
  QStringList cruIDs() const { return cruIDs_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void initData();
  void initUI();
  void itemsPressed();

  // What the panels show, for checks.
  QPushButton *membersPanel() const { return membersPanel_; }
  QList<QLabel *> avatars() const { return avatars_; }
  QLabel *menLabel() const { return menLabel_; }
  QLabel *womenLabel() const { return womenLabel_; }
  QList<QLabel *> ageShareLabels() const { return ageShareLabels_; }
  QList<QWidget *> ageBars() const { return ageBars_; }

  // "%.lf%%" of n / count in single precision; "0%" when count is 0.
  static QString sexShare(const QVariant &n, const QVariant &count);
  // n × 100 / count, the remainder dropped; 0 when count is 0.
  static qint64 ageShare(const QVariant &n, const QVariant &count);
  // "Count" less the members of the six named groups, never below 0.
  static qint64 unknownAgeCount(const QVariantMap &stats);

 private:
  QLabel *getAJianTou(QWidget *parent);
  void placePanels(int w);
  void handleReply(const QVariant &reply);

  QString circleID_;
  QVariantMap info_;
  QStringList cruIDs_;
  QPointer<QWidget> content_;
  QPushButton *membersPanel_ = nullptr;
  QList<QLabel *> avatars_;  // those shown
  QList<QPair<QLabel *, QLabel *>> avatarNames_;  // made so far: avatar and name
  QVariantList people_;
  QList<qint64> shares_;
  QList<QWidget *> ageBacks_;
  QList<QLabel *> ageNames_;
  QLabel *activeTitle_ = nullptr, *seeAll_ = nullptr, *arrow_ = nullptr, *agesTitle_ = nullptr;
  QLabel *sexes_ = nullptr;
  ui::ImageView *menSign_ = nullptr, *womenSign_ = nullptr;  // ♂ and ♀ on the picture's cards
  QWidget *ages_ = nullptr, *chart_ = nullptr, *axis_ = nullptr;
  ui::LaidOutSize placed_;  // the width and growth the panels were placed for
  QLabel *menLabel_ = nullptr;
  QLabel *womenLabel_ = nullptr;
  QList<QLabel *> ageShareLabels_;
  QList<QWidget *> ageBars_;
};
