/*
 * Builds three picture buttons with captions from one table and opens another page when one is
 * clicked. The table gives each entry its tag, position, picture and caption; viewDidLoad creates
 * the widgets, viewDidLayoutSubviews places them, and buttonAction chooses by tag. The credit
 * query is the one entry with a condition: when LoginManager's isOver() is false, the page closes
 * itself and hands over to the hub tab, where the profile gate is run.
 */
#include "ZoneMainViewController.h"

#include <QLabel>
#include <QPointer>

#include "AppDelegateAccess.h"
#include "ImageNamed.h"
#include "LoginManager.h"
#include "NavigationController.h"
#include "PageOpener.h"
#include "ProfileCompletionGate.h"
#include "RoundImageButton.h"
#include "Screen.h"
#include "TabBarController.h"

namespace {
// `x` is the left edge in the 320-point design, before scaling.
struct Entry {
  long tag;
  double x;
  const char *image;
  const char *caption;
};
// The order matters: the header's accessors take index 0 as the credit query, 1 as the supply zone
// and 2 as the dating zone.
const Entry kEntries[3] = {
    {ZoneMainViewController::kCreditQueryTag, 30, "chaxun", "信用查询"},
    {ZoneMainViewController::kSupplyZoneTag, 130, "gongxu_d", "供需专区"},
    {ZoneMainViewController::kDatingZoneTag, 230, "hunlian", "婚恋专区"},
};
}  // namespace

ZoneMainViewController::ZoneMainViewController(QObject *parent) : BaseRootViewController(parent) {}

void ZoneMainViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("特色专区"));
  QWidget *root = view();
  for (int i = 0; i < 3; ++i) {
    const Entry &e = kEntries[i];
    auto *button = new RoundImageButton(root);
    // At its own size: the button scales it to the size it has at each resize.
    button->setBackgroundImage(ui::Image::named(QString::fromUtf8(e.image)));
    button->setTag(e.tag);
    connect(button, &QPushButton::clicked, this, [this, button]() { buttonAction(button); });
    buttons_[i] = button;

    auto *label = new QLabel(QString::fromUtf8(e.caption), root);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPixelSize(13);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(128, 128, 128));
    label->setPalette(pal);
    labels_[i] = label;
  }
}

// Designed for a view 320 points wide, scaled with its width and grown
// above the phone sizes within the window's height; on a wider page the
// entries keep to its middle.
void ZoneMainViewController::viewDidLayoutSubviews() {
  // A layout pass may come before viewDidLoad has made the widgets.
  if (!buttons_[0]) return;
  // If the scale were 1.5 at a width of 600, the 320-point design would take 480 and leave 60 on
  // each side; the second entry would then start at 60 + 130 * 1.5 = 255.
  const double W = view()->width(), r = ui::Screen::scaledFor(W), left = (W - ui::Screen::kDesignWidth * r) / 2;
  for (int i = 0; i < 3; ++i) {
    const double x = left + kEntries[i].x * r;
    buttons_[i]->setGeometry(QRectF(x, 84 * r, 64 * r, 64 * r).toRect());
    labels_[i]->setGeometry(QRectF(x, 148 * r, 64 * r, 20 * r).toRect());
  }
}

void ZoneMainViewController::buttonAction(QAbstractButton *button) {
  auto *b = qobject_cast<RoundImageButton *>(button);
  if (!b) return;
  switch (b->tag()) {
    case kSupplyZoneTag:
      pages::push(this, pages::SupplyZone{});
      break;
    case kDatingZoneTag:
      pages::push(this, pages::DatingZone{});
      break;
    case kCreditQueryTag:
      if (LoginManager::sharedManager()->isOver()) {
        pages::push(this, pages::CreditQuery{});
      } else {
        backToHubWithGate();
      }
      break;
    default:
      break;
  }
}

void ZoneMainViewController::backToHubWithGate() {
  ui::TabBarController *tabs = tabBarController();
  if (!tabs) {
    // With no tab controller of its own, the page asks the app for one. It must be found before
    // the pop, while this page still exists.
    if (AppDelegateAccess *app = AppDelegateAccess::current()) tabs = app->tabBarVC();
  }
  QPointer<ui::TabBarController> guard(tabs);
  // This page is released by the pop; nothing below touches it.
  if (ui::NavigationController *nav = navigationController()) nav->popToRootViewController(true);
  if (!guard) return;
  guard->setSelectedIndex(kHubTab);
  // value() gives null when there is no such tab, and the gate is then skipped.
  ui::ViewController *hubTab = guard->viewControllers().value(kHubTab);
  if (hubTab) ProfileCompletionGate::check(hubTab);
}
