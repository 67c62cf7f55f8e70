/*
 * Shows one box of letters as a paged list, chosen by type_: 0 the inbox with an unread and a read
 * tab, 1 the sent letters, 2 the drafts. type_ must be set before viewDidLoad, which asks for page
 * 1. Answers go from requestDataIsLoadMore to handleList, which fills dataSource_, the rows on
 * screen; the inbox keeps a copy for each tab so that switching can show it again. Deleting a
 * letter or reading an unread one goes through removedHere, which keeps answers already under way
 * from bringing the row back.
 */
#include "LettersSentViewController.h"

#include "ApiHttpClient.h"
#include "EditLetterViewController.h"
#include "HostConfig.h"
#include "LetterContentCoding.h"
#include "LetterRecord.h"
#include "LettersShowDetailViewController.h"
#include "NavigationController.h"
#include "PullRefresh.h"
#include "SessionStore.h"
#include "TabStrip.h"
#include "Value.h"
#include "WebError.h"
#include "WebResponse.h"

const QString LettersSentViewController::kListPath = QStringLiteral("api/ViewData/Get_c_CorrespondenceAction");
const QString LettersSentViewController::kCellId = QStringLiteral("LettersTableViewCellIdentifier");

namespace {
// The ID in the one text form used wherever rows are matched, in the deletion and against the
// removed ids.
QString letterId(const QVariant &record) { return Value::str(record.toMap().value(QStringLiteral("ID"))); }
}  // namespace

LettersSentViewController::LettersSentViewController(QObject *parent) : BaseRootViewController(parent) {}

void LettersSentViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  setEdgesForExtendedLayout(EdgeBottom);
  if (type_ == 0) setTitle(QStringLiteral("信箱"));
  else if (type_ == 1) setTitle(QStringLiteral("记录"));
  else if (type_ == 2) setTitle(QStringLiteral("草稿"));
  // The strip does not exist yet; onUnreadTab() takes that as the unread tab, so the inbox starts
  // there.
  getData();
  initUI();
}

void LettersSentViewController::initUI() {
  tableView()->show();
  if (type_ == 0) {
    segmentControl()->show();
    segmentControl()->raise();
  }
}

ui::TableView *LettersSentViewController::tableView() {
  if (!tableView_) {
    auto *table = new ui::TableView(ui::TableView::Style::Grouped, view());
    table->setRowHeight(90);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setTableFooterView(new QWidget);
    // The table's callbacks hold a guarded pointer: a pull after the controller is gone does
    // nothing.
    QPointer<LettersSentViewController> self(this);
    PullRefresh::addPullDown(table, [self] {
      if (self) self->requestDataIsLoadMore(false);
    });
    PullRefresh::addPullUp(table, [self] {
      if (self) self->requestDataIsLoadMore(true);
    });
    tableView_ = table;
  }
  return tableView_;
}

TabStrip *LettersSentViewController::segmentControl() {
  if (!segmentControl_) {
    auto *strip = new TabStrip({QStringLiteral("未读书信"), QStringLiteral("已读书信")}, view());
    strip->setSegmentEdgeInsets(10, 10);
    strip->setScrollEnabled(true);
    strip->setTitleColor(Qt::black);
    const QColor blue(0, 93, 180, int(0.8 * 255));
    strip->setSelectedTitleColor(blue);
    strip->setSelectionIndicatorColor(blue);
    strip->setSelectedSegmentIndex(0);
    QPointer<LettersSentViewController> self(this);
    strip->setIndexChangeAction([self](TabStrip *s) {
      if (self) self->segmentedControlChangedValue(s);
    });
    segmentControl_ = strip;
  }
  return segmentControl_;
}

void LettersSentViewController::viewDidLayoutSubviews() {
  // The inbox's tab strip across the top; the list below it, ending 18
  // points above the page's bottom.
  const int W = view()->width(), H = view()->height();
  const int inset = type_ == 0 ? 44 : 0;
  // The members are tested rather than the getters called, which would create the strip on pages
  // without tabs. In a page 600 high the inbox list gets 600 - 18 - 44 = 538, the others 582.
  if (segmentControl_) segmentControl_->setGeometry(0, 0, W, 44);
  if (tableView_) tableView_->setGeometry(0, inset, W, H - 18 - inset);
}

QVariantMap &LettersSentViewController::para() {
  if (!paraMade_) {
    // The first call starts the counters at 1; later calls hand back the same map, whose entries
    // each request overwrites.
    paraMade_ = true;
    pageIndex_ = unReadPageIndex_ = readPageIndex_ = loadedPageIndex_ = 1;
  }
  return para_;
}

void LettersSentViewController::getData() {
  dataSource_.clear();
  readDataSource_.clear();
  unReadDataSource_.clear();
  requestDataIsLoadMore(false);
}

bool LettersSentViewController::onUnreadTab() const {
  return type_ == 0 && (!segmentControl_ || segmentControl_->selectedSegmentIndex() != 1);
}

void LettersSentViewController::requestDataIsLoadMore(bool loadMore) {
  QVariantMap &p = para();
  // The counters move only once a page has come back: a failed pull-up asks
  // for the same page again.
  const int tab = type_ == 0 ? (onUnreadTab() ? 0 : 1) : -1;
  // Each tab counts its own pages; tab is -1 outside the inbox. With unread page 2 loaded, a
  // pull-up asks for 3 and a refresh for 1.
  const qint64 last = tab == 0 ? unReadPageIndex_ : tab == 1 ? readPageIndex_ : loadedPageIndex_;
  const qint64 page = loadMore ? last + 1 : 1;
  pageIndex_ = page;
  p.insert(QStringLiteral("CRUID"), SessionStore::memberId());
  p.insert(QStringLiteral("PageIndex"), QString::number(page));
  // Here "tType" names the box, not the kind of letter: "1" inbox, "3" sent, "2" drafts. The
  // deletion's "k_" numbers them differently, with 2 for sent and 3 for drafts.
  QString tType, sState;
  if (type_ == 0) {
    tType = QStringLiteral("1");
    sState = tab == 0 ? QStringLiteral("2") : QStringLiteral("3");
  } else if (type_ == 1) {
    tType = QStringLiteral("3");
    sState = QStringLiteral("2");
  } else {
    tType = QStringLiteral("2");
    sState = QStringLiteral("1");
  }
  p.insert(QStringLiteral("tType"), tType);
  p.insert(QStringLiteral("sState"), sState);
  // A first page asked before a letter was deleted or read here is asked
  // again; a next page is taken without it.
  const quint64 ticket = (loadMore ? nextPages_ : firstPages_).leave();
  QPointer<LettersSentViewController> self(this);
  // tab and page are captured as they were when asked, since the member may switch tabs before the
  // answer comes.
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + kListPath, p,
      [self, loadMore, tab, page, ticket](const QVariant &reply, const WebResponse &, const WebError &) {
        if (!self) return;
        if (loadMore) {
          // Letters removed here after the request left are passed on as ids to filter out of the
          // page.
          if (self->nextPages_.land(ticket) != ListLoads::Answer::Drop)
            self->handleList(reply, true, tab, page, self->nextPages_.removedSince(ticket));
          return;
        }
        // take() is handed the repeat request as a callback; the page is used only when it returns
        // true.
        if (self->firstPages_.take(ticket, [&] { self->requestDataIsLoadMore(false); }))
          self->handleList(reply, false, tab, page);
      });
}

void LettersSentViewController::removedHere(const QString &id) {
  firstPages_.changed();
  nextPages_.removed({id});
}

void LettersSentViewController::handleList(const QVariant &reply, bool loadMore, int tab, qint64 page,
                                           const QSet<QString> &gone) {
  // Before any return below, so a refused page or one for the other tab still ends the pull.
  PullRefresh::endPullDown(tableView());
  PullRefresh::endPullUp(tableView());
  const QVariantMap map = reply.toMap();
  if (Value::longLongValue(map.value(QStringLiteral("Result"))) != 1) {
    showHint(QStringLiteral("数据拉取失败:%1").arg(Value::str(map.value(QStringLiteral("Message")))));
    return;
  }
  // A page of the tab that was left belongs to no list on screen.
  if (type_ == 0 && tab != (onUnreadTab() ? 0 : 1)) return;
  QVariantList rows;
  for (const QVariant &v : map.value(QStringLiteral("Data")).toList())
    if (Value::isMap(v) && !gone.contains(letterId(v))) rows << v;
  if (rows.isEmpty()) showHint(QStringLiteral("没有数据"));
  // An empty next page leaves the counter: at page 3, an empty page 4 is asked for again by the
  // next pull-up. A first page always sets it back to 1.
  if (!loadMore || !rows.isEmpty()) {
    if (tab == 0) unReadPageIndex_ = page;
    else if (tab == 1) readPageIndex_ = page;
    else loadedPageIndex_ = page;
  }
  if (!loadMore) dataSource_.clear();
  dataSource_.append(rows);
  tableView()->reloadData();
  if (type_ == 0) {
    (tab == 0 ? unReadDataSource_ : readDataSource_) = dataSource_;
    if (tab == 0) tellRedLabel();
  }
}

void LettersSentViewController::tellRedLabel() {
  // Reads the rows on screen, so callers check first that those are the unread ones.
  if (delegate_) delegate_->shouldShowRedLabel(!dataSource_.isEmpty());
}

void LettersSentViewController::segmentedControlChangedValue(TabStrip *strip) {
  const int index = strip ? strip->selectedSegmentIndex() : 0;
  // The strip already stands on the new tab, while dataSource_ still holds the old one's rows;
  // they are saved before the clear.
  if (index == 1) unReadDataSource_ = dataSource_;
  else readDataSource_ = dataSource_;
  dataSource_.clear();
  const QVariantList &cache = index == 1 ? readDataSource_ : unReadDataSource_;
  // A tab with rows in its copy shows them without a request; an empty one asks for its first
  // page, and the reload below blanks the list meanwhile.
  if (!cache.isEmpty()) dataSource_ = cache;
  else requestDataIsLoadMore(false);
  tableView()->reloadData();
}

int LettersSentViewController::numberOfRowsInSection(ui::TableView *, int) { return int(dataSource_.size()); }

ui::TableViewCell *LettersSentViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                    const ui::IndexPath &indexPath) {
  // The cast relies on kCellId being used only for the LettersTableViewCell made below.
  auto *cell = static_cast<LettersTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(kCellId));
  if (!cell) cell = new LettersTableViewCell(ui::TableViewCell::CellStyle::Default, kCellId, type_ == 2);
  cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  cell->setAccessoryType(type_ == 2 ? ui::TableViewCell::AccessoryType::None
                                    : ui::TableViewCell::AccessoryType::DisclosureIndicator);
  // type_ + 1 turns 0, 1, 2 into 1, 2, 3, the numbering the deletion sends as "k_".
  cell->setModel(LettesTableViewCellModel(dataSource_.value(indexPath.row).toMap(), type_ + 1));
  cell->setDelegate(this);
  return cell;
}

void LettersSentViewController::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  if (indexPath.row < 0 || indexPath.row >= dataSource_.size()) return;
  const QVariant record = dataSource_.at(indexPath.row);
  auto *reader = new LettersShowDetailViewController;
  reader->setData(record.toMap());
  // Must come before the removal below: it looks the record up by row, and the row would by then
  // hold the next letter.
  setreadWithIndex(indexPath);
  if (type_ == 0) {
    reader->setType(2);
  } else {
    reader->setType(0);
    if (type_ == 2) {
      QPointer<LettersSentViewController> self(this);
      reader->setIsNeedReloadDataBlock([self](bool) {
        if (self) self->requestDataIsLoadMore(false);
      });
    }
  }
  if (navigationController()) navigationController()->pushViewController(reader, true);
  if (onUnreadTab() && !dataSource_.isEmpty()) {
    // Read now: an unread list asked before must not bring it back.
    removedHere(letterId(record));
    readDataSource_.append(record);
    // The unread copy is not touched: leaving the tab saves dataSource_ over it.
    dataSource_.removeAt(indexPath.row);
    tableView()->reloadData();
    // After the removal, so that reading the last unread letter turns the dot off.
    tellRedLabel();
  }
}

void LettersSentViewController::setreadWithIndex(const ui::IndexPath &indexPath) {
  const QVariantMap record = dataSource_.value(indexPath.row).toMap();
  // The state goes back as the row holds it, and no block is given: nothing here waits for the
  // answer.
  LetterActions::markRead(HTTPRequest(), Value::str(record.value(QStringLiteral("ID"))),
                          Value::str(record.value(QStringLiteral("sState"))), nullptr);
}

void LettersSentViewController::commitEditingStyle(ui::TableView *, ui::TableViewCell::EditingStyle style,
                                                   const ui::IndexPath &indexPath) {
  if (style != ui::TableViewCell::EditingStyle::Delete || indexPath.row < 0 || indexPath.row >= dataSource_.size())
    return;
  const QVariantMap para{{QStringLiteral("ID"), letterId(dataSource_.at(indexPath.row))},
                         {QStringLiteral("actionType"), LetterRecord::kActionDelete},
                         {QStringLiteral("k_"), QString::number(type_ + 1)}};
  requestDeleteLetterWithPara(para, indexPath);
}

void LettersSentViewController::requestDeleteLetterWithPara(const QVariantMap &para, const ui::IndexPath &) {
  const QString id = Value::str(para.value(QStringLiteral("ID")));
  QPointer<LettersSentViewController> self(this);
  LetterActions::deleteLetter(HTTPRequest(), id, Value::str(para.value(QStringLiteral("k_"))),
                              [self, id](const LetterActions::Reply &r) {
                                if (!self || !r.ok) return;
                                // Told even if the row is no longer listed, so that a page still
                                // under way cannot bring the letter back.
                                self->removedHere(id);
                                // The row is found again by its id: the list may have moved meanwhile.
                                for (qsizetype i = 0; i < self->dataSource_.size(); ++i) {
                                  if (letterId(self->dataSource_.at(i)) != id) continue;
                                  self->dataSource_.removeAt(i);
                                  self->tableView()->reloadData();
                                  // The home's dot says whether unread letters remain.
                                  if (self->onUnreadTab()) self->tellRedLabel();
                                  return;
                                }
                              });
}

void LettersSentViewController::editActionWithData(const QVariantMap &data) {
  auto *editor = new EditLetterViewController;
  editor->setType(0);
  editor->setInputMessageArr(dealLetterData(data));
  editor->setReceverName(Value::text(data.value(QStringLiteral("AddresseeName"))));
  editor->setReceverTel(Value::text(data.value(QStringLiteral("AddresseePhone"))));
  editor->setID(Value::str(data.value(QStringLiteral("ID"))));
  const QVariant cruid = data.value(QStringLiteral("AddresseeCRUID"));
  // A null is turned into an empty text before str() sees it.
  editor->setCruid(Value::isNull(cruid) ? QString() : Value::str(cruid));
  if (navigationController()) navigationController()->pushViewController(editor, true);
}

QVariantList LettersSentViewController::dealLetterData(const QVariantMap &r) {
  // A field the draft never had is an empty field, not "<null>" saved back.
  const auto s = [&r](const char *key) { return Value::text(r.value(QLatin1String(key))); };
  QString typeName = LetterRecord::typeName(r.value(QStringLiteral("tType")));
  // The editor reads four entries here: an unknown type reads as the first.
  if (typeName.isEmpty()) typeName = QStringLiteral("通用");
  const QVariant image = r.value(QStringLiteral("Image"));
  // The positions carry the meaning, as no key goes along: recipient, heading, body with image,
  // closing. The body is decoded because saving codes it anew, and ten characters of "CreateTime"
  // keep only the day of a time written yyyy-MM-dd HH:mm:ss.
  return {QVariantList{s("AddresseeName"), s("AddresseePhone")},
          QVariantList{typeName, s("Title"), s("invoke"), s("Greetings")},
          QVariantList{LetterContentCoding::decodedContent(r), Value::text(image)},
          QVariantList{s("Blessing"), s("Signature"), s("CreateTime").left(10)}};
}
