#pragma once
// The one form through which a member writes into a circle: a post (type 0:
// title, text, one to nine pictures and an optional place, announced in the
// circle's group chat) or a notice (type 1: title, text and one picture).
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "ImageViewController.h"
#include "SendShuoShuoCell.h"
#include "SendShuoShuoScrollCell.h"
#include "ShowShowShow.h"
#include "TableView.h"

class LocationGeocoder;
class LocationManager;
class SendShuoShuoLocationCell;
struct Placemark;

class SendShuoShuoViewController : public ImageViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public SendShuoShuoCellDelegate,
                                   public SendShuoShuoScrollCellDeleagte,
                                   public ShowShowShowDelegate {
  Q_OBJECT
 public:
  static constexpr int kMaxPostPictures = 9;
  static constexpr int kMaxNoticePictures = 1;
  static inline const QString kLocateFailed = QStringLiteral("定位失败,点击重试");

  explicit SendShuoShuoViewController(QObject *parent = nullptr);
  ~SendShuoShuoViewController() override;

  // 0 post, 1 notice.
  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  // Post mode: the circle record ("ID", "qName") and its chat's group id.
  QVariantMap circle() const { return circle_; }
  void setCircle(const QVariantMap &circle) { circle_ = circle; }
  QString groupId() const { return groupId_; }
  void setGroupId(const QString &groupId) { groupId_ = groupId; }
  // Notice mode: the circle's server id (the circle record's "ID" when unset)
  // and the callback told YES once the notice was accepted.
  QString circleId() const;
  void setCircleId(const QString &circleId) { circleId_ = circleId; }
  void setSendNoticeSuccessedBlock(std::function<void(bool)> block) { sendNoticeSuccessedBlock_ = std::move(block); }
  const std::function<void(bool)> &sendNoticeSuccessedBlock() const { return sendNoticeSuccessedBlock_; }

  // Form state.
  QString titleString() const { return titleString_; }
  QString contentString() const { return contentString_; }
  QList<QImage> imagesArr() const { return imagesArr_; }
  QString locationString() const { return locationString_; }
  QString province() const { return province_; }
  QString city() const { return city_; }
  QString area() const { return area_; }
  ui::TableView *sendShuoShuoTable() const { return table_; }
  LocationManager *locationManager() const { return locationManager_.get(); }
  // The viewer on show, if any.
  ShowShowShow *viewer() const { return viewer_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // The check table of publishing: the first refusal, or "" when all pass.
  QString firstRefusal() const;
  // The post's form parameters as they go out (post mode).
  QVariantMap postParameters() const;
  QVariantMap noticeParameters() const;

  // Actions.
  void sendShuoShuoButtonPressed() override;
  void addImgButtonPressed() override;
  void imgButtonPressedWithTag(long index) override;
  void startLocating();
  // The geocoder's answer to a locate.
  void geocoded(const QList<Placemark> &placemarks, int error);
  void pickImageFromCamera() override;
  void didFinishSelectedImages(const QVariantList &images) override;
  void didCancelSelect() override;
  void yesButtonPressedWithImages(const QVariantList &images) override;
  void noButtonPressed() override;

  // Table.
  int numberOfSectionsInTableView(ui::TableView *) override { return 2; }
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
  double heightForFooterInSection(ui::TableView *, int) override { return 0; }
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void scrollViewDidScroll(ui::TableView *tableView) override;

 private:
  void endEditing();
  void openViewer(const QList<QImage> &images, bool onWindow, bool deletable);
  void showBars();
  void showLocation();
  void sendPost();
  void sendNotice();

  int type_ = 0;
  QVariantMap circle_;
  QString groupId_;
  QString circleId_;
  std::function<void(bool)> sendNoticeSuccessedBlock_;
  QString titleString_;
  QString contentString_;
  QList<QImage> imagesArr_;
  QString locationString_;
  QString province_, city_, area_;
  std::unique_ptr<LocationManager> locationManager_;
  QPointer<LocationGeocoder> geocoder_;
  QPointer<ui::TableView> table_;
  QPointer<ShowShowShow> viewer_;
  bool fromCamera_ = false;
};
