#pragma once
// The member's own posts, favourites and pushed posts pushed over the hub's
// tab of a real window, offscreen, against a scripted API host. Header only.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "SupplyHomeFixture.h"

namespace supplylists {

inline const QString kMine = QStringLiteral("100231");

// {"Result":1,"Data":[posts ids...]} with the posts by cruid.
inline std::string postsBody(const QList<int> &ids, const QString &cruid = kMine) {
  QJsonArray data;
  for (int id : ids) data.append(supplytest::post(id, cruid));
  return QJsonDocument(QJsonObject{{"Result", 1}, {"Message", ""}, {"Data", data}}).toJson(QJsonDocument::Compact).toStdString();
}

inline QList<int> range(int first, int n) {
  QList<int> out;
  for (int i = 0; i < n; ++i) out << first + i;
  return out;
}

inline QList<int> idsOf(const QVariantList &posts) {
  QList<int> out;
  for (const QVariant &v : posts) out << v.toMap().value(QStringLiteral("ID")).toInt();
  return out;
}

}  // namespace supplylists

class SupplyMemberListsFixture : public SupplyHomeFixture {
 protected:
  // Pushes page over the hub's root and loads it.
  template <typename Page>
  Page *open(Page *page) {
    hubNav->pushViewController(page, false);
    page->loadViewIfNeeded();
    settle();
    return page;
  }

  QList<TestHost::Request> requestsTo(const QString &path) const {
    QList<TestHost::Request> out;
    for (const TestHost::Request &r : host.requests())
      if (r.path == path) out << r;
    return out;
  }

  // Waits (bounded, real time) for request n to path, counted from 1, and
  // until every reply has been handled.
  [[nodiscard]] bool waitFor(const QString &path, int n) {
    if (!TestSupport::waitUntil([&] { return requestsTo(path).size() >= n; })) return false;
    const bool idle = TestSupport::waitUntil([] { return networkIdle(); });
    settle();
    return idle;
  }

  ui::ViewController *top() const { return hubNav->topViewController(); }

  static QStringList sheetButtons() {
    QStringList out;
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) out << a->title();
    return out;
  }
};
