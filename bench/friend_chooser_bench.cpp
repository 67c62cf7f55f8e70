// The friend chooser with 5,000 friends against 100: a roster reply made into
// entries, the group's members left out, ordered and sectioned, and the table
// reloaded, under 50 ms; one screen of scrolling inside a 16.7 ms frame, with
// cell widgets that do not follow the friend count (counter "cells").
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTemporaryDir>

#include "BenchKit.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "FriendChoiceEntry.h"
#include "Preferences.h"
#include "TableView.h"

namespace {
const char16_t kChooserBenchSurnames[] = u"王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗单曾区解乐";
const char16_t kChooserBenchGiven[] = u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰";

QVariantList chooserBenchRoster(int n) {
  QVariantList out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    QString name;
    if (i % 50 == 7) name = QStringLiteral("member%1").arg(i);  // a few lower-case Latin names
    else if (i % 97 != 3) {
      name += QChar(kChooserBenchSurnames[(i * 7) % 26]);
      name += QChar(kChooserBenchGiven[(i * 13) % 26]);
      if (i % 3) name += QChar(kChooserBenchGiven[(i * 5) % 26]);
    }
    out.append(QVariantMap{{"cruID", QString::number(100000 + i * 37)}, {"yl3", name}, {"yl2", QString()},
                           {"yl4", i % 2}, {"yl6", 500 + i % 200}, {"isOver", 1}});
  }
  return out;
}

// A tenth of the friends are in the group already.
ImGroup chooserBenchGroup(int n) {
  ImGroup g;
  g.groupId = QStringLiteral("1445330000009");
  for (int i = 0; i < n; i += 10) g.memberAccounts << QString::number(100000 + i * 37);
  return g;
}

QTemporaryDir &chooserBenchData() {
  static QTemporaryDir dir;
  return dir;
}

void BM_RosterToSections(benchmark::State &state) {
  const int n = int(state.range(0));
  const QVariantList roster = chooserBenchRoster(n);
  CreateGroupChooseFriendsViewController page;
  page.setType(CreateGroupChooseFriendsViewController::AddToGroup);
  page.setGroup(chooserBenchGroup(n));
  for (auto _ : state) {
    QVariantList entries;
    entries.reserve(roster.size());
    for (const QVariant &v : roster) entries << FriendChoiceEntry::fromSummary(v.toMap());
    page.sortSelectArray(entries);
    benchmark::DoNotOptimize(page.friendsListArr().size());
  }
  state.counters["sections"] = double(page.friendsListArr().size());
}

void BM_ScrollOneScreen(benchmark::State &state) {
  const int n = int(state.range(0));
  CreateGroupChooseFriendsViewController page;
  page.setType(CreateGroupChooseFriendsViewController::ReturnToDelegate);
  QWidget *view = page.view();
  view->resize(320, 568);
  view->show();
  QVariantList entries;
  for (const QVariant &v : chooserBenchRoster(n)) entries << FriendChoiceEntry::fromSummary(v.toMap());
  page.sortSelectArray(entries);
  ui::TableView *table = page.friendsTable();
  benchScroll(state, table, {.frame = benchEvents});
}
}  // namespace

BENCHMARK(BM_RosterToSections)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOneScreen)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  return benchMain(argc, argv, [] { Preferences::setDataDirectory(chooserBenchData().path()); });
}
