#pragma once
// Feed screens over the hub's tab of a real window (HubPageFixture.h), and
// what the cases over a long feed share.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include "HubPageFixture.h"
#include "TableView.h"

namespace feedtest {

using namespace hubpagetest;

// Posts `first` down to `first - count + 1` of 圈友动态: texts of many
// lengths, every third long enough to fold, half with pictures; with
// `likes`, every fourth liked by two members.
inline std::string longFeedPage(int first, int count, bool likes = false) {
  QJsonArray data;
  for (int id = first; id > first - count; --id) {
    const QString text = id % 3 ? QStringLiteral("第%1条：诚信经营。").arg(id).repeated(1 + id % 7)
                                : QStringLiteral("很长的动态文字。").repeated(40);
    const bool liked = likes && id % 4 == 0;
    data.append(QJsonObject{{"ID", id},
                            {"Content", text},
                            {"Imgs", id % 2 ? "a.jpg,b.jpg,c.jpg,d.jpg," : ""},
                            {"fbz_ID", "1002417"},
                            {"fbz_Name", "李娜"},
                            {"Time", "2026-12-13 09:10"},
                            {"qxState", 1},
                            {"yl0", liked ? R"([{"CRUID":"7","CRUName":"赵六"},{"CRUID":"8","CRUName":"孙七"}])" : "[]"},
                            {"yl9", "[]"},
                            {"yl13", "[]"},
                            {"Despise", 0},
                            {"HeadImg", QJsonValue::Null}});
  }
  return envelope(1, data);
}

// Turns the event loop until the list has asked every row's height; bounded
// generously, for a loaded machine.
inline ::testing::AssertionResult allRowsMeasured(ui::TableView *table) {
  QElapsedTimer t;
  t.start();
  while (table->rowsToMeasure() > 0 && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (table->rowsToMeasure() == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << table->rowsToMeasure() << " rows still unmeasured after 30 s of idle";
}

}  // namespace feedtest

using FeedFixture = HubPageFixture;
