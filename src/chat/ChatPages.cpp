/*
 * Turns a request for a chat page into a chat screen, choosing the group opening when the request
 * carries group information and passing on only the optional values that were set.
 */
#include "ChatPages.h"

#include "ChatViewController.h"
#include "PageOpener.h"

// The request's type reaches the screen as a plain number, so both numberings must agree.
static_assert(pages::Chat::kMember == ChatViewController::Chat && pages::Chat::kGroup == ChatViewController::GroupChat);

void registerChatPages() {
  pages::registerMaker<pages::Chat>([](const pages::Chat &a) -> ui::ViewController * {
    ChatViewController *page = a.groupInfo
                                   ? ChatViewController::initWithChatterConversationTypeAndGroupInfo(a.chatter, a.type, *a.groupInfo)
                                   : ChatViewController::initWithChatter(a.chatter, a.type, a.info);
    if (!a.title.isNull()) page->setTitle(a.title);
    if (a.isQZQ) page->setIsQZQ(true);
    if (!a.circleID.isNull()) page->setCircleID(a.circleID);
    if (a.needRefreshCircleDetail) page->setNeedRefreshCircleDetail(a.needRefreshCircleDetail);
    return page;
  });
}
