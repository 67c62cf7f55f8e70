#pragma once
// What every pen-pal screen sends, written once: the list request that
// serves the pen friends and the declaration board, the four actions on
// "ActionAddFriend" (ask, answer, drop, delete own declaration), publishing
// the own declaration and the list of requests that wait for an answer.
// Each keeps its own success test and hint texts, full-width and ASCII commas
// as the host's other clients show them. Ids go out as their "%@" texts.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class ApiRequestHandle;

class PenPalRequests {
 public:
  static inline const QString kListPath = QStringLiteral("/api/ViewData/GetPenPalList");
  static inline const QString kActionPath = QStringLiteral("api/ViewData/ActionAddFriend");
  static inline const QString kActionHandlePath = QStringLiteral("/api/ViewData/ActionAddFriend");
  static inline const QString kPublishPath = QStringLiteral("api/ViewData/UpdatePenPal");
  static inline const QString kRequestsPath = QStringLiteral("api/ViewData/GetAddFriend");

  // "actionType" of the list request.
  static inline const QString kListFriends = QStringLiteral("1");
  static inline const QString kListBoard = QStringLiteral("2");
  // "actionType" of the actions.
  static inline const QString kActionAsk = QStringLiteral("1");
  static inline const QString kActionAnswer = QStringLiteral("2");
  static inline const QString kActionDrop = QStringLiteral("3");
  static inline const QString kActionDelete = QStringLiteral("4");
  // "dealResult" of an answer.
  static inline const QString kAccept = QStringLiteral("2");
  static inline const QString kIgnore = QStringLiteral("-1");

  static inline const QString kLoading = QStringLiteral("加载中");
  static inline const QString kSearching = QStringLiteral("搜索中");
  static inline const QString kDropping = QStringLiteral("删除中");
  static inline const QString kAskFailed = QStringLiteral("请求失败，请重试");
  static inline const QString kAskSent = QStringLiteral("发送请求成功");
  static inline const QString kAnswerFailed = QStringLiteral("请求失败,请重试");
  static inline const QString kDeleteFailed = QStringLiteral("数据请求失败");
  static inline const QString kPublished = QStringLiteral("更新交友宣言成功");
  static inline const QString kPublishFailed = QStringLiteral("数据请求失败，请重试");
  static inline const QString kRequestsFailed = QStringLiteral("数据请求失败,请重试");

  // A list reply: only "Result" exactly 1 counts. "Data" entries that are
  // records, in order (a "Data" that is no list counts as empty); "Tag" as
  // its "%@" text ("(null)" when the reply has none).
  struct ListReply {
    bool ok = false;
    QVariantList data;
    QString tag;
  };
  static ListReply readList(const QVariant &reply, bool success);
  // The actions, publishing and the requests list: "Result" 1 or more.
  static bool actionSucceeded(const QVariant &reply, bool success);

  // The list request through the page's handle, whole `para`, under `loading`.
  static void requestList(ApiRequestHandle *handle, const QVariantMap &para, const QString &loading,
                          std::function<void(const ListReply &)> done);

  // Parameters of the four actions, from the signed-in member's record.
  static QVariantMap askParameters(const QVariantMap &declaration);
  static QVariantMap answerParameters(const QVariantMap &request, bool accept);
  static QVariantMap dropParameters(const QVariantMap &penFriend);
  static QVariantMap deleteParameters();

  // Actions "1", "2" and "4": a POST of the shared client to the full address.
  static void sendAction(const QVariantMap &para, std::function<void(bool ok)> done);
  // Action "3": the page's handle with the status HUD "删除中".
  static void drop(ApiRequestHandle *handle, const QVariantMap &para, std::function<void(bool ok)> done);

  // The 16 parameters of the own declaration.
  static QVariantMap publishParameters(const QString &title, const QString &text, const QString &address);
  static void publish(const QVariantMap &para, std::function<void(bool ok)> done);

  // The requests that wait for the member's answer. transportOk false: no
  // reply came; ok: "Result" 1 or more, with the records of "Data".
  static void loadRequests(std::function<void(bool ok, const QVariantList &requests)> done);

  // The record belongs to the signed-in member: ids compared as texts.
  static bool isOwn(const QVariant &cruid);

 private:
  PenPalRequests() = delete;
};
