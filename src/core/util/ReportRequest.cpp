/*
 * Builds the report's form fields and posts them for two kinds of picker. Both senders refuse a
 * null handle or a row outside the reasons before anything is sent, then share parameters for the
 * body. They differ in how the row becomes the type code and in who announces success: the handle
 * is given the text in one case, the reply callback shows it in the other.
 */
#include "ReportRequest.h"

#include <QPointer>

#include "ApiRequestHandle.h"
#include "Preferences.h"
#include "Value.h"
#include "ViewController.h"

const QString ReportRequest::kPath = QStringLiteral("/API/ReportInfo");
const QString ReportRequest::kLoadingText = QStringLiteral("请稍后...");
const QString ReportRequest::kSucceededText = QStringLiteral("举报成功，等待审核");

namespace {
// Rows are checked against the constant, not the list, so kReasonCount must equal the length of
// reasons().
bool isReason(int row) { return row >= 0 && row < ReportRequest::kReasonCount; }

// Read from the preferences for each report, so a changed record takes effect on the next one.
QString memberId() {
  const QVariant record = Preferences::standard().objectForKey(QStringLiteral("userInfo"));
  return Value::str(Value::isMap(record) ? record.toMap().value(QStringLiteral("cruID")) : QVariant());
}
}  // namespace

QStringList ReportRequest::reasons() {
  return {QStringLiteral("欺诈骗钱"), QStringLiteral("色情暴力"), QStringLiteral("广告骚扰"), QStringLiteral("其他")};
}

QVariantMap ReportRequest::parameters(const QString &type, const QString &ztType, const QString &ztID) {
  return {{QStringLiteral("type"), type},
          {QStringLiteral("content"), QString(QLatin1String(""))},
          {QStringLiteral("cruid"), memberId()},
          {QStringLiteral("ztType"), ztType},
          {QStringLiteral("ztID"), ztID}};
}

bool ReportRequest::sendFromReportTable(ApiRequestHandle *handle, int row, const QString &ztType,
                                        const QString &ztID) {
  if (!handle || !isReason(row)) return false;
  // Here codes start at 1: row 2 is sent as "3", while sendFromActionWindow sends the same row as
  // "2".
  handle->requestWithURL(kPath, parameters(QString::number(row + 1), ztType, ztID), ApiRequestHandle::POST, QString(),
                         kLoadingText, kSucceededText, [](const QVariant &, bool) {});
  return true;
}

bool ReportRequest::sendFromActionWindow(ApiRequestHandle *handle, ui::ViewController *page, int row,
                                         const QString &ztType, const QString &ztID) {
  if (!handle || !isReason(row)) return false;
  // The reply may come after the page is gone; QPointer turns null then, and the callback leaves
  // without touching it.
  QPointer<ui::ViewController> shownOn(page);
  handle->requestWithURL(kPath, parameters(QString::number(row), ztType, ztID), ApiRequestHandle::POST, QString(),
                         kLoadingText, QString(), [shownOn](const QVariant &reply, bool success) {
                           if (!success || !shownOn || !Value::isMap(reply)) return;
                           // A successful request is not enough: the hint waits for the reply's
                           // own Result to be 1.
                           if (Value::intValue(reply.toMap().value(QStringLiteral("Result"))) == 1)
                             shownOn->showHint(ReportRequest::kSucceededText);
                         });
  return true;
}
