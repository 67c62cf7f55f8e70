#pragma once
// "个人", the older form of the member's own page, which no screen opens:
// a background picture he can change among four, his avatar (replaced with
// a face check by the host), up to six pictures of his friends' status
// posts, and his record with entries to credit, level and business card.
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

#include "ChangeBackgroundView.h"
#include "ImageViewController.h"
#include "LocationManagerDelegate.h"
#include "ShowShowShow.h"
#include "TableView.h"

class LocationGeocoder;
class QAbstractButton;
class QLabel;
class QScrollArea;
namespace ui {
class ImageView;
}

class MyAndDetailViewController : public ImageViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public LocationManagerDelegate,
                                  public ChangeBackgroundViewDelegate,
                                  public ShowShowShowDelegate {
  Q_OBJECT
 public:
  static constexpr int kAddTag = 2333;
  static constexpr int kMoreTag = 2334;
  static constexpr int kFirstPictureTag = 2222;
  static constexpr int kMaxPictures = 6;
  static constexpr int kAvatarSide = 800;
  static const QStringList kBackgroundNames;  // "chun", "xia", "qiu", "dong"

  explicit MyAndDetailViewController(QObject *parent = nullptr);
  ~MyAndDetailViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // The views of the page's layout.
  QScrollArea *scrollView() const { return scrollView_; }
  ui::TableView *tableView() const { return tableView_; }
  QLabel *nameLabel() const { return nameLabel_; }
  QAbstractButton *headerView() const { return headerView_; }
  ui::ImageView *backgroundView() const { return backgroundView_; }

  QVariantList tableViewDataSource() const { return tableViewDataSource_; }
  QVariantList scrollViewDataSource() const { return scrollViewDataSource_; }
  QSize backGroundSize() const { return backGroundSize_; }
  int clickTimes() const { return clickTimes_; }
  LocationManager *locationManager() const { return locationManager_.get(); }
  // What row 2 shows after "sProvicne": the place found for the last fix.
  QString placeText() const { return placeText_; }
  ShowShowShow *preview() const { return preview_; }

  // Strip buttons by tag (2333 add, 2334 more, 2222 + i the pictures); null when absent.
  QAbstractButton *stripButton(int tag) const;
  // The key of the stored background: "<member id>_backgroundViewImage".
  static QString backgroundKey(const QString &memberId);

  void isLogin();
  void userDidLogOff();
  void settingButtonPressed();
  void initDataSource();
  void initializeUserInterface();
  void setScrollViewDataSourceAndLoadImages();
  void imgButtonPressed(int tag);
  void headerViewButtonPressed();
  // The avatar sheet: 0 camera, 1 album, 2 full size, 3 cancel.
  void actionSheetClickedButtonAtIndex(int index);
  // Opens the background chooser on the window.
  void openBackgroundChooser();

  // Table.
  int numberOfSectionsInTableView(ui::TableView *tableView) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  // Location.
  void didUpdateLocations(LocationManager *manager, const QList<DeviceLocation> &locations) override;

  // Background chooser.
  void userDidChooseImage(const QImage &image) override;

  // Avatar.
  void didFinishSelectedImages(const QVariantList &images) override;
  void yesButtonPressedWithImage(const QVariant &first) override;
  // Sends the confirmed picture as the new avatar.
  void uploadAvatar(const QImage &picture);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void viewDidLayoutSubviews() override;

 private:
  void locate();
  // The parts from the page's width: the background 170/320 of it high with
  // the avatar and name over it, the strip under it, the rows to the bottom.
  void layoutPage();
  void rebuildStrip(const QVariantList &entries);
  QAbstractButton *addStripButton(const QString &imageName, int tag, int centreX);

  QPointer<QScrollArea> scrollView_;
  QPointer<QWidget> stripContent_;
  QPointer<ui::TableView> tableView_;
  QPointer<QLabel> nameLabel_;
  QPointer<QAbstractButton> headerView_;
  QPointer<ui::ImageView> backgroundView_;
  QPointer<ShowShowShow> preview_;
  QPointer<LocationGeocoder> geocoder_;
  std::unique_ptr<LocationManager> locationManager_;
  QVariantList tableViewDataSource_;
  QVariantList scrollViewDataSource_;
  QSize backGroundSize_;
  int clickTimes_ = 0;
  QString placeText_;
  // Tells an answer of an earlier strip load from the latest.
  quint64 stripLoad_ = 0;
  bool pressedOnBackground_ = false;
};
