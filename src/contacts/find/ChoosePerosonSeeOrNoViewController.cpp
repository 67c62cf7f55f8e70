/*
 * Shows a page on which the user ticks friends and hands the ticked entries to a delegate. Loading
 * runs in two asynchronous steps, contact accounts first and then their summaries, and the table
 * is only built once the rows are there. The table asks this page for its rows, and each row's
 * cell reports its button back here, where the list of ticked entries is the one record of the
 * selection. Confirming copies that list, pops the page and then calls the delegate.
 */
#include "ChoosePerosonSeeOrNoViewController.h"

#include <algorithm>

#include "BarButtonItem.h"
#include "ChatSendHelper.h"
#include "FriendSummary.h"
#include "ImChatService.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "UIAlertControllerShow.h"
#include "Value.h"

ChoosePerosonSeeOrNoViewController::ChoosePerosonSeeOrNoViewController(QObject *parent)
    : BaseRootViewController(parent) {}

ChoosePerosonSeeOrNoViewController::~ChoosePerosonSeeOrNoViewController() {
  // The table holds this page as its data source and delegate, so both are cleared before the page
  // goes; the guarded pointer is null if the table was never built or is already gone.
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setDelegate(nullptr);
  }
}

ChoosePerosonSeeOrNoViewController *ChoosePerosonSeeOrNoViewController::initWithAT(const QString &identifier) {
  auto *page = new ChoosePerosonSeeOrNoViewController;
  page->identifier_ = identifier;
  return page;
}

QVariantMap ChoosePerosonSeeOrNoViewController::pickEntry(const QVariantMap &summary) {
  return {{QStringLiteral("image"), summary.value(QStringLiteral("yl2"))},
          {QStringLiteral("name"), Value::text(summary.value(QStringLiteral("yl3")))},
          {QStringLiteral("cruID"), Value::str(summary.value(QStringLiteral("cruID")))}};
}

// Compares ids as text and returns the first match, or -1. With ids "7" and "9" in the list, an
// entry "9" gives 1 and an entry "8" gives -1.
qsizetype ChoosePerosonSeeOrNoViewController::indexOfEntry(const QVariantList &list, const QVariantMap &entry) {
  const QString id = Value::str(entry.value(QStringLiteral("cruID")));
  for (qsizetype i = 0; i < list.size(); ++i)
    if (Value::str(list[i].toMap().value(QStringLiteral("cruID"))) == id) return i;
  return -1;
}

void ChoosePerosonSeeOrNoViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  view()->setStyleSheet(QStringLiteral("background:white;"));
  setTitle(QStringLiteral("选择好友"));
  QPointer<ChoosePerosonSeeOrNoViewController> self(this);
  navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(QStringLiteral("确定"), ui::BarButtonItem::Style::Plain,
                                                                [self] {
                                                                  if (self) self->didChosedFreinds();
                                                                },
                                                                this));
  ChatSendHelper::chatService().fetchContactsAsync([self](const ImContactList &contacts, const ImError &error) {
    if (!self || error.isError() || contacts.isEmpty()) return;
    QStringList ids;
    for (const ImContact &c : contacts) ids << c.account;
    FriendSummary::fetchRoster(ids, [self](const QVariantList &summaries, bool ok) {
      if (!self || !ok) return;
      for (const QVariant &s : summaries) self->dataSource_ << pickEntry(s.toMap());
      self->build();
    });
  });
}

void ChoosePerosonSeeOrNoViewController::build() {
  QWidget *root = view();
  auto *table = new ui::TableView(ui::TableView::Style::Plain, root);
  table->setBackgroundColor(Qt::white);
  table->setRowHeight(60);
  table->registerCellFactory(kCellId, [] { return new ChoosePersonTableViewCell(kCellId); });
  auto *footer = new QWidget;
  footer->resize(0, 0);
  table->setTableFooterView(footer);
  table->setDataSource(this);
  table->setDelegate(this);
  table->show();
  tableView_ = table;
  auto *label = new QLabel(root);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setStyleSheet(QStringLiteral("padding:8px; color:#333333; font-size:14px;"));
  label->show();
  friends_ = label;
  // The new widgets have no geometry yet, so the layout is run once by hand.
  viewDidLayoutSubviews();
}

void ChoosePerosonSeeOrNoViewController::viewDidLayoutSubviews() {
  // The list above, the chosen names in a band 100 high at the page's bottom.
  const int w = view()->width(), h = view()->height();
  // A page 600 high gives the list 500 and puts the names at y 500; on one lower than 100 the list
  // shrinks to zero height and the band starts at the top.
  if (tableView_) tableView_->setGeometry(0, 0, w, std::max(0, h - 100));
  if (friends_) friends_->setGeometry(0, std::max(0, h - 100), w, 100);
}

int ChoosePerosonSeeOrNoViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

ui::TableViewCell *ChoosePerosonSeeOrNoViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                             const ui::IndexPath &indexPath) {
  // The cast holds because the factory registered under kCellId makes this type of cell.
  auto *cell = static_cast<ChoosePersonTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(kCellId, indexPath));
  const QVariantMap entry = dataSource_.value(indexPath.row).toMap();
  cell->setDelegate(this);
  cell->name()->setText(Value::text(entry.value(QStringLiteral("name"))));
  cell->setUserInfo(entry);
  cell->headerView()->setImage(ui::Image::named(QStringLiteral("moren")));
  // A reused row still carries another friend's tick, so it is set again from the selection.
  // setChecked does not emit clicked, so this does not call cellButtonDidClicked.
  cell->selectButton()->setChecked(indexOfEntry(selectedPersons_, entry) >= 0);
  return cell;
}

void ChoosePerosonSeeOrNoViewController::cellButtonDidClicked(QPushButton *button, const QVariantMap &userInfo) {
  const qsizetype at = indexOfEntry(selectedPersons_, userInfo);
  // The button has already flipped, so its state is the wanted one; the index check keeps an entry
  // from being added twice or removed when absent.
  if (button->isChecked() && at < 0) selectedPersons_ << userInfo;
  else if (!button->isChecked() && at >= 0) selectedPersons_.removeAt(at);
  QStringList names;
  for (const QVariant &v : selectedPersons_) names << Value::text(v.toMap().value(QStringLiteral("name")));
  if (friends_) friends_->setText(names.join(QStringLiteral("、")));
}

void ChoosePerosonSeeOrNoViewController::didChosedFreinds() {
  if (selectedPersons_.isEmpty()) {
    UIAlertControllerShow::showWithMessage(QStringLiteral("请至少选择一个好友"), this, {});
    return;
  }
  // Both are taken before the pop because the page may not survive it.
  const QVariantList chosen = selectedPersons_;
  ChoosePerosonSeeOrNoViewControllerDelegate *delegate = delegate_;
  if (navigationController()) navigationController()->popViewController(true);
  if (delegate) delegate->didChsedPersons(chosen);
}
