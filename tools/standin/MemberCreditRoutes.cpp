// The member detail page's host side: "API/CheckIsUserVelquor" says whether a
// member lets others see his credit data (-18 when his "isShowCredit" is
// "0"; always for himself), and the two web pages the app shows in a web
// view: "Public/AppYBP" (a POST naming the credit id in its body) and
// "Public/BusinessCard" (a GET with "id" and "t", 1 the own card, 2
// another's). The web view carries no identity headers, so the pages show
// only what the member detail page may show anyone; texts are escaped.
#include <QJsonObject>
#include <QString>
#include <httplib.h>

#include "AccountRoutes.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"

namespace {

// The record whose `key` is `value` (compared as text); empty when none.
QJsonObject memberCreditRecordBy(const StandinStore &store, const char *key, const QString &value) {
  // An empty value must stop here: a record lacking the field also reads as "", so it would match
  // and a request with no id would return some member's record.
  if (value.isEmpty()) return {};
  const QJsonObject byPhone = store.document(kMembers).value(kByPhone).toObject();
  for (auto it = byPhone.begin(); it != byPhone.end(); ++it) {
    const QJsonObject record = it.value().toObject().value("record").toObject();
    // Going through a variant makes number and text compare alike: a stored 6209 and a stored
    // "6209" both match "6209", while a plain toString() on the number would give "". The first
    // match ends the scan.
    if (record.value(QLatin1String(key)).toVariant().toString() == value) return record;
  }
  return {};
}

// The one place where stored values become page text. Numbers need no escaping and are printed
// directly, 85 as "85"; texts are escaped here, and a missing or null field gives "". Callers pass
// the result on as it is, so a value must go through here exactly once.
QString memberCreditText(const QJsonValue &v) {
  if (v.isDouble()) return QString::number(v.toDouble());
  return v.toString().toHtmlEscaped();
}

// Only %1 is filled in, by memberCreditPage. A percent sign followed by a digit in the styles
// would be taken for a placeholder too. The body is left open for that function to close.
const char *const kMemberCreditHead = R"(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>%1</title>
<style>
body{font-family:sans-serif;margin:0;color:#333;background:#f4f4f4;line-height:1.6}
.top{background:#0cb032;color:#fff;padding:18px 16px}
.top h1{font-size:20px;margin:0}.top p{margin:4px 0 0;font-size:13px}
.card{background:#fff;margin:12px;padding:12px 14px;border-radius:8px}
.card h2{font-size:16px;margin:0 0 6px;color:#0cb032}
.row{display:flex;justify-content:space-between;border-bottom:1px solid #eee;padding:6px 0;font-size:14px}
.row:last-child{border-bottom:none}.big{font-size:30px;color:#0cb032;font-weight:bold}
.row span:first-child{flex-shrink:0;white-space:nowrap;margin-right:12px}
.row span:last-child{text-align:right;overflow-wrap:anywhere}
</style></head><body>
)";

// Both values go in as HTML, so they must already be escaped. The two-argument arg() fills both
// places in one pass; chained calls would also replace a "%2" that a member typed in his own text.
QString memberCreditRow(const QString &label, const QString &value) {
  return QStringLiteral("<div class=\"row\"><span>%1</span><span>%2</span></div>").arg(label, value);
}

// Falls back to sName when yl3 is missing or empty. The result is already escaped.
QString memberCreditName(const QJsonObject &r) {
  const QString name = memberCreditText(r.value("yl3"));
  return name.isEmpty() ? memberCreditText(r.value("sName")) : name;
}

// The title is filled in before the body is joined on, so percent signs in members' texts stay as
// typed. No status is set here, so the "not found" and "not allowed" pages go out as ordinary
// pages too.
void memberCreditPage(httplib::Response &res, const QString &title, const QString &body) {
  res.set_content((QString::fromUtf8(kMemberCreditHead).arg(title) + body + QStringLiteral("</body></html>\n"))
                      .toStdString(),
                  "text/html; charset=utf-8");
}

// Answers with a code alone and null data. The session is checked before the lookup, so without
// one nobody learns whether a credit id exists.
void handleCheckVelquor(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty())
    return reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
  const QJsonObject record = memberCreditRecordBy(standin.store(), "CUID", param(req, "cuid").trimmed());
  if (record.isEmpty()) return reply(res, 0, QStringLiteral("用户不存在"), QJsonValue::Null);
  // The record is found by CUID but the session gives a cruID, so ownership is compared on the
  // record's own cruID.
  const bool self = record.value("cruID").toVariant().toString() == member;
  // Only 0, as number or text, hides the data; a record without the field counts as visible.
  if (!self && record.value("isShowCredit").toVariant().toString() == QStringLiteral("0"))
    return reply(res, -18, QStringLiteral("用户不允许别人查看他的Sundra信用"), QJsonValue::Null);
  reply(res, 1, QString(), QJsonValue::Null);
}

void handleCreditData(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QJsonObject r = memberCreditRecordBy(standin.store(), "CUID", param(req, "id").trimmed());
  if (r.isEmpty())
    return memberCreditPage(res, QStringLiteral("Sundra信用"),
                            QStringLiteral("<div class=\"card\"><h2>Sundra信用</h2><p>未找到该会员的信用数据</p></div>"));
  // A member who hides his credit shows it to himself only: the page's body
  // then carries his own live session.
  if (r.value("isShowCredit").toVariant().toString() == QStringLiteral("0")) {
    // The empty check matters: a record without a cruID reads as "", which would otherwise equal
    // the "" of a request with no session.
    const QString viewer = AccountRoutes::memberForToken(standin.store(), param(req, "token").trimmed());
    if (viewer.isEmpty() || viewer != r.value("cruID").toVariant().toString())
      return memberCreditPage(
          res, QStringLiteral("Sundra信用"),
          QStringLiteral("<div class=\"card\"><h2>Sundra信用</h2><p>用户不允许别人查看他的Sundra信用</p></div>"));
  }
  QString body = QStringLiteral("<div class=\"top\"><h1>%1的Sundra信用</h1><p>信用编号 %2</p></div>")
                     .arg(memberCreditName(r), memberCreditText(r.value("CUID")));
  // This card stays open while the rows are added; its closing div comes with the final
  // memberCreditPage call.
  body += QStringLiteral("<div class=\"card\"><h2>信用总分</h2><div class=\"big\">%1</div>")
              .arg(memberCreditText(r.value("yhzhdf_Total")));
  body += memberCreditRow(QStringLiteral("会员积分"), memberCreditText(r.value("currentIntegral")));
  body += memberCreditRow(QStringLiteral("会员等级"), memberCreditText(r.value("currentLevel")) + QStringLiteral("级"));
  body += memberCreditRow(QStringLiteral("会员称谓"), memberCreditText(r.value("currentTitle")));
  body += memberCreditRow(QStringLiteral("金牌"), memberCreditText(r.value("goldMedalNum")));
  body += memberCreditRow(QStringLiteral("银牌"), memberCreditText(r.value("silverMedalNum")));
  // A sex of -1, as number or text, is what marks a member as not verified.
  const bool verified = r.value("sex").toVariant().toInt() != -1;
  body += memberCreditRow(QStringLiteral("实名认证"), verified ? QStringLiteral("已认证") : QStringLiteral("未认证"));
  memberCreditPage(res, QStringLiteral("Sundra信用"), body + QStringLiteral("</div>"));
}

void handleBusinessCard(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  // Here "id" is the cruID, not the CUID that the credit page takes.
  const QJsonObject r = memberCreditRecordBy(standin.store(), "cruID", param(req, "id").trimmed());
  // Chooses the caption only. It is the caller's word and no session is checked, so no field shown
  // may depend on it.
  const bool own = param(req, "t").trimmed() == QStringLiteral("1");
  if (r.isEmpty())
    return memberCreditPage(res, QStringLiteral("商务名片"),
                            QStringLiteral("<div class=\"card\"><h2>商务名片</h2><p>未找到该会员的名片</p></div>"));
  QString body = QStringLiteral("<div class=\"top\"><h1>%1</h1><p>%2 · ID:%3</p></div>")
                     .arg(memberCreditName(r), own ? QStringLiteral("我的名片") : QStringLiteral("会员名片"),
                          memberCreditText(r.value("SUID")));
  body += QStringLiteral("<div class=\"card\"><h2>名片信息</h2>");
  body += memberCreditRow(QStringLiteral("所在地"), memberCreditText(r.value("sProvicne")));
  body += memberCreditRow(QStringLiteral("会员称谓"), memberCreditText(r.value("currentTitle")));
  body += memberCreditRow(QStringLiteral("会员等级"), memberCreditText(r.value("currentLevel")) + QStringLiteral("级"));
  // handleMeSignature refuses an empty signature, so the dash stands mainly for a record that has
  // none yet.
  const QString sign = memberCreditText(r.value("qm"));
  body += memberCreditRow(QStringLiteral("个性签名"), sign.isEmpty() ? QStringLiteral("—") : sign);
  memberCreditPage(res, QStringLiteral("商务名片"), body + QStringLiteral("</div>"));
}

}  // namespace

// The handlers keep a reference to standin, which must outlive the server that calls them.
void registerMemberCreditRoutes(Standin &standin) {
  const std::string prefix = Standin::apiPrefix();
  standin.http().Post(prefix + "API/CheckIsUserVelquor", sessionExpiredNull, [&standin](const httplib::Request &req, httplib::Response &res) {
    handleCheckVelquor(standin, req, res);
  });
  // The two pages are registered without sessionExpiredNull, as they open without a session;
  // handleCreditData asks for one only when the credit is hidden.
  standin.http().Post(prefix + "Public/AppYBP", [&standin](const httplib::Request &req, httplib::Response &res) {
    handleCreditData(standin, req, res);
  });
  standin.http().Get(prefix + "Public/BusinessCard", [&standin](const httplib::Request &req, httplib::Response &res) {
    handleBusinessCard(standin, req, res);
  });
}
