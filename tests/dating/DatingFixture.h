#pragma once
// Dating pages on the hub's tab of a real window, offscreen, with a signed-in
// member ("100231") and the API, image and dating hosts on one scripted test
// host. Header only: test_dating links the features.
#include <QUrlQuery>

#include "HubPageFixture.h"

namespace datingtest {

inline const QString kTop = QStringLiteral("/dating/api/Marriage/SearchTop");
inline const QString kById = QStringLiteral("/dating/api/Marriage/SearchById");
inline const QString kAttention = QStringLiteral("/dating/api/Marriage/Attention");

using hubpagetest::json;

// {"success":1,"data":profile}
inline std::string detailBody(const QJsonObject &profile, const QJsonValue &success = 1) {
  return json(QJsonObject{{"success", success}, {"data", profile}, {"message", ""}});
}

inline QJsonObject profile(int id, const QJsonObject &extra = {}) {
  QJsonObject p{{"Id", id},           {"FullName", QStringLiteral("赵敏")}, {"Phone", "139****0001"},
                {"CardNo", "110101********0001"}, {"Monologue", QStringLiteral("喜欢旅行。")},
                {"HeadPortrait", QStringLiteral("Upload/Dating/%1.jpg").arg(id)},
                {"Age", 26},          {"Province", QStringLiteral("北京市 朝阳区")}, {"Savour", QStringLiteral("旅行,读书,摄影")}};
  for (auto it = extra.begin(); it != extra.end(); ++it) p.insert(it.key(), it.value());
  return p;
}

// {"success":1,"data":{"items":[profiles first..first+n-1]}}
inline std::string listBody(int first, int n, const QJsonValue &success = 1) {
  QJsonArray items;
  for (int i = 0; i < n; ++i) items.append(profile(first + i));
  return json(QJsonObject{{"success", success}, {"data", QJsonObject{{"items", items}}}, {"message", ""}});
}

}  // namespace datingtest

class DatingFixture : public HubPageFixture {
 protected:
  DatingFixture() : HubPageFixture({320, 568}) {}

  void SetUp() override {
    HubPageFixture::SetUp();
    Preferences::standard().setObject("token", "tok-100231");
    HostConfig::setDatingHost(host.url("dating/"));
    // Pictures load at their own pace and no list or detail step waits on them.
    idleIgnores = HostConfig::imageHost();
    hub = hubNav->viewControllers().value(0);
  }

  static QString queryValue(const TestHost::Request &r, const char *key) {
    return QUrlQuery(r.query).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
  }
  static bool queryHas(const TestHost::Request &r, const char *key) {
    return QUrlQuery(r.query).hasQueryItem(QString::fromLatin1(key));
  }

  void clearHints() {
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) h->hide();
    clock->advance(3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  ui::ViewController *hub = nullptr;
};
