#pragma once
// What the status-post feed and the status-post detail page do alike: the
// likers' list of a record, likes and dislikes on a post, the action bar,
// deleting a post, a post's row and layout, and which page asks a member to
// complete the profile.
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

#include "WFMessageBody.h"

class QObject;
class WFPopView;
class YMButton;
class YMTableViewCell;
class YMTextData;
namespace ui {
struct LaidOutSize;
}
class cellDelegate;
namespace ui {
struct IndexPath;
class TableView;
class TableViewDataSource;
class TableViewDelegate;
class ViewController;
}  // namespace ui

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

  // ---- likes and dislikes ----
  // The member's like put on the post: the likers' list, the shown names; a
  // dislike of his goes, and the record's count with it.
  static void addOwnLike(QVariantMap &record, QVariantList &likers, WFMessageBody &body);
  // The member's like taken off the likers' list and one own shown name (a
  // liker of the same name stays).
  static void removeOwnLike(QVariantList &likers, WFMessageBody &body);
  // A dislike (or its withdrawal) the host took, put on the record and body:
  // the count, and a dislike takes the member's like away, at the host too.
  static void applyDislike(QVariantMap &record, WFMessageBody &body, const QString &postId);

  // ---- the action bar ----
  // The page's action bar, made on first use; the choice (0 comment, 1 like,
  // 2 dislike) goes to chosen while page lives.
  static WFPopView *actionBar(QPointer<WFPopView> &bar, QObject *page, std::function<void(int tag)> chosen);
  // The bar's choice, once the member's profile is complete (asked on gate).
  static void runAction(ui::ViewController *gate, int tag, const std::function<void()> &comment,
                        const std::function<void()> &like, const std::function<void()> &dislike);
  // A row's comment button: closes the bar when it is shown, else opens it at
  // the button with the row's like and dislike (no dislike of one's own
  // post). True when it opened; nothing opens without a row or a table.
  static bool toggleActionBar(WFPopView *bar, ui::TableView *table, YMButton *button, const YMTextData *row,
                              bool ownPost);

  // ---- deleting ----
  // Asks "确定删掉本条动态？" and deletes the post at the host, the page
  // disabled meanwhile; hideBusy and "删除失败" when the host was not
  // reached, deleted when it took the deletion.
  static void confirmDeletePost(ui::ViewController *page, const QString &postId, std::function<void()> hideBusy,
                                std::function<void()> deleted);

  // ---- rows ----
  // The page's plain post table in frame, with an empty footer; a pull
  // refreshes while the page lives.
  static ui::TableView *postTable(ui::ViewController *page, const QRect &frame, ui::TableViewDataSource *dataSource,
                                  ui::TableViewDelegate *delegate, std::function<void()> refresh);
  // What every post row sets alike: the place, the row, the comment button
  // (open, while page lives), the delegate and, where there is one, the layout.
  static void fillRow(YMTableViewCell *cell, const QVariantMap &record, const ui::IndexPath &indexPath, QObject *page,
                      cellDelegate *delegate, std::function<void(YMButton *)> open, const YMTextData *layout);
  // The badges of another member's post (sex, credit points, the verified
  // mark, medals) as picture names, and putting them on a row.
  static QStringList posterBadges(const QVariantMap &record);
  static void setBadges(YMTableViewCell *cell, const QStringList &badges);
  // A post laid out for a row rowWidth points wide (any thread).
  static YMTextData layout(const WFMessageBodyPtr &body, const ui::LaidOutSize &size);
  // The row takes its body again and its comments are measured anew.
  static void relayoutReplies(YMTextData &row, double width);
  // Why a comment cannot go (only blanks, over 120 characters); empty when it can.
  static QString commentRefusal(const QString &text);

  // ---- pages it opens ----
  static void openMember(ui::ViewController *page, const QString &memberId);
  // The large pictures' addresses of a row's paths ("_da" before the
  // extension), and the index the tapped one has among them (-1 when it was
  // left out); showing them in the photo browser.
  static QVariantList largePictureURLs(const QStringList &paths, int tapped, int *index);
  static void showLargePictures(const QStringList &paths, int tapped);

 private:
  StatusPostPages() = delete;
};
