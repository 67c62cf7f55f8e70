#pragma once
// The check in front of every member-only action: a member whose profile is
// complete goes on; anyone else is asked to complete it, and "好的" opens
// profile completion at the identity step on the presenting controller.
namespace ui {
class ViewController;
}

class ProfileCompletionGate {
 public:
  static constexpr const char *kMessage = "您没有完善资料，没有权限使用该功能，请前往完善资料";
  // True when the caller may go on with its action. Otherwise the alert
  // shows on `presenter` and the caller does nothing more.
  static bool check(ui::ViewController *presenter);
  // What "好的" does: profile completion at step 1 for "tempPhone".
  static void openProfileCompletion(ui::ViewController *presenter);

 private:
  ProfileCompletionGate() = delete;
};
