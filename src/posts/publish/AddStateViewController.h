#pragma once
// The status-post publishing form: a text of 5 to 300 characters, one to
// nine pictures, an optional place and who may see the post. Publishing
// reports the position, checks the form, then (behind "发布中...") scales
// and encodes the pictures and sends the post; a success is announced with
// "didAddNewState" and "addControllerDidSendSeccess".
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "ImageViewController.h"
#include "LocationManager.h"
#include "LocationManagerDelegate.h"
#include "ShowShowShow.h"
#include "TableView.h"
#include "WhoCanSeeViewController.h"

class LocationGeocoder;
struct Placemark;
class WebError;

class AddStateViewController : public ImageViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public WhoCanSeeViewControllerDelegate,
                               public ShowShowShowDelegate,
                               public LocationManagerDelegate {
  Q_OBJECT
 public:
  static constexpr int kMaxPictures = 9;
  static constexpr int kMaxLineBreaks = 10;
  static constexpr int kMaxLength = 300;
  static constexpr int kMinLength = 5;
  static constexpr int kStripStep = 65;
  static constexpr int kStripSide = 60;
  static const QString kHint;  // "说点什么吧..."

  static AddStateViewController *initWithisAll(bool isAll);
  static AddStateViewController *initWithCircleName(const QString &circleName, const QString &circleID);
  ~AddStateViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // 1 a friends' post, anything else a circle-friends' post.
  int publishType() const { return publishType_; }
  void setPublishType(int type);
  bool isAll() const { return isAll_; }
  void setIsAll(bool isAll) { isAll_ = isAll; }
  QString circleName() const { return circleName_; }
  QString circleID() const { return circleID_; }

  // The form's parts.
  QPlainTextEdit *textView() const { return textView_; }
  QLabel *contentSum() const { return contentSum_; }
  QScrollArea *scrollView() const { return scrollView_; }
  ui::TableView *tableView() const { return tableView_; }
  QPushButton *releaseButton() const { return releaseButton_; }
  QPushButton *imageButton() const { return imageButton_; }
  // The strip's picture views, in strip order, and their pictures.
  QList<QWidget *> pictureViews() const;
  QList<QImage> stripImages() const { return stripImages_; }
  int imagesNumber() const { return imagesNumber_; }

  // The rows' shown texts.
  QString locationText() const { return locationText_; }
  QString visibilityText() const { return visibilityText_; }
  bool visibilityIsRed() const { return visibilityRed_; }
  // The visibility as the post carries it: "qxState", "bf_CRUIDs", "bzk_CRUIDs".
  QString visibilityCode() const { return visibilityCode_; }
  QVariantMap qxDic() const { return qx_Dic_; }
  double latitude() const { return latitude_; }
  double longitude() const { return longitude_; }
  QString address() const { return address_; }
  QString province() const { return province_; }
  QString city() const { return city_; }
  QString area() const { return area_; }
  bool isSending() const { return sending_; }

  // Text editing: whether a change that puts text in place of range is taken.
  bool shouldChangeTextInRange(int location, int length, const QString &text);

  // Actions.
  void addPictureTile();
  void showStripViewer();
  void getLocation();
  // The reverse lookup's places: the row shows the first one's place.
  void takePlacemarks(const QList<Placemark> &places);
  void releaseButtonPressed();
  // The check table of publishing: the refusal text, or "" when all pass.
  QString firstTextRefusal() const;
  QString firstPictureRefusal() const;
  // The upload text of the pictures, in order: each picture scaled and
  // encoded on the thread pool at the same time; done runs on the main
  // thread once all are made.
  static void encodeImages(const QList<QImage> &pictures, std::function<void(const QString &imgs)> done);
  // The sixteen-key record with the pictures' text.
  QVariantMap sixteenKeyRecord(const QString &imgs) const;
  // The record as sent: the sixteen keys with the place, region and "yl1".
  QVariantMap completedParameters(const QVariantMap &record) const;

  // WhoCanSeeViewControllerDelegate
  void cellDidClickedWithString(const QString &text) override;
  void cellDidClickedWIthPersons(const QVariantMap &choice) override;
  // ImageViewController
  void pickImageFromCamera() override;
  void imagePickerController(QObject *picker, const QVariant &info) override;
  void didFinishSelectedImages(const QVariantList &images) override;
  void didCancelSelect() override;
  // ShowShowShowDelegate
  void yesButtonPressedWithImages(const QVariantList &images) override;
  void noButtonPressed() override;

  // Table
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return 44; }
  double heightForHeaderInSection(ui::TableView *, int) override { return 15; }
  double heightForFooterInSection(ui::TableView *, int) override { return 5; }
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void viewDidLayoutSubviews() override;

 private:
  explicit AddStateViewController(QObject *parent = nullptr);
  void buildForm();
  // Places the form's parts for the page's width; answers the form's height.
  int layoutForm();
  void showHintText(bool hint);
  void updateCounter();
  void endEditing();
  void setStripImages(const QList<QImage> &images);
  void showViewer(const QList<QImage> &images, QWidget *parent, bool deletable);
  void send();
  void sendWithImages(const QString &imgs);
  void finishSend(const QVariant &reply, const QVariantMap &record);
  void failSend(const WebError &error);
  void reloadRows();

  int publishType_ = 0;
  bool isAll_ = false;
  QString circleName_, circleID_;
  // The form's parts sit on formContent_, which scrolls when the page is
  // shorter than the form (320×480).
  QPointer<QWidget> formContent_;
  QPointer<QScrollArea> formScroller_;
  QPointer<QPlainTextEdit> textView_;
  QPointer<QLabel> contentSum_;
  QPointer<QScrollArea> scrollView_;
  QPointer<QWidget> stripContent_;
  QPointer<ui::TableView> tableView_;
  QPointer<QPushButton> releaseButton_;
  QPointer<QPushButton> imageButton_;
  QList<QPointer<QWidget>> pictureViews_;
  QList<QImage> stripImages_;
  int imagesNumber_ = 0;
  bool showingHint_ = true;
  bool lastPickFromCamera_ = false;

  QString locationText_;
  // The text as last accepted, to go back to when a change breaks the line limit.
  QString acceptedText_;
  QString visibilityText_;
  bool visibilityRed_ = false;
  QString visibilityCode_;
  QVariantMap qx_Dic_;
  QVariantList AT_Dic_;

  std::unique_ptr<LocationManager> locationManager_;
  QPointer<LocationGeocoder> geocoder_;
  double latitude_ = 0, longitude_ = 0;
  QString address_, province_, city_, area_;
  bool sending_ = false;
};
