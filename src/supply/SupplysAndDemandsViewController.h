#pragma once
// The supply and demand home: the posts near the member as pins on a map or
// as a paged list, under a bar of four filters (time, type, distance, map or
// list), with a keyword search and a menu in the navigation bar. From a post
// the member opens its detail, chats with or calls the poster, views its
// pictures and position, or reports it. The query goes out unchanged with
// every page; the first request waits for the first location fix.
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "BaseRootViewController.h"
#include "GeoLocatorListener.h"
#include "GeoMapListener.h"
#include "GeoTypes.h"
#include "ReportSheet.h"
#include "ReportTableView.h"
#include "RightNavWindow.h"
#include "SearchView.h"
#include "SectionView.h"
#include "ShowPushWindow.h"
#include "SupplyAndDemandTable.h"
#include "SupplyAndNeedPaoPaoViewDelegate.h"
#include "TableView.h"

class BackGroundView;
class GeoLocator;
class GeoMapView;
class MYPointAnnotation;

class SupplysAndDemandsViewController : public BaseRootViewController,
                                        public SearchViewDelegate,
                                        public SectionViewDelegate,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate,
                                        public SupplyAndDemandTableDelegate,
                                        public RightNavWindowDelegate,
                                        public ReportTableViewDelegate,
                                        public SupplyAndNeedPaoPaoViewDelegate,
                                        public ShowPushWindowDelegate,
                                        public GeoMapListener,
                                        public GeoLocatorListener {
  Q_OBJECT
 public:
  static constexpr int kNoSection = 100;
  static constexpr int kHubTab = 2;
  // Texts the page shows.
  static const QString kServicesOff;     // "定位服务未打开"
  static const QString kNoMore;          // "到底了"
  static const QString kNoData;          // "暂无数据"
  static const QString kCallSheetTitle;  // "温馨提示"

  explicit SupplysAndDemandsViewController(QObject *parent = nullptr);
  ~SupplysAndDemandsViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // ---- state ----
  QVariantMap para() const { return para_; }
  QList<QStringList> sectionArray() const { return sectionArray_; }
  QList<QStringList> requestParaArr() const { return requestParaArr_; }
  QList<int> highLightArr() const { return highLightArr_; }
  QStringList sectionTitleArr() const { return sectionTitleArr_; }
  int selectedSection() const { return selectedSection_; }
  int showMapOrTable() const { return showMapOrTable_; }
  qint64 pageIndex() const { return pageIndex_; }
  QVariantList supplyOrDemandArr() const { return supplyOrDemandArr_; }
  std::optional<GeoLocation> location() const { return location_; }
  bool isShowRightTable() const { return isShowRightTable_; }
  QVariantMap selectedSupplyOrDemandDic() const { return selectedSupplyOrDemandDic_; }
  QVariantMap tempData() const { return tempData_; }
  QStringList rightNavArr() const { return rightNavArr_; }
  QStringList imgArr() const { return imgArr_; }
  QStringList bodyArray() const { return bodyArray_; }
  // Map state.
  int tagLavel() const { return tagLavel_; }
  QStringList zomeLevelScales() const { return zomeLevelScales_; }
  QStringList zomeLevels() const { return zomeLevels_; }
  QList<std::shared_ptr<MYPointAnnotation>> mapAnnotations() const { return mapAnnotations_; }
  // The callout of the selected pin; null while no pin is selected.
  QWidget *popView2() const { return popView2_; }

  // ---- views, each made on first use ----
  SearchView *searchView();
  SectionView *sectionView();
  ui::TableView *checkWayTable();
  SupplyAndDemandTable *supplyAndDemandTable();
  RightNavWindow *rightNavWindow();
  ShowPushWindow *showPushWindow();
  ReportTableView *reportTable();
  BackGroundView *backgroundView();
  // Null when location services were off as the page loaded.
  GeoMapView *mapView() const;
  GeoLocator *locationService() const { return locationService_; }

  // ---- the list request and its reply ----
  void requestSupplyOrDemandDataIsLoadMore(bool loadMore);
  // What the page does with a reply (an empty map when none came).
  void handleSupplyOrDemandReply(const QVariant &reply, bool loadMore);
  void setMapZomeLevel(qint64 tag);
  // Replaces every pin with one per loaded post that has a position. When
  // the pins already stand for the first `kept` posts (a page appended),
  // only the posts after them get new pins: the result is the same.
  void addAnnotations(qsizetype kept = 0);

  // ---- controls ----
  void rightButtonItemPressed();
  void viewTapped();
  // Sheet button 0 dials "yl2" of tempData; others do nothing.
  void actionSheetClickedButtonAtIndex(int index);

  // SearchViewDelegate
  void textFieldBeginEdit() override;
  void doneButtonPressedWithValue(const QString &text) override;
  // SectionViewDelegate
  void sectionViewSelectedSeg(int section) override;
  // The option list
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  // SupplyAndDemandTableDelegate
  void supplyOrDemandCellPressedWithRow(int row) override;
  void iconButtonPressedWithRow(int row) override;
  void refreshData() override;
  void loadMoreData() override;
  // RightNavWindowDelegate
  void rightNavigationTableSelectedRow(int row) override;
  // ReportTableViewDelegate
  void okButtonPressedWithSelectedRow(int row) override;
  void cancelBtnPressed() override;
  // Post actions, from the map callout and from the post window
  void showDetailWithData(const QVariantMap &post) override;
  void connectWithSomeBodyData(const QVariantMap &post) override;
  void didClickCallButtonWithData(const QVariantMap &post) override;
  void didClickCallButtonWithData1(const QVariantMap &post) override;
  void imgButtonPressedWithData(const QVariantMap &post) override;
  void imgButtonPressedWithData1(const QVariantMap &post) override;
  void showImgWithURLArray(const QList<QUrl> &urls, int index) override;
  void AddressButtonPressed(const QVariantMap &post) override;
  void AddressButtonPressed1(const QVariantMap &post) override;
  void JBButtonPressed(const QVariantMap &post) override;
  void JBButtonPressed1(const QVariantMap &post) override;
  // GeoMapListener
  MapMarkerView *viewForMarker(GeoMapView *map, MapPointMarker *marker) override;
  void onMapLoaded(GeoMapView *map) override;
  void onMarkerSelected(GeoMapView *map, MapMarkerView *view) override;
  void onMarkerDeselected(GeoMapView *map, MapMarkerView *view) override;
  // GeoLocatorListener
  void onLocationUpdated(GeoLocator *locator, const GeoLocation &location) override;

  // The report picker's frames: hidden just below the page, and shown at
  // its bottom above the tab bar.
  QRect reportTableHiddenFrame() const;
  QRect reportTableShownFrame() const;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // The search field's width in the bar, from the page's.
  int searchWidth() { return view()->width() - 50; }
  void setUpMap();
  void setUpNavigation();
  void setUpState();
  void addSubviews();
  void reloadFromFirstPage();
  void closePopups();
  void hideOptionList();
  // The open filter's option list under its button, sized for the page.
  void placeOptionList();
  void setSelectedCalloutOpacity(double opacity);
  void pushPage(ui::ViewController *vc);
  // Back to the hub's root, then the profile gate on the third tab.
  void gateOnHubTab();
  void openChatForPost(const QVariantMap &post, const QVariantMap &info);
  void showCallSheet(const QVariantMap &post);
  void startReport(const QVariantMap &post);
  void closeReportPicker();
  void requestCategoriesAndPublish();

  QVariantMap para_;
  QList<QStringList> sectionArray_;
  QList<QStringList> requestParaArr_;
  QList<int> highLightArr_;
  QStringList sectionTitleArr_;
  int selectedSection_ = kNoSection;
  int showMapOrTable_ = 0;
  qint64 pageIndex_ = 1;
  QVariantList supplyOrDemandArr_;
  std::optional<GeoLocation> location_;
  bool isShowRightTable_ = false;
  QVariantMap selectedSupplyOrDemandDic_;
  QVariantMap tempData_;
  QStringList rightNavArr_;
  QStringList imgArr_;
  QStringList bodyArray_;

  int tagLavel_ = 0;
  QStringList zomeLevelScales_;
  QStringList zomeLevels_;
  QList<std::shared_ptr<MYPointAnnotation>> mapAnnotations_;
  qsizetype annotatedPosts_ = 0;  // how many posts of supplyOrDemandArr_ the pins stand for
  QPointer<GeoMapView> mapView_;
  QPointer<QWidget> popView2_;
  GeoLocator *locationService_ = nullptr;

  QPointer<SearchView> searchView_;
  QPointer<SectionView> sectionView_;
  QPointer<ui::TableView> checkWayTable_;
  QPointer<SupplyAndDemandTable> supplyAndDemandTable_;
  QPointer<RightNavWindow> rightNavWindow_;
  QPointer<ShowPushWindow> showPushWindow_;
  ReportSheet report_;
};
