#pragma once
// "实名动态": two full-width picture buttons that lead nowhere yet. The page
// gives the tab bar back when it goes.
#include <QPointer>
#include <QPushButton>

#include "BaseRootViewController.h"

class WXMenuController : public BaseRootViewController {
  Q_OBJECT
 public:
  static constexpr double kButtonsTop = 64;
  static constexpr double kButtonGap = 20;

  explicit WXMenuController(QObject *parent = nullptr);

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  // Both buttons end here; they open nothing.
  void buttonPressed(QAbstractButton *sender);

  QPushButton *PYButton() const { return PYButton_; }
  QPushButton *XYButton() const { return XYButton_; }

 protected:
  void viewDidLayoutSubviews() override;

 private:
  QPushButton *pictureButton(const QString &image);
  // The picture drawn for the button's frame.
  static void placeButton(QPushButton *button, const QRect &frame);

  QPointer<QPushButton> PYButton_;
  QPointer<QPushButton> XYButton_;
};
