// The supply and demand home's menu, its actions on one post (detail, chat,
// call, pictures, position, report) and the profile gate in front of them.
#include <QPointer>

#include "AddressOpener.h"
#include "GeoLocator.h"
#include "GeoMapView.h"
#include "MYPointAnnotation.h"
#include "AlertController.h"
#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "BackGroundView.h"
#include "HostConfig.h"
#include "LoginManager.h"
#include "MessageReadManager.h"
#include "MyCollectViewController.h"
#include "MyPublishedViewController.h"
#include "NavigationController.h"
#include "PageOpener.h"
#include "PhoneAddress.h"
#include "ProfileCompletionGate.h"
#include "PublishSupplyAndDemandViewController.h"
#include "PushToMeViewController.h"
#include "ReportRequest.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "SupplyDemandPost.h"
#include "SupplyDetailViewController.h"
#include "SupplyOrDemandAddressViewController.h"
#include "SupplysAndDemandsViewController.h"
#include "TabBarController.h"
#include "AppDelegateAccess.h"
#include "Value.h"
#include "ViewAnimator.h"
#include "WebError.h"
#include "WebResponse.h"

namespace {
// Appended directly to the API host.
const QString kSupplyCategoriesPath = QStringLiteral("API/GetSupplyDemandDataType");
}  // namespace

// Takes over vc: it goes to the navigation stack or is deleted at once, so callers must not use it
// after this call.
void SupplysAndDemandsViewController::pushPage(ui::ViewController *vc) {
  ui::NavigationController *nav = navigationController();
  if (!nav) {
    delete vc;
    return;
  }
  nav->pushViewController(vc, true);
}

// Sends a member with an unfinished profile back to the root and runs the completion check on the
// hub tab. Callers should do nothing with this page afterwards, as it may be gone.
void SupplysAndDemandsViewController::gateOnHubTab() {
  ui::TabBarController *tabs = tabBarController();
  // The tab bar controller has to be found before the pop, while this page is still in the stack.
  if (!tabs) {
    if (AppDelegateAccess *app = AppDelegateAccess::current()) tabs = app->tabBarVC();
  }
  QPointer<ui::TabBarController> guard(tabs);
  ui::NavigationController *nav = navigationController();
  // Where the check goes when there is no hub tab: the navigation controller, which outlives the
  // pop, or this page when nothing is popped.
  QPointer<ui::ViewController> fallback(nav ? static_cast<ui::ViewController *>(nav) : this);
  // The pop releases this page; nothing below touches it.
  if (nav) nav->popToRootViewController(true);
  // value() gives null for an index outside the list, so a shorter tab list leads to the fallback.
  ui::ViewController *hubTab = guard ? guard->viewControllers().value(kHubTab) : nullptr;
  if (!hubTab) hubTab = fallback;
  if (hubTab) ProfileCompletionGate::check(hubTab);
}

// ---- the right menu ----

void SupplysAndDemandsViewController::rightButtonItemPressed() {
  rightNavWindow()->show();
  isShowRightTable_ = !isShowRightTable_;
  // Only opening the menu closes the option list and drops the selected section, so the two are
  // not open together.
  if (isShowRightTable_) {
    selectedSection_ = kNoSection;
    hideOptionList();
  }
}

void SupplysAndDemandsViewController::rightNavigationTableSelectedRow(int row) {
  switch (row) {
    case 0:
      // Publishing is the one menu row that needs a complete profile; the other rows open their
      // page directly.
      if (LoginManager::sharedManager()->isOver()) requestCategoriesAndPublish();
      else gateOnHubTab();
      break;
    case 1:
    case 2: {
      auto *vc = new MyPublishedViewController;
      vc->setTitle(row == 1 ? QStringLiteral("我的供给") : QStringLiteral("我的需求"));
      // The rows count from 1 and the types from 0: row 1 (supply) gives type 0, row 2 (demand)
      // gives type 1.
      vc->setMyPublishType(row == 1 ? 0 : 1);
      pushPage(vc);
      break;
    }
    case 3:
      pushPage(new PushToMeViewController);
      break;
    case 4:
      pushPage(new MyCollectViewController);
      break;
    default:
      break;
  }
}

void SupplysAndDemandsViewController::requestCategoriesAndPublish() {
  ui::StatusHud::showBusyText(QStringLiteral("稍等..."));
  // The reply can arrive after the page was closed, so the callback holds a guarded pointer
  // instead of this.
  QPointer<SupplysAndDemandsViewController> self(this);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + kSupplyCategoriesPath, QVariantMap(),
      [self](const QVariant &reply, const WebResponse &, const WebError &) {
        // Hidden before any of the early returns, otherwise the busy text would stay up when the
        // page is gone or the reply is unusable.
        ui::StatusHud::hideStatus();
        if (!self || !Value::isMap(reply)) return;
        const QVariantMap map = reply.toMap();
        // The publish page is made only for "Result" 1; any other reply ends here without a
        // message.
        if (Value::longLongValue(map.value(QStringLiteral("Result"))) != 1) return;
        // The categories must be there when the page is made, which is why it is not pushed before
        // the reply. A "Data" that is no list gives an empty one.
        auto *vc = PublishSupplyAndDemandViewController::initWithData(map.value(QStringLiteral("Data")).toList());
        vc->setTitle(QStringLiteral("发布供需"));
        self->pushPage(vc);
      });
}

// ---- the list ----

void SupplysAndDemandsViewController::supplyOrDemandCellPressedWithRow(int row) {
  // Runs before the row test, so a tap ends typing in the search field even when the row is out of
  // range.
  searchView()->searchValue()->clearFocus();
  if (row < 0 || row >= supplyOrDemandArr_.size()) return;
  // A complete profile opens the post's popup over the list; otherwise the gate leaves this page.
  if (LoginManager::sharedManager()->isOver()) showPushWindow()->showWithData(supplyOrDemandArr_.at(row).toMap());
  else gateOnHubTab();
}

void SupplysAndDemandsViewController::iconButtonPressedWithRow(int row) {
  if (row < 0 || row >= supplyOrDemandArr_.size()) return;
  // An avatar tap in the list follows the same path as one in the popup, with its profile and
  // own-post tests.
  imgButtonPressedWithData(supplyOrDemandArr_.at(row).toMap());
}

void SupplysAndDemandsViewController::openChatForPost(const QVariantMap &post, const QVariantMap &info) {
  const QString poster = Value::text(post.value(QStringLiteral("CRUID")));
  if (poster.isEmpty()) return;  // a post without its poster has no one to chat with
  // The chat is addressed by the poster's id as text and titled with the poster's name; info goes
  // along as given.
  pages::push(this, pages::Chat{.chatter = poster,
                                .type = pages::Chat::kMember,
                                .info = info,
                                .title = SupplyDemandPost::text(post, QStringLiteral("yl3"))});
}

// ---- actions on a post ----

void SupplysAndDemandsViewController::showDetailWithData(const QVariantMap &post) {
  auto *detail = new SupplyDetailViewController;
  // The detail page gets its post before it is pushed, so it is there when its view loads.
  detail->setSupplyDic(post);
  pushPage(detail);
}

void SupplysAndDemandsViewController::connectWithSomeBodyData(const QVariantMap &post) {
  // The supply screens never open a chat with oneself.
  if (Value::text(post.value(QStringLiteral("CRUID"))) == SessionStore::memberId()) {
    showHint(QStringLiteral("亲，不要和自己聊天哦"));
    return;
  }
  // Opened from the chat button, the chat gets no post; opened from the avatar it gets the whole
  // post as info.
  openChatForPost(post, QVariantMap());
}

void SupplysAndDemandsViewController::imgButtonPressedWithData(const QVariantMap &post) {
  // An avatar tap with an unfinished profile does nothing; it does not lead to the gate as a row
  // tap does.
  if (!LoginManager::sharedManager()->isOver()) return;
  // Ids compare as texts, as the stored record keeps them.
  if (Value::text(post.value(QStringLiteral("CRUID"))) == SessionStore::memberId()) return;
  openChatForPost(post, post);
}

void SupplysAndDemandsViewController::imgButtonPressedWithData1(const QVariantMap &post) { imgButtonPressedWithData(post); }

void SupplysAndDemandsViewController::didClickCallButtonWithData(const QVariantMap &post) {
  // This entry tests the profile itself; didClickCallButtonWithData1 goes straight to the sheet.
  if (!LoginManager::sharedManager()->isOver()) return;
  showCallSheet(post);
}

void SupplysAndDemandsViewController::didClickCallButtonWithData1(const QVariantMap &post) { showCallSheet(post); }

void SupplysAndDemandsViewController::showCallSheet(const QVariantMap &post) {
  // The sheet answers later and only with an index, so the post is kept here for
  // actionSheetClickedButtonAtIndex().
  tempData_ = post;
  auto *sheet = new ui::AlertController(kCallSheetTitle, QString(), ui::AlertController::Style::ActionSheet);
  // The page may be released while the sheet is up; the actions then do nothing.
  QPointer<SupplysAndDemandsViewController> self(this);
  // The sheet shows the number as the poster typed it.
  sheet->addAction(ui::AlertAction(
      QStringLiteral("拨打电话:%1?").arg(SupplyDemandPost::text(post, QStringLiteral("yl2"))),
      ui::AlertAction::Style::Default, [self] {
        if (self) self->actionSheetClickedButtonAtIndex(0);
      }));
  sheet->addAction(ui::AlertAction(QStringLiteral("不"), ui::AlertAction::Style::Cancel, [self] {
    if (self) self->actionSheetClickedButtonAtIndex(1);
  }));
  presentViewController(sheet, true);
}

void SupplysAndDemandsViewController::actionSheetClickedButtonAtIndex(int index) {
  // Index 0 is the call action and 1 is "不", which needs no work.
  if (index != 0) return;
  // The poster typed the number: only a plain phone number makes an address.
  const QUrl address = PhoneAddress::tel(SupplyDemandPost::text(tempData_, QStringLiteral("yl2")));
  // A text that is not a plain phone number yields an empty address, and nothing is dialled.
  if (address.isEmpty()) return;
  AddressOpener::openURL(address);
}

void SupplysAndDemandsViewController::showImgWithURLArray(const QList<QUrl> &urls, int index) {
  // The order and count of the pictures are kept, so index still points at the tapped one.
  QVariantList big;
  big.reserve(urls.size());
  for (const QUrl &url : urls) {
    const QString text = url.toString();
    // The last four characters, the ending such as ".jpg", are replaced: "7.jpg" becomes
    // "7_da.jpg". The lower bound of 0 matters because left() with a negative length would return
    // the whole text.
    big.append(QUrl(text.left(qMax(0, int(text.size()) - 4)) + QStringLiteral("_da.jpg")));
  }
  MessageReadManager::defaultManager().showBrowserWithImages(big, index);
}

void SupplysAndDemandsViewController::AddressButtonPressed(const QVariantMap &post) {
  auto *vc = new SupplyOrDemandAddressViewController;
  // Must come before the push, since the map page reads the position once, when its view loads.
  vc->setDataSource(post);
  pushPage(vc);
}

void SupplysAndDemandsViewController::AddressButtonPressed1(const QVariantMap &post) { AddressButtonPressed(post); }

void SupplysAndDemandsViewController::JBButtonPressed(const QVariantMap &post) { startReport(post); }

void SupplysAndDemandsViewController::JBButtonPressed1(const QVariantMap &post) { startReport(post); }

// ---- report ----

void SupplysAndDemandsViewController::startReport(const QVariantMap &post) {
  // The picker reports back only a row, so the post being reported is remembered until then.
  selectedSupplyOrDemandDic_ = post;
  report_.show();
}

// Only hides the picker; the remembered post stays, which okButtonPressedWithSelectedRow() relies
// on when it closes first and sends afterwards.
void SupplysAndDemandsViewController::closeReportPicker() { report_.hide(); }

void SupplysAndDemandsViewController::cancelBtnPressed() { closeReportPicker(); }

void SupplysAndDemandsViewController::okButtonPressedWithSelectedRow(int row) {
  closeReportPicker();
  // The report carries the chosen row and the "ID" of the post stored by startReport(), so that
  // must have run before.
  ReportRequest::sendFromReportTable(HTTPRequest(), row, QStringLiteral("2"),
                                     Value::str(selectedSupplyOrDemandDic_.value(QStringLiteral("ID"))));
}
