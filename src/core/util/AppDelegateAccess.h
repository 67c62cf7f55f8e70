#pragma once
// What pages of every subsystem reach on the application delegate: the two
// tab items whose badges they set, the app window and the tab frame. The
// delegate registers itself here, so features need not depend on the shell.
namespace ui {
class TabBarController;
class TabBarItem;
class Window;
}  // namespace ui

class AppDelegateAccess {
 public:
  virtual ~AppDelegateAccess();

  // Tab 0's item: its badge shows unread messages.
  virtual ui::TabBarItem *newsItem() const = 0;
  // Tab 1's item: its badge shows pending friend requests.
  virtual ui::TabBarItem *personItem() const = 0;
  virtual ui::Window *window() const = 0;
  virtual ui::TabBarController *tabBarVC() const = 0;

  // The running delegate, or null before launch (and in page tests).
  static AppDelegateAccess *current();
  static void setCurrent(AppDelegateAccess *delegate);
};
