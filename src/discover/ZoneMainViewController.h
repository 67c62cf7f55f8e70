#pragma once
// "特色专区": three entries, the credit query (complete profiles only; others
// go back to the hub and are offered profile completion), the supply and
// demand zone and the dating zone.
#include "BaseRootViewController.h"

class QAbstractButton;
class QLabel;
class RoundImageButton;

class ZoneMainViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  static constexpr long kCreditQueryTag = 9527;
  static constexpr long kSupplyZoneTag = 9528;
  static constexpr long kDatingZoneTag = 9529;
  static constexpr int kHubTab = 2;

  explicit ZoneMainViewController(QObject *parent = nullptr);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void buttonAction(QAbstractButton *button);

  RoundImageButton *creditQueryButton() const { return buttons_[0]; }
  RoundImageButton *supplyZoneButton() const { return buttons_[1]; }
  QLabel *creditQueryLabel() const { return labels_[0]; }
  QLabel *supplyZoneLabel() const { return labels_[1]; }
  RoundImageButton *datingZoneButton() const { return buttons_[2]; }
  QLabel *datingZoneLabel() const { return labels_[2]; }

 private:
  void backToHubWithGate();
  RoundImageButton *buttons_[3] = {nullptr, nullptr, nullptr};
  QLabel *labels_[3] = {nullptr, nullptr, nullptr};
};
