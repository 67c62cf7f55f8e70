// The dating pages reached from the member's own card follow the window: the
// follow overview ("我"), the own dating information and its two editors
// (基本资料 and 择偶意向); each opened the way the app opens it — the zone from
// the hub, "我" on the zone, then the card's items — at each size and
// resized between them.
#include "DatingShowDetailViewController.h"
#include "DatingZoneListViewController.h"
#include "MyDatingInformationViewController.h"
#include "PageOpener.h"
#include "SocialSweep.h"

namespace {

class DatingPagesFitTest : public SocialSweep {
 protected:
  // The member's own card, from the zone's "我".
  DatingShowDetailViewController *ownCard() {
    pages::push(hub(), pages::DatingZone{}, false);
    auto *zone = qobject_cast<DatingZoneListViewController *>(pushedOnHub());
    if (!zone) return nullptr;
    settleRequests();
    zone->showMeDetail();
    auto *card = qobject_cast<DatingShowDetailViewController *>(pushedOnHub());
    settleRequests();
    return card;
  }
  MyDatingInformationViewController *ownInformation() {
    DatingShowDetailViewController *card = ownCard();
    if (!card) return nullptr;
    card->editButtonPressed();
    return qobject_cast<MyDatingInformationViewController *>(pushedOnHub());
  }
  // An editor through the information page's card actions, its only opener
  // (the cards stay blank, so no member reaches it yet): 0 基本资料, 1 择偶意向.
  ui::ViewController *editor(int type) {
    MyDatingInformationViewController *info = ownInformation();
    if (!info) return nullptr;
    if (type == 0) info->datingDetailThirdTableViewCellEditAction();
    else info->datingDetailLastTableViewCellEditAction();
    ui::ViewController *page = pushedOnHub();
    return page == info ? nullptr : page;
  }
};

TEST_F(DatingPagesFitTest, FollowOverviewInformationAndEditors) {
  sweepAll("dating-own-card", [this] { return ownCard(); });
  sweepAll("dating-follow", [this]() -> ui::ViewController * {
    DatingShowDetailViewController *card = ownCard();
    if (!card) return nullptr;
    card->attentionItemPressed();
    ui::ViewController *page = pushedOnHub();
    return page == card ? nullptr : page;
  });
  sweepAll("dating-information", [this] { return ownInformation(); });
  sweepAll("dating-edit-basics", [this] { return editor(0); });
  sweepAll("dating-edit-wishes", [this] { return editor(1); });
}

}  // namespace
