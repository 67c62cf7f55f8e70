/*
 * Lists five audience choices, one section each, and hands the chosen one to the delegate. The
 * section number decides everything: it picks the title and description, and
 * didSelectRowAtIndexPath() turns 0 to 2 into a direct answer, while 3 and 4 set flag_ and open
 * the friend chooser. The chooser answers through didSelectedSomeBuddys(), which joins the friends
 * with that flag_. Both ways leave through pop() before the delegate hears of the choice.
 */
#include "WhoCanSeeViewController.h"

#include <QEvent>
#include <QLabel>

#include "BarButtonItem.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "PageOpener.h"

WhoCanSeeViewController::WhoCanSeeViewController(QObject *parent) : BaseRootViewController(parent) {
  setHidesBottomBarWhenPushed(true);
}

// A delegate that is a QObject reads as null once it is destroyed, because delegateObject_ clears
// itself. delegateIsObject_ tells that case from a delegate that never was a QObject, whose raw
// pointer is returned as it is and must stay valid for as long as it is set.
WhoCanSeeViewControllerDelegate *WhoCanSeeViewController::delegate() const {
  if (delegateIsObject_ && !delegateObject_) return nullptr;
  return delegate_;
}

void WhoCanSeeViewController::setDelegate(WhoCanSeeViewControllerDelegate *delegate) {
  delegate_ = delegate;
  delegateObject_ = dynamic_cast<QObject *>(delegate);
  delegateIsObject_ = delegateObject_ != nullptr;
}

QString WhoCanSeeViewController::titleForSection(int section) {
  static const QStringList titles{QStringLiteral("全公开"), QStringLiteral("半公开"), QStringLiteral("私密"),
                                  QStringLiteral("部分可见"), QStringLiteral("不给谁看")};
  // value() gives an empty string for a section outside 0 to 4.
  return titles.value(section);
}

QString WhoCanSeeViewController::descriptionForSection(int section) {
  static const QStringList texts{QStringLiteral("所有人员可见"), QStringLiteral("所有好友可见"),
                                 QStringLiteral("仅自己可见"), QStringLiteral("选中的好友可见"),
                                 QStringLiteral("选中的好友不可见")};
  return texts.value(section);
}

void WhoCanSeeViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeNone);
  navigationItem()->setBackBarButtonItem(new ui::BarButtonItem(QString()));
  setTitle(QStringLiteral("谁可以看"));
  flag_ = QString();
  auto *table = new ui::TableView(ui::TableView::Style::Grouped, view());
  table->setDataSource(this);
  table->setDelegate(this);
  table->setTableFooterView(new QWidget);
  table->setBackgroundColor(QColor(240, 240, 240));
  tableView_ = table;
  viewDidLayoutSubviews();
  table->show();
  table->reloadData();
}

// The list fills the page at any size.
void WhoCanSeeViewController::viewDidLayoutSubviews() {
  if (tableView_) tableView_->setGeometry(view()->rect());
}

ui::TableViewCell *WhoCanSeeViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                  const ui::IndexPath &indexPath) {
  const QString identifier = QStringLiteral("WhoCanSeeCell");
  ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Subtitle, identifier);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  }
  cell->textLabel()->setText(titleForSection(indexPath.section));
  cell->detailTextLabel()->setText(descriptionForSection(indexPath.section));
  return cell;
}

void WhoCanSeeViewController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  const int section = indexPath.section;
  if (section < 0 || section > 4) return;
  if (section <= 2) {
    // Pop first: the delegate may change what lies beneath.
    WhoCanSeeViewControllerDelegate *d = delegate();
    pop();
    if (d) d->cellDidClickedWithString(descriptionForSection(section));
    return;
  }
  // Set before the push, since didSelectedSomeBuddys() reads it when the friends come back.
  flag_ = section == 3 ? QStringLiteral("1") : QStringLiteral("0");
  pages::push(this, pages::FriendChooser{.type = pages::FriendChooser::kReturnToDelegate, .delegate = this});
}

void WhoCanSeeViewController::didSelectedSomeBuddys(const QVariantList &buddys) {
  // Delegate and choice are taken into locals before pop(), so nothing after it reads this page's
  // members.
  WhoCanSeeViewControllerDelegate *d = delegate();
  const QVariantMap choice{{QStringLiteral("data"), buddys}, {QStringLiteral("flag"), flag_}};
  pop();
  if (d) d->cellDidClickedWIthPersons(choice);
}

void WhoCanSeeViewController::pop() {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  // The chooser may still be on top while its pop runs: go back to what lies beneath this page.
  const QList<ui::ViewController *> stack = nav->viewControllers();
  // With the stack [form, this page, chooser], at is 1, and popping to index 0 takes both pages
  // off in one step. At 0 nothing lies beneath, so nothing is popped.
  const qsizetype at = stack.indexOf(this);
  if (at > 0) nav->popToViewController(stack.at(at - 1), true);
  else if (at < 0) return;
}
