/*
 * Actions on a supply or demand post that take the page they act for as an argument and keep no
 * state of their own: opening a chat with the poster, asking before a call, dialling, and showing
 * the pictures large. The call sheet only reports the choice through a callback; dialling is a
 * separate step for the caller.
 */
#include "SupplyListActions.h"

#include <QPointer>

#include "AddressOpener.h"
#include "AlertController.h"
#include "MessageReadManager.h"
#include "NavigationController.h"
#include "PageOpener.h"
#include "PhoneAddress.h"
#include "SessionStore.h"
#include "SupplyDemandPost.h"
#include "Value.h"

namespace SupplyListActions {

bool isOwnPost(const QVariantMap &post) {
  return Value::text(post.value(QStringLiteral("CRUID"))) == SessionStore::memberId();
}

// Takes over the page in either case: it is pushed, or deleted when there is no navigation
// controller. The caller must not use the pointer afterwards unless it knows the push took place.
void push(ui::ViewController *from, ui::ViewController *page) {
  ui::NavigationController *nav = from ? from->navigationController() : nullptr;
  if (!nav) {
    delete page;
    return;
  }
  nav->pushViewController(page, true);
}

void openChat(ui::ViewController *page, const QVariantMap &post, const QVariantMap &info) {
  const QString poster = Value::text(post.value(QStringLiteral("CRUID")));
  if (poster.isEmpty()) return;  // a post without its poster has no one to chat with
  pages::push(page, pages::Chat{.chatter = poster,
                                .type = pages::Chat::kMember,
                                .info = info,
                                .title = SupplyDemandPost::text(post, QStringLiteral("yl3"))});
}

// The callback gets 0 for the call and 1 for the refusal.
void showCallSheet(ui::ViewController *page, const QVariantMap &post, std::function<void(int)> clicked) {
  auto *sheet = new ui::AlertController(QStringLiteral("温馨提示"), QString(), ui::AlertController::Style::ActionSheet);
  // The page may be destroyed while the sheet is open; the guard then turns null and the callback,
  // which may refer to that page, is not run.
  QPointer<ui::ViewController> guard(page);
  // The sheet shows the number as the poster typed it.
  sheet->addAction(ui::AlertAction(QStringLiteral("拨打电话:%1?").arg(SupplyDemandPost::text(post, QStringLiteral("yl2"))),
                                   ui::AlertAction::Style::Default, [guard, clicked] {
                                     if (guard) clicked(0);
                                   }));
  sheet->addAction(ui::AlertAction(QStringLiteral("不"), ui::AlertAction::Style::Cancel, [guard, clicked] {
    if (guard) clicked(1);
  }));
  page->presentViewController(sheet, true);
}

void dial(const QVariantMap &post) {
  // The poster typed the number: only a plain phone number makes an address.
  const QUrl address = PhoneAddress::tel(SupplyDemandPost::text(post, QStringLiteral("yl2")));
  if (!address.isEmpty()) AddressOpener::openURL(address);
}

void showPictures(const QList<QUrl> &urls, int index) {
  QVariantList big;
  big.reserve(urls.size());
  for (const QUrl &url : urls) {
    const QString text = url.toString();
    // The large picture's address replaces the last four characters, an ending such as ".jpg":
    // "a/12.jpg" becomes "a/12_da.jpg". The qMax matters for shorter texts, since left() with a
    // negative count returns the whole string.
    big.append(QUrl(text.left(qMax(0, int(text.size()) - 4)) + QStringLiteral("_da.jpg")));
  }
  // The new list has one entry for each url in the same order, so the index still points at the
  // chosen picture.
  MessageReadManager::defaultManager().showBrowserWithImages(big, index);
}

}  // namespace SupplyListActions
