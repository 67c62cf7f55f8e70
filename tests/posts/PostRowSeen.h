#pragma once
// What the member reads on a status post's row, in the feed and on the post
// page alike: the likers' names, the counter line, the comment lines, and the
// like and dislike buttons of the row's pop-up bar, which he opens as he
// would (the row's comment button) and closes again. Also his choice in that
// bar. Header only; the page is WXViewController or WXViewDetailController.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QStringList>
#include <functional>
#include <string>

#include "WFPopView.h"
#include "WFTextView.h"
#include "YMButton.h"
#include "YMTableViewCell.h"

namespace postrowseen {

struct Seen {
  bool listed = false;  // the row is on screen
  QString names;        // the likers' line
  QString counter;      // "赞:1 | 评论:0", the feed's
  QStringList comments;
  QString like;  // the pop-up's like button: "赞" or "取消赞"
  QString step;  // its dislike button: "踩" or "取消踩"
  std::string text() const {
    if (!listed) return "the row is not shown";
    return QStringLiteral("names \"%1\", counter \"%2\", comments [%3], bar \"%4\" \"%5\"")
        .arg(names, counter, comments.join(" / "), like, step)
        .toStdString();
  }
};

// Opens the row's pop-up bar (turning the event loop with `settle` until it
// has slid out); false when it did not open.
template <class Page>
bool openBar(Page *page, YMTableViewCell *cell, const std::function<void()> &settle) {
  if (!cell || !cell->replyBtn()) return false;
  page->replyAction(cell->replyBtn());
  for (int i = 0; i < 5 && page->operationView()->likeButton()->text().isEmpty(); ++i) settle();
  return page->operationView()->shouldShowed() && !page->operationView()->likeButton()->text().isEmpty();
}

template <class Page>
Seen seenOn(Page *page, YMTableViewCell *cell, const std::function<void()> &settle) {
  Seen s;
  if (!cell) return s;
  s.listed = true;
  if (cell->favourText()) s.names = cell->favourText()->oldString();
  if (cell->outSideLabel()) s.counter = cell->outSideLabel()->text();
  for (const auto &line : cell->ymTextArray())
    if (line) s.comments << line->oldString();
  if (!openBar(page, cell, settle)) return s;
  s.like = page->operationView()->likeButton()->text();
  s.step = page->operationView()->stepButton()->text();
  page->replyAction(cell->replyBtn());  // closes it again
  settle();
  return s;
}

// Taps the row's comment button and then `choice` in the bar ("评论", "赞",
// "取消赞", "踩", "取消踩").
template <class Page>
void choose(Page *page, YMTableViewCell *cell, const QString &choice, const std::function<void()> &settle) {
  ASSERT_TRUE(openBar(page, cell, settle)) << "the pop-up bar";
  WFPopView *bar = page->operationView();
  for (QPushButton *b : {bar->replyButton(), bar->likeButton(), bar->stepButton()}) {
    if (b->text() != choice) continue;
    b->click();
    return;
  }
  FAIL() << "no " << choice.toStdString() << " in the bar: " << bar->likeButton()->text().toStdString() << " "
         << bar->stepButton()->text().toStdString();
}

}  // namespace postrowseen
