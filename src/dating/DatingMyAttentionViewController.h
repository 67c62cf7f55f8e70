#pragma once
// "我": the follow overview of the member's own dating profile, four titles
// in a strip. The lists behind them are not served by the dating host yet, so
// choosing a title changes nothing.
#include "ViewController.h"

class TabStrip;

class DatingMyAttentionViewController : public ui::ViewController {
  Q_OBJECT
 public:
  explicit DatingMyAttentionViewController(QObject *parent = nullptr);
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  TabStrip *segmentControl() const { return segmentControl_; }
  int chosenIndex() const { return chosen_; }

 private:
  TabStrip *segmentControl_ = nullptr;
  int chosen_ = 0;
};
