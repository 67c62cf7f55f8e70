/*
 * Turns a member record into a table of five one-row sections. The record is handed over at
 * creation, and the row texts are built from it once, when the view loads; cells then pick their
 * text by section number. The two medal sections also read their counts from the record again and
 * draw as many pictures as the row's width allows. That width is remembered, so a later layout
 * pass can tell when the medals need counting again.
 */
#include "MyShowDetailViewController.h"

#include <QVBoxLayout>

#include "ImageNamed.h"
#include "ImageView.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "Value.h"

namespace {
// The medal pictures of a row live in one holder, so a reused cell drops
// the last row's medals at once.
constexpr const char *kMedalHolder = "myShowDetailMedals";
}  // namespace

MyShowDetailViewController::MyShowDetailViewController(QObject *parent) : BaseRootViewController(parent) {
  setEdgesForExtendedLayout(EdgeBottom);
}

// The record has to be in place before the view loads, because the row texts aren't rebuilt
// afterwards. The page is created without a parent.
MyShowDetailViewController *MyShowDetailViewController::initWithUserInfo(const QVariantMap &record) {
  auto *page = new MyShowDetailViewController;
  page->info_ = record;
  return page;
}

void MyShowDetailViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setTitle(QStringLiteral("会员等级"));
  // A missing value shows as nothing rather than "(null)".
  auto value = [this](const char *key) { return Value::text(info_.value(QString::fromLatin1(key))); };
  // The position in this list is the section number: the cell code takes 3 for gold and 4 for
  // silver, so a row added or moved above them shifts the medals.
  dataSource_ = {
      QStringLiteral("会员积分\t\t%1分").arg(value("currentIntegral")),
      QStringLiteral("会员等级\t\t%1级").arg(value("currentLevel")),
      QStringLiteral("会员称谓\t\t%1").arg(value("currentTitle")),
      QStringLiteral("会员金牌\t\t%1块").arg(value("goldMedalNum")),
      QStringLiteral("会员银牌\t\t%1块").arg(value("silverMedalNum")),
  };
  tableView_ = new ui::TableView(ui::TableView::Style::Plain, view());
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  tableView_->setRowHeight(60);
  tableView_->setTableFooterView(new QWidget);
  // The page's view already starts below the bar; the table fills it.
  auto *fill = new QVBoxLayout(view());
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(tableView_);
}

void MyShowDetailViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(true);
}

void MyShowDetailViewController::viewWillDisappear(bool animated) {
  BaseRootViewController::viewWillDisappear(animated);
  if (ui::TabBarController *tabs = tabBarController()) tabs->tabBar()->setHidden(false);
}

// The list fills the page (its layout); at a new width the medal rows count
// again how many medals fit.
void MyShowDetailViewController::viewDidLayoutSubviews() {
  // The width stays 0 until a medal row has been built, so the first layouts don't reload. Rebuilt
  // medal rows store the new width, which stops the next pass from reloading again.
  if (tableView_ && medalsWidth_ != 0 && tableView_->viewport()->width() != medalsWidth_) tableView_->reloadData();
}

// At width 320 with step 30, (320 - 160 - 20) / 30 + 1 gives 5: the fifth picture ends at 300, a
// sixth would end at 330. Too narrow a row must return early, since at 170 the division truncates
// to 0 and one cut-off medal would be counted.
int MyShowDetailViewController::medalsThatFit(qint64 count, int step, int rowWidth) {
  if (count <= 0 || rowWidth < kMedalLeft + kMedalSide) return 0;
  const qint64 fit = (rowWidth - kMedalLeft - kMedalSide) / step + 1;
  return int(qMin(count, fit));
}

QString MyShowDetailViewController::shownText(const QString &text) {
  QString shown = text;
  return shown.replace(QLatin1Char('\t'), QChar(0x3000));
}

int MyShowDetailViewController::numberOfSectionsInTableView(ui::TableView *) { return int(dataSource_.size()); }

int MyShowDetailViewController::numberOfRowsInSection(ui::TableView *, int) { return 1; }

ui::TableViewCell *MyShowDetailViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                     const ui::IndexPath &indexPath) {
  const QString id = QString::fromLatin1(kCellId);
  ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(id);
  if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, id);
  cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  const int section = indexPath.section;
  cell->textLabel()->setTextFormat(Qt::PlainText);
  cell->textLabel()->setText(shownText(dataSource_.value(section)));
  // Has to come before the return for plain rows, or a cell reused from a medal row would keep its
  // pictures. Deleting the holder deletes the icons parented to it, and deleting null does
  // nothing.
  delete cell->contentView()->findChild<QWidget *>(QString::fromLatin1(kMedalHolder), Qt::FindDirectChildrenOnly);
  if (section != 3 && section != 4) return cell;
  const bool gold = section == 3;
  const int step = gold ? kGoldStep : kSilverStep;
  const qint64 count = Value::longLongValue(info_.value(gold ? QStringLiteral("goldMedalNum") : QStringLiteral("silverMedalNum")));
  const int rowWidth = tableView->viewport()->width();
  // Stored even when no medal is drawn, so a row too narrow for medals is counted again once it
  // widens.
  medalsWidth_ = rowWidth;
  const int n = medalsThatFit(count, step, rowWidth);
  if (n == 0) return cell;
  auto *holder = new QWidget(cell->contentView());
  holder->setObjectName(QString::fromLatin1(kMedalHolder));
  holder->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The height repeats the row height set when the view loads; change both together.
  holder->setGeometry(0, 0, rowWidth, 60);
  const QImage medal = ui::Image::named(gold ? QStringLiteral("jinpai") : QStringLiteral("yinpai"),
                                        QSize(kMedalSide, kMedalSide) * 2);
  for (int i = 0; i < n; ++i) {
    auto *icon = new ui::ImageView(medal, holder);
    icon->setGeometry(kMedalLeft + i * step, kMedalTop, kMedalSide, kMedalSide);
  }
  // Qt keeps a child hidden when it is added to an already visible parent, as in a reused cell,
  // until it is shown.
  holder->show();
  return cell;
}
