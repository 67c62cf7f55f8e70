// The contacts tab with 5,000 friends against 100: a roster reply keyed,
// sorted and made into the tab's rows and summaries (with the cache write)
// under 50 ms; one search keystroke over 5,000 keys under 5 ms; one screen of
// scrolling inside a 16.7 ms frame, with cell widgets that do not follow the
// friend count (counter "cells").
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "BenchKit.h"
#include "PersonsAndGroupViewController.h"
#include "Preferences.h"
#include "TableView.h"

namespace {
const char16_t kContactsBenchSurnames[] = u"王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗单曾区解乐";
const char16_t kContactsBenchGiven[] = u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰";

QVariantList contactsBenchRoster(int n) {
  QVariantList out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    QString name;
    if (i % 50 == 7) name = QStringLiteral("Member%1").arg(i);  // a few Latin names
    else if (i % 97 != 3) {
      name += QChar(kContactsBenchSurnames[(i * 7) % 26]);
      name += QChar(kContactsBenchGiven[(i * 13) % 26]);
      if (i % 3) name += QChar(kContactsBenchGiven[(i * 5) % 26]);
    }
    out.append(QVariantMap{{"cruID", QString::number(100000 + i * 37)}, {"yl3", name}, {"yl2", QString()},
                           {"yl4", i % 2}, {"yl6", 500 + i % 200}, {"isOver", 1}});
  }
  return out;
}

QTemporaryDir &contactsBenchData() {
  static QTemporaryDir dir;
  return dir;
}

void BM_RosterReplyToRows(benchmark::State &state) {
  const QVariantList roster = contactsBenchRoster(int(state.range(0)));
  PersonsAndGroupViewController tab;
  for (auto _ : state) {
    tab.handleRoster(roster);
    benchmark::DoNotOptimize(tab.dataSource().size());
  }
}

void BM_SearchKeystroke(benchmark::State &state) {
  PersonsAndGroupViewController tab;
  tab.handleRoster(contactsBenchRoster(int(state.range(0))));
  int i = 0;
  const QString typed[] = {QStringLiteral("z"), QStringLiteral("zw"), QStringLiteral("l"), QStringLiteral("单")};
  for (auto _ : state) {
    tab.searchBarTextDidChange(nullptr, typed[i++ % 4]);
    benchmark::DoNotOptimize(tab.dataSource().size());
  }
}

void BM_ScrollOneScreen(benchmark::State &state) {
  PersonsAndGroupViewController tab;
  QWidget *view = tab.view();
  view->resize(320, 568);
  view->show();
  tab.handleRoster(contactsBenchRoster(int(state.range(0))));
  ui::TableView *table = tab.tableView();
  benchScroll(state, table, {.frame = benchEvents});
}
}  // namespace

BENCHMARK(BM_RosterReplyToRows)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystroke)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOneScreen)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  return benchMain(argc, argv, [] { Preferences::setDataDirectory(contactsBenchData().path()); });
}
