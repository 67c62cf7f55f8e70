#pragma once
// The pen-pal pages above the letters home of a real window, offscreen, with
// 张伟 (100231) signed in and a scripted API host (LetterFixture): replies
// are written per test, held where the test looks at the loading text.
#include <QJsonArray>
#include <QJsonObject>

#include "LetterFixture.h"
#include "PenPalRequests.h"
#include "PencilFriendViewController.h"
#include "StatusHud.h"

namespace penpaltest {
inline const QString kList = QStringLiteral("/api/ViewData/GetPenPalList");
inline const QString kAction = QStringLiteral("/api/ViewData/ActionAddFriend");
inline const QString kPublish = QStringLiteral("/api/ViewData/UpdatePenPal");
inline const QString kRequests = QStringLiteral("/api/ViewData/GetAddFriend");

// A declaration of owner `id`.
inline QJsonObject declaration(const QString &id, const QString &name = QStringLiteral("林晓")) {
  return QJsonObject{{"CRUID", id},           {"Name", name},         {"HeadImg", ""},
                     {"Title", "以笔会友"},    {"DatingDeclaration", "喜欢写信"},
                     {"LastAddress", "四川省成都市"}, {"_CreateTime", "2025-12-14 08:00"},
                     {"WriteNumber", 3},       {"writeLetter", 1},     {"isFriend", 0}, {"phone", ""}};
}
inline QJsonObject friendEntry(const QString &id, const QString &name = QStringLiteral("王芳")) {
  return QJsonObject{{"CRUID", id}, {"Name", name}, {"LastAddress", "北京市北京市"}, {"phone", "15012345673"}};
}
// A list reply of `n` records from `first` on, made by `make`.
inline std::string listReply(int first, int n, bool friends, const QJsonValue &tag = QJsonValue::Undefined,
                             int result = 1) {
  QJsonArray data;
  for (int i = 0; i < n; ++i) {
    const QString id = QString::number(first + i);
    data.append(friends ? friendEntry(id) : declaration(id));
  }
  QJsonObject o{{"Result", result}, {"Message", ""}, {"Data", data}};
  if (!tag.isUndefined()) o.insert("Tag", tag);
  return lettertest::json(o);
}
inline std::string result(int r) { return lettertest::json(QJsonObject{{"Result", r}, {"Message", ""}}); }
}  // namespace penpaltest

class PenPalFixture : public LetterFixture {
 public:
  void SetUp() override {
    LetterFixture::SetUp();
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"sName", "张伟"}});
  }

  // The pen-pal page pushed over the letters home, its first board page in.
  PencilFriendViewController *openPenPals(const std::string &boardReply = penpaltest::listReply(500, 2, false)) {
    host.on(penpaltest::kList, {.body = boardReply});
    page = new PencilFriendViewController;
    nav->pushViewController(page, false);
    page->loadViewIfNeeded();
    EXPECT_TRUE(waitFor(penpaltest::kList, 1));
    host.clearRequests();
    return page;
  }

  QString statusShown() const { return ui::StatusHud::isVisible() ? ui::StatusHud::statusText() : QString(); }

  QPointer<PencilFriendViewController> page;
};
