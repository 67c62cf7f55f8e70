#pragma once
// A navigation controller that adds nothing to the platform's: no page of
// the app creates one; the stacks are plain navigation controllers.
#include "NavigationController.h"

class EMNavigationController : public ui::NavigationController {
 public:
  explicit EMNavigationController(ui::ViewController *root, QObject *parent = nullptr)
      : ui::NavigationController(root, parent) {}
  void viewDidLoad() override { ui::NavigationController::viewDidLoad(); }
};
