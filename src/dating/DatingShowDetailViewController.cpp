/*
 * Shows one profile as a table of four fixed rows filled from a single map. viewDidLoad() builds
 * the table and the footer, then starts getDataWithCRUID(); a good reply fills data_, sets
 * hasData_ and reloads the rows, a bad one shows a hint and closes the page. setType() and
 * setCruid() must be called before the view loads, because the title, footer, bar item and request
 * are chosen there. A follow change comes back from the second row through attentionChanged() into
 * data_, so later refills agree with it.
 */
#include "DatingShowDetailViewController.h"

#include <QEvent>
#include <QPointer>

#include "BarButtonItem.h"
#include "DatingDetailHeaderTableViewCell.h"
#include "DatingMyAttentionViewController.h"
#include "DatingReply.h"
#include "DatingShowDetailFooterView.h"
#include "MyDatingInformationViewController.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "SessionStore.h"
#include "Value.h"

const QString DatingShowDetailViewController::kLoadFailedHint = QStringLiteral("数据拉取失败");

namespace {
constexpr int kDatingFooterHeight = 48;
}

DatingShowDetailViewController::DatingShowDetailViewController(QObject *parent) : ui::ViewController(parent) {
  // The photos start under the bar, not behind it.
  setEdgesForExtendedLayout(EdgeBottom);
  setHidesBottomBarWhenPushed(true);
}

void DatingShowDetailViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  QWidget *root = view();
  root->setAutoFillBackground(true);
  QPalette pal = root->palette();
  pal.setColor(QPalette::Window, Qt::white);
  root->setPalette(pal);
  tableView_ = new ui::TableView(ui::TableView::Style::Plain, root);
  tableView_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
  auto *emptyFooter = new QWidget;
  emptyFooter->resize(0, kDatingFooterHeight);  // the last card clears the footer bar
  tableView_->setTableFooterView(emptyFooter);
  tableView_->setAllowsSelection(false);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  if (type_ == 1) {
    setTitle(QStringLiteral("个人资料"));
    footer_ = DatingShowDetailFooterView::initWithType(1, root);
  } else {
    setTitle(QStringLiteral("我"));
    footer_ = DatingShowDetailFooterView::initWithType(0, root);
    navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(
        QStringLiteral("关注"), ui::BarButtonItem::Style::Plain, [this] { attentionItemPressed(); }, this));
  }
  // The table covers the whole view, so the footer has to lie in front of it to be seen and
  // pressed.
  footer_->raise();
  // The own page ignores cruid_ and loads the signed-in member.
  getDataWithCRUID(type_ == 1 ? cruid_ : SessionStore::memberId());
}

void DatingShowDetailViewController::viewDidLayoutSubviews() {
  // Layout can run before viewDidLoad() has made the table and the footer; this one test covers
  // both.
  if (!tableView_) return;
  const QRect bounds = view()->rect();
  // Only the first row's height depends on the width, so a change in height alone needs no reload.
  const int before = tableView_->width();
  tableView_->setGeometry(bounds);
  footer_->setGeometry(0, bounds.height() - kDatingFooterHeight, bounds.width(), kDatingFooterHeight);
  // The photos' row is as high as the width asks.
  if (tableView_->width() != before) tableView_->reloadData();
}

void DatingShowDetailViewController::getDataWithCRUID(const QString &cruid) {
  // The reply can arrive after the page is gone; the QPointer is null by then and the completion
  // stops at its first line.
  QPointer<DatingShowDetailViewController> self(this);
  // The first argument is the member who asks, the second the profile wanted. On the own page both
  // are the same.
  DatingReply::searchById(SessionStore::memberId(), cruid,
                          [self](const QVariant &reply, const WebResponse &, const WebError &error) {
                            if (!self) return;
                            if (!error.isError() && DatingReply::detailSucceeded(reply)) {
                              self->data_ = DatingReply::data(reply);
                              self->hasData_ = true;
                              self->tableView_->reloadData();
                              return;
                            }
                            self->showHint(kLoadFailedHint);
                            if (ui::NavigationController *nav = self->navigationController()) {
                              // The page is popped only while it is on top. If another page was
                              // pushed over it before the failure came, popping would close that
                              // one instead, so this page then stays with unfilled rows.
                              if (nav->topViewController() == self) nav->popViewController(true);
                            }
                          });
}

void DatingShowDetailViewController::attentionChanged(const QString &id, bool following) {
  // The ids are compared as text, and a change for another profile, or one told before the data is
  // there, is dropped.
  if (!hasData_ || Value::text(data_.value(QStringLiteral("Id"))) != id) return;
  // There is no reload here: the row that reported the change already shows it, and the next
  // refill hands it the same value.
  data_.insert(QStringLiteral("IsAttention"), following);
}

void DatingShowDetailViewController::attentionItemPressed() {
  if (ui::NavigationController *nav = navigationController())
    nav->pushViewController(new DatingMyAttentionViewController, true);
}

void DatingShowDetailViewController::editButtonPressed() {
  if (ui::NavigationController *nav = navigationController())
    nav->pushViewController(new MyDatingInformationViewController, true);
}

int DatingShowDetailViewController::numberOfRowsInSection(ui::TableView *, int) { return 4; }

double DatingShowDetailViewController::heightForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
  switch (indexPath.row) {
    // At width 375 the photos get a height of 300; the other rows keep their height at any width.
    case 0: return table->width() * 0.8;
    case 1: return 180;
    default: return 150;
  }
}

// Each row has its own cell class and identifier. The casts below rely on that: an identifier
// shared by two classes would hand back a cell of the wrong type.
ui::TableViewCell *DatingShowDetailViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                        const ui::IndexPath &indexPath) {
  switch (indexPath.row) {
    case 0: {
      auto *cell = static_cast<DatingDetailHeaderTableViewCell *>(
          tableView->dequeueReusableCellWithIdentifier(DatingDetailHeaderTableViewCell::kIdentifier));
      if (!cell) cell = new DatingDetailHeaderTableViewCell;
      // The photos are asked for at the width the row shows them.
      cell->resize(tableView->width(), int(heightForRowAtIndexPath(tableView, indexPath)));
      if (hasData_) cell->setImgUrls(DatingProfile::photoPaths(data_));
      return cell;
    }
    case 1: {
      auto *cell = static_cast<DatingDetailSecondTableViewCell *>(
          tableView->dequeueReusableCellWithIdentifier(DatingDetailSecondTableViewCell::kIdentifier));
      if (!cell) {
        // The cell numbers its types differently from the page: page type 1, another member, needs
        // cell type 2 with the follow button, and the own page needs cell type 1 with the edit
        // button.
        cell = DatingDetailSecondTableViewCell::initWithStyle(ui::TableViewCell::CellStyle::Default,
                                                              DatingDetailSecondTableViewCell::kIdentifier,
                                                              type_ == 1 ? 2 : 1);
        // The delegate is set once, when the cell is made; a reused cell keeps it.
        cell->setDelegate(this);
      }
      // Until the reply arrives the first two rows are left unfilled, while the two cards below
      // are given the empty map.
      if (hasData_) cell->setData(data_);
      return cell;
    }
    case 2: {
      auto *cell = static_cast<DatingDetailThirdTableViewCell *>(
          tableView->dequeueReusableCellWithIdentifier(DatingDetailThirdTableViewCell::kIdentifier));
      if (!cell) {
        cell = DatingDetailThirdTableViewCell::initWithStyle(ui::TableViewCell::CellStyle::Default,
                                                             DatingDetailThirdTableViewCell::kIdentifier, false);
        cell->setDelegate(this);
      }
      cell->setData(data_);
      return cell;
    }
    // This is row 3, the last one; as the default case it also makes the switch return a cell for
    // any row.
    default: {
      auto *cell = static_cast<DatingDetailLastTableViewCell *>(
          tableView->dequeueReusableCellWithIdentifier(DatingDetailLastTableViewCell::kIdentifier));
      if (!cell) {
        cell = DatingDetailLastTableViewCell::initWithStyle(ui::TableViewCell::CellStyle::Default,
                                                            DatingDetailLastTableViewCell::kIdentifier, false);
        cell->setDelegate(this);
      }
      cell->setData(data_);
      return cell;
    }
  }
}
