/*
 * Shapes a letter's map for the server and posts the changes to it. A save or send is filled out
 * by completed(), coded, then posted; deleting and marking read post a short map of three keys as
 * it stands. Every answer passes through readReply, so a caller's block gets one Reply whether the
 * host agreed, refused or gave no answer.
 */
#include "LetterRecord.h"

#include "ApiRequestHandle.h"
#include "LetterContentCoding.h"
#include "UIAlertViewShow.h"
#include "Value.h"

const QStringList &LetterRecord::keys() {
  static const QStringList k{
      "AddresseeCRUID", "AddresseeName", "AddresseePhone", "Blessing",  "CRUID",          "Greetings",
      "ID",             "Image",         "RecoveryCoding", "SecurityRules", "Signature",  "SignatureTime",
      "Title",          "actionType",    "content",        "formName",  "invoke",         "k",
      "k_",             "sState",        "sendTime",       "tType"};
  return k;
}

const QStringList &LetterRecord::typeNames() {
  static const QStringList names{QStringLiteral("通用"), QStringLiteral("亲情"), QStringLiteral("友情"),
                                 QStringLiteral("爱情")};
  return names;
}

// Rows 0, 1 and 2 give 1, 2 and 3; row 3 skips 4 and gives 5, though typeName reads both.
int LetterRecord::tTypeForRow(int row) { return row == 3 ? 5 : row + 1; }

QString LetterRecord::typeName(const QVariant &tType) {
  switch (Value::intValue(tType)) {
    case 1: return typeNames().at(0);
    case 2: return typeNames().at(1);
    case 3: return typeNames().at(2);
    case 4:
    case 5: return typeNames().at(3);
    default: return QString();
  }
}

// Not the inverse of tTypeForRow: "亲情" gives its index 1, "爱情" gives 4 instead of its index 3, and
// an unknown name falls to 0, the same as "通用".
int LetterRecord::selectedRowForTypeName(const QString &name) {
  if (name == typeNames().at(3)) return 4;
  const int row = int(typeNames().indexOf(name));
  return row < 0 ? 0 : row;
}

QVariantMap LetterRecord::completed(const QVariantMap &record) {
  QVariantMap out = record;
  // The copy keeps keys outside the list as they came; only the listed ones are turned into text.
  for (const QString &key : keys()) out.insert(key, Value::text(record.value(key)));
  // The type goes out as its digits; an unknown one as the general type.
  const int tType = Value::intValue(record.value(QStringLiteral("tType")));
  // Replaces the text the loop put there: 5 goes out as the number 5, while 0 or 9 becomes 1.
  out.insert(QStringLiteral("tType"), tType >= 1 && tType <= 5 ? tType : 1);
  return out;
}

LetterActions::Reply LetterActions::readReply(const QVariant &reply, bool success) {
  Reply r;
  r.reply = reply.toMap();
  r.ok = success && Value::longLongValue(r.reply.value(QStringLiteral("Result"))) == 1;
  r.tag = Value::text(r.reply.value(QStringLiteral("Tag")));
  if (r.ok) return r;
  // An answer without "Result" is treated like none at all. A refusal whose "Message" is only
  // spaces trims to nothing and gets the general text.
  if (!success || !r.reply.contains(QStringLiteral("Result"))) {
    r.failure = QStringLiteral("数据请求失败,请重试");
  } else {
    r.failure = Value::text(r.reply.value(QStringLiteral("Message"))).trimmed();
    if (r.failure.isEmpty()) r.failure = QStringLiteral("操作失败");
  }
  return r;
}

QString LetterActions::sendFailureMessage(const Reply &reply, bool inDrafts) {
  if (!inDrafts) return reply.failure;
  return reply.failure + QStringLiteral("\n信件仍在草稿箱中，可稍后再发送");
}

void LetterActions::showSendFailure(const Reply &reply, bool inDrafts) {
  UIAlertViewShow::showAlertWithMessage(sendFailureMessage(reply, inDrafts), kSendFailed);
}

void LetterActions::requestLetterActionWithPara(ApiRequestHandle *handle, const QVariantMap &para,
                                                const QString &loadingString, Block block) {
  requestLetterActionWithPara(handle, para, loadingString, true, std::move(block));
}

void LetterActions::requestLetterActionWithPara(ApiRequestHandle *handle, const QVariantMap &para,
                                                const QString &loadingString, bool recode, Block block) {
  // Completion comes first so that the coding is handed all 22 keys. With recode false a stored
  // letter skips both, since coding its body again would code it twice.
  const QVariantMap coded = recode ? LetterContentCoding::codingWithPara(LetterRecord::completed(para)) : para;
  handle->requestWithURL(kPath, coded, ApiRequestHandle::POST, QString(), loadingString, QString(),
                         [block = std::move(block)](const QVariant &reply, bool success) {
                           // The block may be null, as when a caller only wants the request sent.
                           if (block) block(readReply(reply, success));
                         });
}

// Works on a copy, so the caller's kept record still has its own state if the send fails.
QVariantMap LetterActions::sendParameters(const QVariantMap &kept, const QString &sendTime, const QString &letterId) {
  QVariantMap para = kept;
  para.insert(QStringLiteral("sendTime"), sendTime);
  para.insert(QStringLiteral("actionType"), LetterRecord::kActionSend);
  para.insert(QStringLiteral("sState"), LetterRecord::kStateSent);
  // An empty id leaves whatever "ID" the kept record already has.
  if (!letterId.isEmpty()) para.insert(QStringLiteral("ID"), letterId);
  return para;
}

void LetterActions::deleteLetter(ApiRequestHandle *handle, const QString &id, const QString &box, Block block) {
  const QVariantMap para{{QStringLiteral("actionType"), LetterRecord::kActionDelete},
                         {QStringLiteral("ID"), id},
                         {QStringLiteral("k_"), box}};
  handle->requestWithURL(kPath, para, ApiRequestHandle::POST, QString(), QString(), kDeleted,
                         [block = std::move(block)](const QVariant &reply, bool success) {
                           if (block) block(readReply(reply, success));
                         });
}

void LetterActions::markRead(ApiRequestHandle *handle, const QString &id, const QString &sState, Block block) {
  const QVariantMap para{{QStringLiteral("actionType"), LetterRecord::kActionRead},
                         {QStringLiteral("ID"), id},
                         {QStringLiteral("sState"), sState}};
  handle->requestWithURL(kPath, para, ApiRequestHandle::POST, QString(), QString(), QString(),
                         [block = std::move(block)](const QVariant &reply, bool success) {
                           if (block) block(readReply(reply, success));
                         });
}
