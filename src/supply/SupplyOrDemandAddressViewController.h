#pragma once
// The map of one post's position: a full-screen map with one pin where the
// post was published ("dataPublishPoint", longitude first), zoomed to 17. A
// post without a readable position shows the map alone.
#include <QPointer>
#include <QVariantMap>
#include <memory>

#include "BaseRootViewController.h"
#include "GeoMapListener.h"

class GeoMapView;
class MapPointMarker;

class SupplyOrDemandAddressViewController : public BaseRootViewController, public GeoMapListener {
  Q_OBJECT
 public:
  static constexpr double kZoom = 17;

  explicit SupplyOrDemandAddressViewController(QObject *parent = nullptr);
  ~SupplyOrDemandAddressViewController() override;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  QVariantMap dataSource() const { return dataSource_; }
  void setDataSource(const QVariantMap &post) { dataSource_ = post; }

  // Made on first use: the map over the whole screen.
  GeoMapView *mapView();
  // Made on first use from the post; null when its position cannot be read.
  std::shared_ptr<MapPointMarker> annotation();

 private:
  QVariantMap dataSource_;
  QPointer<GeoMapView> mapView_;
  std::shared_ptr<MapPointMarker> annotation_;
  bool annotationTried_ = false;
};
