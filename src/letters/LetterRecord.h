#pragma once
// A letter on the API host: a map keyed by the server's names, the codes of
// its "actionType", "sState" and "tType", and the one endpoint every change
// goes through, "/api/ViewData/c_CorrespondenceAction". Values are texts
// except "tType", which goes out as its digits; a value the writer lacks goes
// out as an empty text, never left out. Bodies travel coded
// (LetterContentCoding): every save and send codes the plain body anew.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class ApiRequestHandle;

class LetterRecord {
 public:
  // The 22 keys the editor writes; the coding adds "Coding".
  static const QStringList &keys();

  // "actionType".
  static inline const QString kActionNew = QStringLiteral("1");
  static inline const QString kActionUpdate = QStringLiteral("2");
  static inline const QString kActionDelete = QStringLiteral("3");
  static inline const QString kActionRead = QStringLiteral("4");
  static inline const QString kActionSend = QStringLiteral("5");
  // "sState".
  static inline const QString kStateDraft = QStringLiteral("1");
  static inline const QString kStateUnread = QStringLiteral("2");
  static inline const QString kStateRead = QStringLiteral("3");
  static inline const QString kStateSent = QStringLiteral("4");

  // The type picker's names, in its order; row 3 ("爱情") writes 5.
  static const QStringList &typeNames();
  static int tTypeForRow(int row);
  // The name of a stored "tType" (4 and 5 read "爱情"); "" outside 1 to 5.
  static QString typeName(const QVariant &tType);
  // The editor's selectedRow for a type name ("爱情" is 4); 0 when unknown.
  static int selectedRowForTypeName(const QString &name);

  // Every key present: a missing or null value becomes "", "tType" a number.
  static QVariantMap completed(const QVariantMap &record);
};

// The five correspondence actions. Each is a POST of the page's handle; only
// "Result" and, for the saves, "Tag" are read.
class LetterActions {
 public:
  static inline const QString kPath = QStringLiteral("/api/ViewData/c_CorrespondenceAction");
  static inline const QString kSaving = QStringLiteral("保存中");
  static inline const QString kSending = QStringLiteral("发送中");
  static inline const QString kSendFailed = QStringLiteral("发送失败");
  static inline const QString kDeleted = QStringLiteral("删除成功");

  struct Reply {
    bool ok = false;     // "Result" is 1
    QString tag;         // "%@" of "Tag" ("" when missing)
    QVariantMap reply;   // the whole reply
    // When not ok, what the member is told: the host's own "Message" for a
    // refusal ("操作失败" when it gave none), "数据请求失败,请重试" when no
    // answer came.
    QString failure;
  };
  using Block = std::function<void(const Reply &)>;

  // Actions "1" and "2" (the record's own "actionType") and "5": the record,
  // completed and with its body coded afresh, under the loading text.
  static void requestLetterActionWithPara(ApiRequestHandle *handle, const QVariantMap &para,
                                          const QString &loadingString, Block block);
  // The same; with recode false the record goes as it holds it (a stored
  // letter whose body, "Coding" and "k" are already coded).
  static void requestLetterActionWithPara(ApiRequestHandle *handle, const QVariantMap &para,
                                          const QString &loadingString, bool recode, Block block);
  // A send of the kept record: "actionType" "5", "sState" "4", "sendTime".
  static QVariantMap sendParameters(const QVariantMap &kept, const QString &sendTime, const QString &letterId);
  // Action "3" from box "1" inbox, "2" sent, "3" drafts.
  static void deleteLetter(ApiRequestHandle *handle, const QString &id, const QString &box, Block block);
  // Action "4" with the row's own "sState".
  static void markRead(ApiRequestHandle *handle, const QString &id, const QString &sState, Block block);

  static Reply readReply(const QVariant &reply, bool success);
  // A send that failed, in an alert that stays until closed: "发送失败",
  // why, and, for a draft (saved before the send), that it waits in the
  // drafts; a letter from another box was never there.
  static QString sendFailureMessage(const Reply &reply, bool inDrafts);
  static void showSendFailure(const Reply &reply, bool inDrafts);
};
