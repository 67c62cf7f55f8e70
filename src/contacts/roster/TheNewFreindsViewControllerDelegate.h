#pragma once
// Told by the new-friends page after the member accepted a request there.
class TheNewFreindsViewControllerDelegate {
 public:
  virtual ~TheNewFreindsViewControllerDelegate() = default;
  virtual void userDidAccept() {}
};
