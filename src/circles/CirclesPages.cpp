/*
 * Registers how each circle page is built from its opening request: a maker creates the view
 * controller and hands it the request's fields. Pages that open one another this way need no
 * knowledge of each other's classes, but registerCirclesPages has to run before the first such
 * opening.
 */
#include "CirclesPages.h"

#include "AddCircleItemViewController.h"
#include "CircleDetailViewController.h"
#include "CircleIntoViewController.h"
#include "CircleShuoShuoDetailAndPLViewController.h"
#include "PageOpener.h"

void registerCirclesPages() {
  pages::registerMaker<pages::CircleInto>([](const pages::CircleInto &a) -> ui::ViewController * {
    return CircleIntoViewController::initWIthCircle(a.circle);
  });
  pages::registerMaker<pages::CircleMembers>([](const pages::CircleMembers &a) -> ui::ViewController * {
    CircleDetailViewController *page = CircleDetailViewController::initWithData(a.data, a.canManage);
    // The service, group id and callback are passed on only when the request holds them, so the
    // page otherwise keeps what it was built with.
    if (a.chat) page->setChatService(a.chat);
    if (!a.groupID.isEmpty()) page->setGroupID(a.groupID);
    if (a.needRefreshCircleDetailBlock) page->setNeedRefreshCircleDetailBlock(a.needRefreshCircleDetailBlock);
    page->setCanAddNews(a.canAddNews);
    return page;
  });
  pages::registerMaker<pages::CirclePost>([](const pages::CirclePost &a) -> ui::ViewController * {
    auto *page = new CircleShuoShuoDetailAndPLViewController;
    page->setCircleId(a.circleId);
    page->setShuoShuoId(a.postId);
    page->setIsManager(a.isManager);
    return page;
  });
  pages::registerMaker<pages::TagEditor>([](const pages::TagEditor &a) -> ui::ViewController * {
    AddCircleItemViewController *page = AddCircleItemViewController::initWithArray(a.tags);
    page->setDelegate(a.delegate);
    return page;
  });
}
