#pragma once
// What the status-post feed and the status-post detail page do alike: the
// likers' list of a record, the answer to a dislike, where the action bar
// opens, and which page asks a member to complete the profile.
#include <QRect>
#include <QString>
#include <QVariant>
#include <QVariantList>

class YMButton;
namespace ui {
class TableView;
class ViewController;
}

class StatusPostPages {
 public:
  // The likers' list as the record keeps it in "yl0": a JSON text, with null
  // values of its entries as empty texts.
  static QString likersJson(const QVariantList &likers);
  // Removes the first entry naming the member by "CRUID"; true when one went.
  static bool removeLiker(QVariantList &likers, const QString &member);
  // True when the host refused a dislike; the page has shown why where the
  // host says ("没有找到对象", the day's five).
  static bool despiseRefused(ui::ViewController *page, const QVariant &reply);
  // The hint of a dislike (or its withdrawal) the host took.
  static void despiseDone(ui::ViewController *page, bool disliked);
  // The comment button's rectangle on the table, where the action bar opens.
  static QRect actionBarAnchor(ui::TableView *table, YMButton *button);
  // The tab frame's third controller (the hub's navigation), as every
  // status-post page asks; `page` itself where there is no tab frame.
  static ui::ViewController *gatePresenter(ui::ViewController *page);

 private:
  StatusPostPages() = delete;
};
