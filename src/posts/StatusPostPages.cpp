/*
 * Holds the steps that screens with posts share: changing likes and dislikes, running the action
 * bar, deleting a post, filling and measuring rows, and opening pictures. It keeps no state of its
 * own; the caller passes in the record, the likers and the WFMessageBody, which are changed in
 * place. The same like or dislike is held both in the server's fields and in the body, so the two
 * have to change together. Bars, dialogs, requests and buttons can call back after a page has
 * closed, so their callbacks check a QPointer first.
 */
#include "StatusPostPages.h"
#include "BlankText.h"

#include <QList>
#include <QUrl>
#include <algorithm>

#include "AppDelegateAccess.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "JsonText.h"
#include "MessageReadManager.h"
#include "NavigationController.h"
#include "PageOpener.h"
#include "ProfileCompletionGate.h"
#include "PullRefresh.h"
#include "Screen.h"
#include "StatusPostItem.h"
#include "StatusPostRequests.h"
#include "TabBarController.h"
#include "TableView.h"
#include "UIAlertControllerShow.h"
#include "Value.h"
#include "ViewController.h"
#include "WFPopView.h"
#include "YMButton.h"
#include "YMTableViewCell.h"
#include "YMTextData.h"

// Null fields become empty strings, so the text holds "" where a liker had null. Each entry is a
// copy, and the caller's list stays as it was.
QString StatusPostPages::likersJson(const QVariantList &likers) {
  QVariantList out;
  for (const QVariant &v : likers) {
    QVariantMap entry = v.toMap();
    for (auto it = entry.begin(); it != entry.end(); ++it)
      if (Value::isNull(it.value())) it.value() = QString();
    out << entry;
  }
  return QString::fromUtf8(JsonText::toJson(out));
}

// Ids are compared as text. Only the first match goes, and returning at once means the loop never
// runs on over shifted indexes.
bool StatusPostPages::removeLiker(QVariantList &likers, const QString &member) {
  for (int i = 0; i < likers.size(); ++i)
    if (Value::text(likers.at(i).toMap().value(QStringLiteral("CRUID"))) == member) {
      likers.removeAt(i);
      return true;
    }
  return false;
}

// Any Result below 1 counts as refused, but only -404 and -25 show a hint; 0, for example, returns
// true silently.
bool StatusPostPages::despiseRefused(ui::ViewController *page, const QVariant &reply) {
  const qint64 result = Value::longLongValue(reply.toMap().value(QStringLiteral("Result")));
  if (result == -404) page->showHint(QStringLiteral("没有找到对象"));
  if (result == -25) page->showHint(QStringLiteral("今天已经踩过五次,不能再踩啦"));
  return result < 1;
}

void StatusPostPages::despiseDone(ui::ViewController *page, bool disliked) {
  page->showHint(disliked ? QStringLiteral("已踩") : QStringLiteral("已取消踩"));
}

QRect StatusPostPages::actionBarAnchor(ui::TableView *table, YMButton *button) {
  // The row's top on the table plus the button's place in its row.
  QPoint at;
  // mapTo needs the table to be an ancestor of the button. Otherwise the place is worked out from
  // the index path fillRow put on the button: with a row top of 900, a scroll offset of 600, a
  // viewport at 0 and a button 40 down, y is 340.
  if (table->isAncestorOf(button)) {
    at = button->mapTo(table, QPoint(0, 0));
  } else {
    const QRect rowRect = table->rectForRowAtIndexPath(button->appendIndexPath());
    at = QPoint(button->x(), rowRect.top() - table->contentOffset().y() + table->viewport()->y() + button->y());
  }
  return QRect(at.x(), at.y(), button->width(), button->height());
}

// Prefers the third tab's controller; with no tab bar, fewer than three tabs or a null third one,
// the page itself is returned.
ui::ViewController *StatusPostPages::gatePresenter(ui::ViewController *page) {
  AppDelegateAccess *app = AppDelegateAccess::current();
  if (app && app->tabBarVC()) {
    const QList<ui::ViewController *> tabs = app->tabBarVC()->viewControllers();
    if (tabs.size() > 2 && tabs.at(2)) return tabs.at(2);
  }
  return page;
}

// ---- likes and dislikes ----

void StatusPostPages::addOwnLike(QVariantMap &record, QVariantList &likers, WFMessageBody &body) {
  // Call this only while the member's like is not set: nothing here looks for an existing entry,
  // so a second call would add another. The record's "yl0" is not written; only the likers list
  // passed in changes.
  const QString name = StatusPostRequests::ownName();
  likers << QVariantMap{{QStringLiteral("CRUID"), StatusPostRequests::ownId()},
                        {QStringLiteral("CRUName"), name},
                        {QStringLiteral("sState"), QStringLiteral("1")}};
  body.posterFavour << name;
  body.isFavour = true;
  if (body.isSteped) {
    body.isSteped = false;
    // A like takes back the member's dislike. The count goes from 3 to 2, and from 0 it stays at
    // 0.
    record.insert(QStringLiteral("Despise"), QString::number(qMax<qint64>(0, StatusPostItem::despise(record) - 1)));
  }
}

void StatusPostPages::removeOwnLike(QVariantList &likers, WFMessageBody &body) {
  removeLiker(likers, StatusPostRequests::ownId());
  // posterFavour holds names without ids, and two members may share one. addOwnLike appends, so
  // the last match is the likeliest to be the member's own.
  const qsizetype at = body.posterFavour.lastIndexOf(StatusPostRequests::ownName());
  if (at >= 0) body.posterFavour.removeAt(at);
  body.isFavour = false;
}

void StatusPostPages::applyDislike(QVariantMap &record, WFMessageBody &body, const QString &postId) {
  // The flag is flipped first, so the tests below read the new state: false means the dislike was
  // just taken back. From a count of 4, disliking stores 5 and a second tap stores 4 again.
  body.isSteped = !body.isSteped;
  const qint64 n = StatusPostItem::despise(record);
  if (!body.isSteped) {
    record.insert(QStringLiteral("Despise"), QString::number(qMax<qint64>(0, n - 1)));
    return;
  }
  record.insert(QStringLiteral("Despise"), QString::number(n + 1));
  // A dislike ends the member's like. The likers are parsed out of the record, shortened and
  // written back as JSON text, then the body and the server follow.
  QVariantList likers = StatusPostItem::jsonList(record.value(QStringLiteral("yl0")));
  removeLiker(likers, StatusPostRequests::ownId());
  record.insert(QStringLiteral("yl0"), likersJson(likers));
  if (body.isFavour) {
    const qsizetype own = body.posterFavour.lastIndexOf(StatusPostRequests::ownName());
    if (own >= 0) body.posterFavour.removeAt(own);
  }
  body.isFavour = false;
  StatusPostRequests::unlike(postId);
}

// ---- the action bar ----

WFPopView *StatusPostPages::actionBar(QPointer<WFPopView> &bar, QObject *page, std::function<void(int tag)> chosen) {
  // The bar is made on the first call, or again if it has been destroyed. While it exists, a later
  // call's chosen is ignored, so the callback must look up the current row when it runs instead of
  // capturing one.
  if (!bar) {
    bar = WFPopView::initailzerWFOperationView();
    QPointer<QObject> guard(page);
    bar->setDidSelectedOperationCompletion([guard, chosen](int tag) {
      if (guard) chosen(tag);
    });
  }
  return bar;
}

// Returns true only when the bar was opened. An open bar is closed whichever row was tapped, and
// that comes before the null checks, so it closes even without a row.
bool StatusPostPages::toggleActionBar(WFPopView *bar, ui::TableView *table, YMButton *button, const YMTextData *row,
                                      bool ownPost) {
  if (bar->shouldShowed()) {
    bar->dismiss();
    return false;
  }
  if (!row || !table) return false;
  bar->showAtView(table, actionBarAnchor(table, button), row->hasFavour, row->hasSteped, !ownPost);
  return true;
}

void StatusPostPages::runAction(ui::ViewController *gate, int tag, const std::function<void()> &comment,
                                const std::function<void()> &like, const std::function<void()> &dislike) {
  // The profile check comes before all three actions, and a tag other than 0, 1 or 2 does nothing.
  if (!ProfileCompletionGate::check(gate)) return;
  if (tag == 0) comment();
  if (tag == 1) like();
  if (tag == 2) dislike();
}

// ---- deleting ----

void StatusPostPages::confirmDeletePost(ui::ViewController *page, const QString &postId, std::function<void()> hideBusy,
                                        std::function<void()> deleted) {
  QPointer<ui::ViewController> self(page);
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("确定删掉本条动态？"), page,
      [self, postId, hideBusy, deleted] {
        if (!self) return;
        self->showHint(QStringLiteral("删除中..."));
        // Disabled until the reply arrives, so the post cannot be deleted twice from this page
        // meanwhile.
        self->view()->setEnabled(false);
        StatusPostRequests::deletePost(postId, [self, hideBusy, deleted](const QVariant &reply, bool ok) {
          if (!self) return;
          // Enabled again before the result is looked at, so every way out below leaves a usable
          // page.
          self->view()->setEnabled(true);
          if (!ok) {
            hideBusy();
            return self->showHint(QStringLiteral("删除失败"));
          }
          if (Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) < 1) return;
          deleted();
        });
      },
      [] {});
}

// ---- rows ----

ui::TableView *StatusPostPages::postTable(ui::ViewController *page, const QRect &frame,
                                          ui::TableViewDataSource *dataSource, ui::TableViewDelegate *delegate,
                                          std::function<void()> refresh) {
  auto *table = new ui::TableView(ui::TableView::Style::Plain, page->view());
  table->setGeometry(frame);
  table->setDataSource(dataSource);
  table->setDelegate(delegate);
  table->setTableFooterView(new QWidget);
  QPointer<ui::ViewController> guard(page);
  PullRefresh::addPullDown(table, [guard, refresh] {
    if (guard) refresh();
  });
  return table;
}

void StatusPostPages::fillRow(YMTableViewCell *cell, const QVariantMap &record, const ui::IndexPath &indexPath,
                              QObject *page, cellDelegate *delegate, std::function<void(YMButton *)> open,
                              const YMTextData *layout) {
  cell->address()->setText(Value::text(record.value(QStringLiteral("Addresss"))));
  cell->setStamp(indexPath.row);
  cell->replyBtn()->setAppendIndexPath(indexPath);
  // A reused cell answers only for its new row.
  cell->replyBtn()->disconnect(page);
  QPointer<QObject> guard(page);
  QPointer<YMButton> button = cell->replyBtn();
  // The page is the context object, which is why disconnect(page) above removes the former row's
  // handler; without it a reused cell would call open once for each row it has shown. That call
  // also cuts any other connection from this button to the page.
  QObject::connect(cell->replyBtn(), &ui::Button::touchUpInside, page, [guard, button, open] {
    if (guard && button) open(button);
  });
  cell->setDelegate(delegate);
  // Without a layout only the address, stamp, button and delegate are set.
  if (layout) cell->setYMViewWith(*layout);
}

// "yl7" is JSON text whose "a" is JSON text again, hence the two parses. A missing or null "yl11"
// counts as 1. With "yl11" 2, a total of 600 and no gold medal the result is nv, xinliang, shen,
// yinpai; setBadges matches this order to the cell's buttons.
QStringList StatusPostPages::posterBadges(const QVariantMap &record) {
  const QVariant sex = record.value(QStringLiteral("yl11"));
  const bool male = Value::isNull(sex) || Value::isMissing(sex) || Value::longLongValue(sex) == 1;
  const QVariantMap outer = JsonText::parseText(Value::text(record.value(QStringLiteral("yl7")))).toMap();
  const QVariantMap inner = JsonText::parseText(Value::text(outer.value(QStringLiteral("a")))).toMap();
  return {male ? QStringLiteral("nan") : QStringLiteral("nv"),
          Value::longLongValue(inner.value(QStringLiteral("ybp_tj_total"))) >= 600 ? QStringLiteral("xinliang")
                                                                                  : QStringLiteral("xinhui"),
          QStringLiteral("shen"),
          Value::longLongValue(outer.value(QStringLiteral("goldMedalNum"))) >= 1 ? QStringLiteral("jinpai")
                                                                                : QStringLiteral("yinpai")};
}

void StatusPostPages::setBadges(YMTableViewCell *cell, const QStringList &badges) {
  for (int i = 0; i < badges.size(); ++i) {
    cell->button(i)->setBackgroundImage(ui::Image::named(badges.at(i)), ui::Button::State::Normal, 0, 0);
    cell->button(i)->setProperty("imageName", badges.at(i));
  }
}

YMTextData StatusPostPages::layout(const WFMessageBodyPtr &body, const ui::LaidOutSize &size) {
  YMTextData data;
  // The measuring calls take just a width, so the body with the text has to be set before them.
  data.setMessageBody(body);
  data.rowWidth = size.width;
  data.rowGrowth = size.growth;
  const double rowWidth = size.width;
  data.shuoshuoHeight = data.calculateShuoshuoHeightWithWidth(rowWidth, false);
  data.unFoldShuoHeight = data.calculateShuoshuoHeightWithWidth(rowWidth, true);
  data.replyHeight = data.calculateReplyHeightWithWidth(rowWidth);
  data.favourHeight = data.calculateFavourHeightWithWidth(rowWidth);
  return data;
}

// Only the reply height is measured again; the other heights stay as layout() left them, so the
// width should be the one used there.
void StatusPostPages::relayoutReplies(YMTextData &row, double width) {
  row.setMessageBody(row.messageBody());
  // The lines are made anew, not appended to the old ones.
  row.completionReplySource.clear();
  row.attributedDataReply.clear();
  row.replyHeight = row.calculateReplyHeightWithWidth(width);
}

// An empty result means the comment may be sent. 120 passes and 121 is refused; size() counts
// UTF-16 units, so an emoji outside the basic plane counts as two.
QString StatusPostPages::commentRefusal(const QString &text) {
  if (isBlankText(text))
    return QStringLiteral("评论内容不能全为空格");
  if (text.size() > 120) return QStringLiteral("评论不能超过120字");
  return QString();
}

// ---- pages it opens ----

void StatusPostPages::openMember(ui::ViewController *page, const QString &memberId) {
  pages::push(page, pages::MemberDetail{.cruid = memberId});
}

// Turns "/a/b.jpg" into the host plus "/a/b_da.jpg". Since paths can be left out, *index is the
// tapped picture's place in the result, not in paths; it stays -1 if that picture was dropped.
QVariantList StatusPostPages::largePictureURLs(const QStringList &paths, int tapped, int *index) {
  QVariantList out;
  *index = -1;
  const QString host = HostConfig::apiHost();
  for (int i = 0; i < paths.size(); ++i) {
    const QString &path = paths.at(i);
    // "_da" goes before the extension; a path without one is left out.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Drops a path with no dot, a dot only in a folder name as in "/v1.2/pic", or nothing after
    // the dot.
    if (dot <= 0 || dot < slash || dot == path.size() - 1) continue;
    const QUrl url(host + path.left(dot) + QStringLiteral("_da") + path.mid(dot));
    // A host without a scheme can still give a valid relative URL, so the scheme is tested
    // separately.
    if (!url.isValid() || url.scheme().isEmpty()) continue;
    if (i == tapped) *index = int(out.size());
    out << url;
  }
  return out;
}

void StatusPostPages::showLargePictures(const QStringList &paths, int tapped) {
  int at = -1;
  const QVariantList urls = largePictureURLs(paths, tapped, &at);
  if (urls.isEmpty()) return;
  // If the tapped picture was left out, the browser opens at the first one.
  MessageReadManager::defaultManager().showBrowserWithImages(urls, qMax(0, at));
}
