// Finding people with 5,000 address-book contacts: the vCard read and every
// number cleaned under 100 ms; the match reply handled and sectioned under
// 50 ms; one screen of the list scrolled inside a 16.7 ms frame, with cell
// widgets that do not follow the contact count (counter "cells").
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "AddressBook.h"
#include "BenchKit.h"
#include "MyContactListViewController.h"
#include "Preferences.h"
#include "TableView.h"

namespace {
const char16_t kFindBenchSurnames[] = u"王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗单曾区解乐";
const char16_t kFindBenchGiven[] = u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰";

QString findBenchName(int i) {
  // One contact in fifty gets a Latin name, so the list is not all Chinese: i = 7 gives friend7, i
  // = 57 gives friend57.
  if (i % 50 == 7) return QStringLiteral("friend%1").arg(i);
  QString name;
  name += QChar(kFindBenchSurnames[(i * 7) % 26]);
  name += QChar(kFindBenchGiven[(i * 13) % 26]);
  return name;
}

// Spreads the same eleven digits over four spellings, so the cleaning meets prefixes, spaces and
// dashes: i = 0 gives +8613800000000, i = 1 gives +86 138-0000-0007, i = 2 gives 138-0000-0014 and
// i = 3 gives plain 13800000021. The step of 7 keeps the numbers distinct, and the LL is needed
// because they do not fit in 32 bits.
QString findBenchPhone(int i) {
  const QString digits = QString::number(13800000000LL + i * 7);
  switch (i % 4) {
    case 0: return "+86" + digits;
    case 1: return "+86 " + digits.left(3) + "-" + digits.mid(3, 4) + "-" + digits.mid(7);
    case 2: return digits.left(3) + "-" + digits.mid(3, 4) + "-" + digits.mid(7);
    default: return digits;
  }
}

// Made on the first call and kept until the program exits, when its destructor removes the folder.
QTemporaryDir &findBenchData() {
  static QTemporaryDir dir;
  return dir;
}

void writeFindBenchBook(int n) {
  QByteArray text;
  for (int i = 0; i < n; ++i)
    text += "BEGIN:VCARD\nVERSION:3.0\nN:" + findBenchName(i).toUtf8() + ";;;;\nTEL;TYPE=CELL:" +
            findBenchPhone(i).toUtf8() + "\nEND:VCARD\n";
  QFile f(AddressBook::bookPath());
  // WriteOnly alone truncates, so the 5,000-contact run replaces the book of the 100-contact run.
  // The file is flushed when f goes out of scope, before anyone reads it.
  f.open(QIODevice::WriteOnly);
  f.write(text);
}

// Mixes the cases a reply can hold: every fifth entry has an empty name, and every third has CRUID
// "0" with sState 3, while the others alternate between 2 (odd i) and 1 (even i). Entry 15 has
// both the empty name and the "0".
QVariantList findBenchReply(int n) {
  QVariantList out;
  out.reserve(n);
  for (int i = 0; i < n; ++i)
    out << QVariantMap{{"Name", i % 5 ? findBenchName(i) : QString()},
                       {"Phone", QString::number(13800000000LL + i * 7)},
                       {"HeadImg", QVariant()},
                       {"CRUID", i % 3 ? QString::number(200000 + i) : QStringLiteral("0")},
                       {"sState", i % 3 ? 1 + i % 2 : 3}};
  return out;
}

void BM_ReadAndClean(benchmark::State &state) {
  const int n = int(state.range(0));
  writeFindBenchBook(n);
  AddressBook::simulateStatus(AddressBook::AuthorizationStatus::Authorized);
  int kept = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter reports one reading of the book and not a sum over all
    // iterations.
    kept = 0;
    // people() is called inside the timed loop, once per pass, so the reading is measured along
    // with the cleaning.
    for (const AddressBook::Person &p : AddressBook::people())
      kept += !MyContactListViewController::cleanedPhone(p.phones.value(0)).isEmpty();
    benchmark::DoNotOptimize(kept);
  }
  state.counters["kept"] = kept;
}

void BM_MatchReplySectioned(benchmark::State &state) {
  const QVariantList reply = findBenchReply(int(state.range(0)));
  MyContactListViewController page;
  for (auto _ : state) {
    page.handleWithData(reply);
    benchmark::DoNotOptimize(page.sectionHeadsKeys().size());
  }
  state.counters["sections"] = double(page.sectionHeadsKeys().size());
}

void BM_ScrollOneScreen(benchmark::State &state) {
  // No address book: the page sends nothing and shows what it is handed.
  AddressBook::simulateStatus(AddressBook::AuthorizationStatus::Denied);
  MyContactListViewController page;
  QWidget *view = page.view();
  view->resize(320, 568);
  view->show();
  page.handleWithData(findBenchReply(int(state.range(0))));
  ui::TableView *table = page.contactTable();
  benchScroll(state, table, {.frame = benchEvents});
}
}  // namespace

BENCHMARK(BM_ReadAndClean)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchReplySectioned)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollOneScreen)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  // Passed as a callback, so the temporary folder is first created when benchMain runs it.
  return benchMain(argc, argv, [] { Preferences::setDataDirectory(findBenchData().path()); });
}
