#include "LettersViewController.h"

#include <QLabel>

#include "ApiHttpClient.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "LettersWriteViewController.h"
#include "NavigationController.h"
#include "PencilFriendViewController.h"
#include "SessionStore.h"
#include "Value.h"
#include "WebError.h"
#include "WebResponse.h"

const QString LettersViewController::kCellId = QStringLiteral("LettersViewControllerTableViewCellIndentifier");

LettersViewController::LettersViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("书信往来"));
  // The tab bar stays hidden while the letters are open.
  setHidesBottomBarWhenPushed(true);
}

void LettersViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  // The rows start below the navigation bar, not under it.
  setEdgesForExtendedLayout(EdgeBottom);
  setTitle(QStringLiteral("书信往来"));
  initUI();
  setRedLabelHidden();
}

void LettersViewController::initUI() {
  dataSource_ = {QVariantMap{{"title", "写信"}, {"image", "xiexin"}}, QVariantMap{{"title", "信箱"}, {"image", "shoujian"}},
                 QVariantMap{{"title", "草稿"}, {"image", "caogao"}}, QVariantMap{{"title", "记录"}, {"image", "fajian"}}};
  tableView()->show();
}

ui::TableView *LettersViewController::tableView() {
  if (!tableView_) {
    auto *table = new ui::TableView(ui::TableView::Style::Grouped, view());
    table->setRowHeight(50);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setTableFooterView(new QWidget);
    tableView_ = table;
  }
  return tableView_;
}

void LettersViewController::viewDidLayoutSubviews() {
  // The list fills the page; the red dot keeps its place for the height.
  if (tableView_) tableView_->setGeometry(view()->rect());
  placeRedLabel();
}

void LettersViewController::placeRedLabel() {
  if (!redLabel_ || !cell_ || redLabel_->parentWidget() != cell_->contentView()) return;
  // The page starts under the 64-point navigation bar: with it, the screen's height.
  const QPointF c = redLabelCentre(view()->height() + kBarHeight);
  redLabel_->move(qRound(c.x() - 2), qRound(c.y() - 2));
}

QPointF LettersViewController::redLabelCentre(double screenHeight) {
  return screenHeight == 568 || screenHeight == 667 ? QPointF(80, 18) : QPointF(85, 18);
}

QLabel *LettersViewController::redLabel() {
  if (!redLabel_) {
    auto *dot = new QLabel;
    dot->resize(4, 4);
    dot->setStyleSheet(QStringLiteral("background:red;border-radius:2px;"));
    dot->hide();
    redLabel_ = dot;
  }
  return redLabel_;
}

void LettersViewController::setHasNew(bool hasNew) {
  hasNew_ = hasNew;
  if (isViewLoaded() && redLabel_) redLabel_->setVisible(hasNew);
}

void LettersViewController::setRedLabelHidden() {
  if (para_.isEmpty())
    para_ = {{"CRUID", SessionStore::memberId()}, {"ID", QString()}, {"PageIndex", "1"}, {"sState", "2"}, {"tType", "1"}};
  QPointer<LettersViewController> self(this);
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("/api/ViewData/Get_c_CorrespondenceAction"), para_,
      [self](const QVariant &reply, const WebResponse &, const WebError &error) {
        if (!self) return;
        const QVariantMap map = reply.toMap();
        const bool unread = !error.isError() && Value::longLongValue(map.value(QStringLiteral("Result"))) == 1 &&
                            !map.value(QStringLiteral("Data")).toList().isEmpty();
        self->setHasNew(unread);
      });
}

int LettersViewController::numberOfRowsInSection(ui::TableView *, int section) {
  return section == 0 ? int(dataSource_.size()) : 1;
}

ui::TableViewCell *LettersViewController::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  auto *cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, kCellId);
  cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  const QVariantMap row = indexPath.section == 0 ? dataSource_.value(indexPath.row).toMap()
                                                 : QVariantMap{{"title", "笔友"}, {"image", "jiaobiyou"}};
  QFont font = cell->textLabel()->font();
  font.setPixelSize(14);
  cell->textLabel()->setFont(font);
  cell->textLabel()->setStyleSheet(QStringLiteral("color:grey;"));
  cell->textLabel()->setText(row.value("title").toString());
  cell->imageView()->setImage(ui::Image::named(row.value("image").toString()));
  cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
  if (indexPath.section == 0 && indexPath.row == 1) {
    cell_ = cell;
    QLabel *dot = redLabel();
    dot->setParent(cell->contentView());
    placeRedLabel();
    dot->setVisible(hasNew_);
    dot->raise();
  }
  return cell;
}

void LettersViewController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  if (indexPath.section == 1) return gogogo();
  if (indexPath.row == 0) return nav->pushViewController(new LettersWriteViewController, true);
  auto *box = new LettersSentViewController;
  box->setType(indexPath.row == 1 ? 0 : indexPath.row == 2 ? 2 : 1);
  if (indexPath.row == 1) box->setDelegate(this);
  nav->pushViewController(box, true);
}

void LettersViewController::gogogo() {
  if (ui::NavigationController *nav = navigationController()) nav->pushViewController(new PencilFriendViewController, true);
}
