#pragma once
// "特色专区": two entries, the credit query (complete profiles only; others
// go back to the hub and are offered profile completion) and the supply and
// demand zone.
#include "BaseRootViewController.h"

class QAbstractButton;
class QLabel;
class RoundImageButton;

class ZoneMainViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  static constexpr long kCreditQueryTag = 9527;
  static constexpr long kSupplyZoneTag = 9528;
  static constexpr int kHubTab = 2;

  explicit ZoneMainViewController(QObject *parent = nullptr);

  void viewDidLoad() override;
  void buttonAction(QAbstractButton *button);

  RoundImageButton *creditQueryButton() const { return buttons_[0]; }
  RoundImageButton *supplyZoneButton() const { return buttons_[1]; }
  QLabel *creditQueryLabel() const { return labels_[0]; }
  QLabel *supplyZoneLabel() const { return labels_[1]; }

 private:
  void backToHubWithGate();
  RoundImageButton *buttons_[2] = {nullptr, nullptr};
  QLabel *labels_[2] = {nullptr, nullptr};
};
