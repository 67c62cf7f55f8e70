// Speed of the request layer's hot paths: parsing a large API reply into
// values and reading it, and building the identity headers and form body of
// a wide request.
#include "BenchKit.h"
#include "FormEncoding.h"
#include "IdentityHeaders.h"
#include "JsonText.h"
#include "NetWorkingManager.h"
#include "Preferences.h"
#include "Value.h"
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Grows the list until its JSON holds at least targetBytes. The result overshoots by up to one
// step of 200 records, so callers take the real length from size().
QByteArray memberListReply(int targetBytes) {
  QVariantList members;
  QByteArray json;
  for (int i = 0;; ++i) {
    members.append(QVariantMap{{"cruID", qint64(1000000 + i)},
                               {"sName", QString("会员%1").arg(i)},
                               {"headImg", QString("Upload/head/%1.png").arg(i)},
                               {"Phone", QString("138%1").arg(i, 8, 10, QChar('0'))},
                               {"creditValue", 600 + i % 300},
                               {"sex", i % 2},
                               {"city", "上海"},
                               {"signature", "诚信为本，合作共赢。Credit first."},
                               {"lat", 31.2 + i * 1e-5},
                               {"remark", Value::null()}});
    // Each look serializes the whole list again, so it happens only at 1, 201, 401 and so on
    // members; looking after every record would make the setup's cost grow with the square of the
    // list.
    if (i % 200 == 0) {
      json = JsonText::toJson(QVariantMap{{"Result", 1}, {"Message", ""}, {"Data", members}});
      if (json.size() >= targetBytes) return json;
    }
  }
}

// The reply is built before the loop, so only parsing and reading are timed. Every field is read
// as text, and cruID once more as a number.
void BM_ParseMemberReply1MB(benchmark::State &state) {
  const QByteArray json = memberListReply(1 << 20);
  // 64 bits wide because ids of a million and up are added for every member: some 2,150 of them
  // already pass the int range.
  qint64 sum = 0;
  for (auto _ : state) {
    const QVariantMap reply = JsonText::parseText(json).toMap();
    for (const QVariant &m : reply.value("Data").toList()) {
      const QVariantMap rec = m.toMap();
      for (auto it = rec.begin(); it != rec.end(); ++it) sum += Value::str(it.value()).size();
      sum += Value::longLongValue(rec.value("cruID"));
    }
    benchmark::DoNotOptimize(sum);
  }
  // Uses the reply's real size, which exceeds 1 << 20 by the overshoot.
  state.SetBytesProcessed(state.iterations() * json.size());
  state.counters["reply_bytes"] = json.size();
}
BENCHMARK(BM_ParseMemberReply1MB)->Unit(benchmark::kMillisecond);

QVariantMap wideParameters() {
  QVariantMap p;
  // Multiples of three stay integers (17 of 50); the rest are text such as "值 1+&=/", whose
  // characters must be escaped in a form body.
  for (int i = 0; i < 50; ++i) p.insert(QString("field%1").arg(i), i % 3 ? QVariant(QString("值 %1+&=/").arg(i)) : QVariant(i));
  return p;
}

// One figure covers the headers and both encodings of the same parameters; the preferences are
// written beforehand, untimed.
void BM_HeadersAndFormBody50Fields(benchmark::State &state) {
  Preferences &prefs = Preferences::standard();
  prefs.setObject("userInfo", QVariantMap{{"cruID", 123456}});
  prefs.setObject("bt", "3");
  prefs.setObject("at", "11");
  prefs.setObject("cct", "abcdefghij");
  prefs.setObject("token", "tok");
  prefs.setObject("tempPhone", "13800000000");
  const QVariantMap params = wideParameters();
  for (auto _ : state) {
    auto headers = IdentityHeaders::compute(IdentityHeaders::Way::OneShot, 1.7e9);
    QByteArray form = FormEncoding::encode(params);
    QByteArray oneShot = NetWorkingManager::dataForDictionary(params);
    benchmark::DoNotOptimize(headers);
    benchmark::DoNotOptimize(form);
    benchmark::DoNotOptimize(oneShot);
  }
}
BENCHMARK(BM_HeadersAndFormBody50Fields)->Unit(benchmark::kMicrosecond);

}  // namespace

// The header benchmark overwrites shared preferences, hence the separate data folder.
int main(int argc, char **argv) { return benchMain(argc, argv, BenchStart{.dataFolder = true}); }
