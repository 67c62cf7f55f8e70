/*
 * Builds the window that the settings cases run in and gives them helpers to work the page and
 * read back its effects. SetUp stores the member's data, scripts a successful reply for the
 * switches and selects the last of five navigation stacks. A case stores its own values first and
 * then calls open(), since the row, button and tap helpers all work on the page it creates. What
 * the page sent is read from the scripted host, and its hints from the window.
 */
#pragma once
// The settings screen on the fifth tab of a tab frame, against a scripted
// API host, with the member's record, login phone and switches stored.
#include <QPushButton>

#include "../contacts/ContactsFixture.h"
#include "ImClient.h"
#include "ImChatService.h"
#include "MyDetailSettingViewController.h"
#include "NotificationCenter.h"
#include "ShownAlerts.h"
#include "TabBar.h"
#include "TabBarController.h"

class SettingsSuite : public ContactsSuite {
 protected:
  void SetUp() override {
    ContactsSuite::SetUp();
    HostConfig::setApiHost(api.baseUrl());
    Preferences::standard().setObject(
        QStringLiteral("userInfo"),
        QVariantMap{{"cruID", "100231"}, {"sName", QStringLiteral("张伟")}, {"sCode", "110101199001011234"}});
    Preferences::standard().setObject(QStringLiteral("tempPhone"), QStringLiteral("13800138001"));
    api.on("/API/UpdateUserSecurity", {.body = R"({"Result":1})"});
    tabs = new ui::TabBarController;
    QList<ui::ViewController *> roots;
    // Four plain stacks fill indexes 0 to 3, so meNav lands at index 4, the one selected below.
    for (int i = 0; i < 4; ++i) roots << new ui::NavigationController(new ui::ViewController);
    meNav = new ui::NavigationController(new ui::ViewController);
    roots << meNav;
    tabs->setViewControllers(roots);
    window->setRootViewController(tabs);
    tabs->setSelectedIndex(4);
    settle();
  }
  // Each call pushes a new page and points the helpers at it; an earlier page stays on the stack
  // unless the case pops it.
  MyDetailSettingViewController *open() {
    page = new MyDetailSettingViewController;
    meNav->pushViewController(page, false);
    settle();
    return page;
  }
  // Scrolls first, so that the row is on screen when its cell is asked for.
  ui::TableViewCell *row(int section) {
    page->tableView()->scrollToRowAtIndexPath({section, 0}, ui::TableView::ScrollPosition::Middle);
    return page->tableView()->cellForRowAtIndexPath({section, 0});
  }
  QPushButton *button(int section) {
    // Called only for its scrolling; the cell it returns is not needed.
    row(section);
    return page->buttonInSection(section);
  }
  bool checked(int section) { return row(section)->accessoryType() == ui::TableViewCell::AccessoryType::Checkmark; }
  void tap(int section) {
    row(section);
    page->didSelectRowAtIndexPath(page->tableView(), {section, 0});
  }
  QList<TestHost::Request> requestsTo(const QString &path) {
    QList<TestHost::Request> out;
    for (const TestHost::Request &r : api.requests())
      if (r.path == path) out << r;
    return out;
  }
  QStringList shownHints() {
    QStringList out;
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get()))
      if (hud->isVisible()) out << hud->caption();
    return out;
  }

  // QPointer turns null when its object is deleted, so these never dangle once the window lets go
  // of a controller.
  QPointer<ui::TabBarController> tabs;
  QPointer<ui::NavigationController> meNav;
  QPointer<MyDetailSettingViewController> page;
};
