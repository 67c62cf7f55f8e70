#include "StatusPostPages.h"

#include <QList>
#include <QVariantMap>

#include "AppDelegateAccess.h"
#include "JsonText.h"
#include "TabBarController.h"
#include "TableView.h"
#include "Value.h"
#include "ViewController.h"
#include "YMButton.h"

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

bool StatusPostPages::removeLiker(QVariantList &likers, const QString &member) {
  for (int i = 0; i < likers.size(); ++i)
    if (Value::text(likers.at(i).toMap().value(QStringLiteral("CRUID"))) == member) {
      likers.removeAt(i);
      return true;
    }
  return false;
}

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
  if (table->isAncestorOf(button)) {
    at = button->mapTo(table, QPoint(0, 0));
  } else {
    const QRect rowRect = table->rectForRowAtIndexPath(button->appendIndexPath());
    at = QPoint(button->x(), rowRect.top() - table->contentOffset().y() + table->viewport()->y() + button->y());
  }
  return QRect(at.x(), at.y(), button->width(), button->height());
}

ui::ViewController *StatusPostPages::gatePresenter(ui::ViewController *page) {
  AppDelegateAccess *app = AppDelegateAccess::current();
  if (app && app->tabBarVC()) {
    const QList<ui::ViewController *> tabs = app->tabBarVC()->viewControllers();
    if (tabs.size() > 2 && tabs.at(2)) return tabs.at(2);
  }
  return page;
}
