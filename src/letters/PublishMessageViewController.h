#pragma once
// "发布宣言": the member's own declaration, a title of at most 30 and a text
// of at most 2000 UTF-16 units, and, when he asks for it, his province and
// city. "发布" replaces his declaration on the host. The page always starts
// empty.
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "BaseRootViewController.h"
#include "RequestGate.h"
#include "HintTextView.h"
#include "LocationManagerDelegate.h"

class QLabel;
class QLineEdit;
class LocationManager;

class PublishMessageViewController : public BaseRootViewController,
                                     public HintTextViewDelegate1,
                                     public LocationManagerDelegate {
  Q_OBJECT
 public:
  static constexpr int kMaxTitle = 30;
  static constexpr int kMaxText = 2000;
  static inline const QString kLocating = QStringLiteral("获取位置中...");
  static inline const QString kLocateFailed = QStringLiteral("获取失败,点击重试");
  static inline const QString kServicesOff = QStringLiteral("定位服务未打开，请前往设置-隐私-定位服务中打开");

  explicit PublishMessageViewController(QObject *parent = nullptr);
  ~PublishMessageViewController() override;

  void setActionBlock(std::function<void()> block) { actionBlock_ = std::move(block); }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  QLineEdit *titleView() const { return titleView_; }
  HintTextView *detailView() const { return detailView_; }
  QWidget *addressView() const { return addressView_; }
  QLabel *addressLabel() const { return addressLabel_; }
  QLabel *sumLabel() const { return sumLabel_; }
  QString addressStr() const { return addressStr_; }
  LocationManager *locationManager() const { return locationManager_.get(); }

  void publish();
  void getLocation();
  void textviewChanged(const QString &text) override;
  void tapGesture();
  void rightItemPressed();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  std::function<void()> actionBlock_;
  std::unique_ptr<LocationManager> locationManager_;
  QLineEdit *titleView_ = nullptr;
  HintTextView *detailView_ = nullptr;
  QWidget *addressView_ = nullptr;
  QLabel *addressLabel_ = nullptr, *sumLabel_ = nullptr;
  QString addressStr_;
  RequestGate publishing_;
};
