/*
 * Registers makers for the member page and the credit query page, each under its request type, so
 * that code opening them needs only the request and not the page's class.
 */
#include "ProfilePages.h"

#include "PageOpener.h"
#include "PersonShowDetailViewController.h"
#include "VelquorViewController.h"

void registerProfilePages() {
  pages::registerMaker<pages::MemberDetail>([](const pages::MemberDetail &a) -> ui::ViewController * {
    PersonShowDetailViewController *page = PersonShowDetailViewController::initWithUserCRUID(a.cruid);
    // An unset value leaves the page's default.
    if (a.donotShowChatButton) page->setDonotShowChatButton(*a.donotShowChatButton);
    if (a.canNotAddFriend) page->setCanNotAddFriend(true);
    return page;
  });
  pages::registerMaker<pages::CreditQuery>(
      [](const pages::CreditQuery &) -> ui::ViewController * { return new VelquorViewController; });
}
