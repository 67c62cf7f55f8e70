// The API host's credit query page "app/home/index", shown by the app in a
// web view. A request that carries a live session token ("token" header)
// sees that member's own standing; any other request the general page.
// Member texts are escaped: names come from registration forms.
#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QPen>
#include "RouteKit.h"
#include <QString>
#include <httplib.h>

#include "AccountRoutes.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"

namespace creditquerypage {

// Leaves the body element open; kLevels closes it. A page is therefore kHead, one middle part,
// then kLevels, in that order.
const char *const kHead = R"(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>信用查询</title>
<style>
body{font-family:sans-serif;margin:0;color:#333;background:#f4f4f4;line-height:1.6}
.top{background:#0cb032;color:#fff;padding:18px 16px}
.top h1{font-size:20px;margin:0}.top p{margin:4px 0 0;font-size:13px}
.card{background:#fff;margin:12px;padding:12px 14px;border-radius:8px}
.card h2{font-size:16px;margin:0 0 6px;color:#0cb032}
.row{display:flex;justify-content:space-between;border-bottom:1px solid #eee;padding:6px 0;font-size:14px}
.row:last-child{border-bottom:none}.big{font-size:30px;color:#0cb032;font-weight:bold}
table{width:100%;border-collapse:collapse;font-size:13px}td{padding:4px 0;border-bottom:1px solid #eee}
</style></head><body>
)";

// The bands are fixed text. A member's level is read from his record, not worked out from his
// points, so editing a band here changes nobody's level.
const char *const kLevels = R"(<div class="card"><h2>信用等级</h2><table>
<tr><td>1级 信用新人</td><td>0–99 分</td></tr>
<tr><td>2级 守信会员</td><td>100–299 分</td></tr>
<tr><td>3级 诚信会员</td><td>300–599 分</td></tr>
<tr><td>4级 信用达人</td><td>600–999 分</td></tr>
<tr><td>5级 诚信之星</td><td>1000 分以上</td></tr>
</table></div>
<div class="card"><h2>如何提升信用</h2>
<p>完善资料并通过实名认证、按时履约、获得好友和圈友的好评，都会增加信用积分；被举报并经核实的违规行为会扣减积分。</p></div>
</body></html>
)";

// Numbers need their own branch because QJsonValue::toString() gives an empty text for them: a
// stored 250 comes out as "250". A missing or null value becomes an empty text.
QString escaped(const QJsonValue &value) {
  const QString text = value.isDouble() ? QString::number(value.toDouble()) : value.toString();
  return text.toHtmlEscaped();
}

// Inserts both texts as they are, so callers pass values already escaped.
QString row(const QString &label, const QString &value) {
  return QStringLiteral("<div class=\"row\"><span>%1</span><span>%2</span></div>").arg(label, value);
}

// The record of the member with this id; empty when there is none.
QJsonObject recordOf(const StandinStore &store, const QString &cruID) {
  // Entries are keyed by phone, so finding an id means walking them until the first match.
  const QJsonObject byPhone = store.document(QStringLiteral("members")).value(QStringLiteral("byPhone")).toObject();
  for (const QJsonValue &entry : byPhone) {
    const QJsonObject record = entry.toObject().value(QStringLiteral("record")).toObject();
    // An empty cruID would match a record that has none; serve looks up only a non-empty member.
    if (record.value(QStringLiteral("cruID")).toString() == cruID) return record;
  }
  return {};
}

QString standingOf(const QJsonObject &record) {
  // The presence of yl3 decides, not its content; sName is read only when the key is absent.
  const QString name = escaped(record.value(record.contains(QStringLiteral("yl3")) ? "yl3" : "sName"));
  // Both values go into one arg call, which replaces the markers in a single pass, so a name
  // containing "%2" stays plain text.
  QString out = QStringLiteral("<div class=\"top\"><h1>%1的信用</h1><p>会员号 %2</p></div>")
                    .arg(name, escaped(record.value(QStringLiteral("cruID"))));
  // This card's div stays open for the rows below and is closed in the return statement.
  out += QStringLiteral("<div class=\"card\"><h2>信用积分</h2><div class=\"big\">%1</div>")
             .arg(escaped(record.value(QStringLiteral("currentIntegral"))));
  out += row(QStringLiteral("信用等级"), escaped(record.value(QStringLiteral("currentLevel"))) + QStringLiteral("级"));
  out += row(QStringLiteral("称号"), escaped(record.value(QStringLiteral("currentTitle"))));
  out += row(QStringLiteral("金质勋章"), escaped(record.value(QStringLiteral("goldMedalNum"))));
  out += row(QStringLiteral("银质勋章"), escaped(record.value(QStringLiteral("silverMedalNum"))));
  // Going through QVariant reads a stored number 1 and a text "1" alike; a missing value gives 0,
  // shown as not verified.
  const bool verified = record.value(QStringLiteral("isOver")).toVariant().toInt() == 1;
  out += row(QStringLiteral("实名认证"), verified ? QStringLiteral("已认证") : QStringLiteral("未认证"));
  return out + QStringLiteral("</div>");
}

const char *const kGeneral = R"(<div class="top"><h1>信用查询</h1><p>诚信是会员之间往来的基础</p></div>
<div class="card"><h2>查询说明</h2>
<p>每位会员都有自己的信用积分、等级和勋章。登录后在“个人”页查看自己的信用；查看其他会员的信用，请打开对方的资料页，对方允许公开信用时即可看到。</p></div>
)";

void serve(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString token = header(req, "token");
  const QString member = AccountRoutes::memberForToken(standin.store(), token.trimmed());
  const QJsonObject record = member.isEmpty() ? QJsonObject() : recordOf(standin.store(), member);
  // A live session whose member has no record gets the general page too, not an error.
  const QString body = record.isEmpty() ? QString::fromUtf8(kGeneral) : standingOf(record);
  res.set_content((QString::fromUtf8(kHead) + body + QString::fromUtf8(kLevels)).toStdString(),
                  "text/html; charset=utf-8");
}

// The host's icon, which a browser asks for with every page of the host:
// a white ring on the page's green, as a 32-pixel ICO (PNG where Qt's ICO
// writer is missing). Drawn without text: the host has no fonts.
struct Favicon {
  // Points at a string literal, so nothing has to free it.
  QByteArray bytes;
  const char *type;
};

Favicon favicon() {
  QImage image(32, 32, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels; clearing them also keeps the corners outside the rounded
  // square transparent.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x0c, 0xb0, 0x32));
  painter.drawRoundedRect(QRectF(0, 0, 32, 32), 6, 6);
  painter.setPen(QPen(Qt::white, 4));
  painter.setBrush(Qt::NoBrush);
  // The 4-pixel pen is centred on a circle of radius 8, so the ring covers radii 6 to 10 around
  // the middle.
  painter.drawEllipse(QRectF(8, 8, 16, 16));
  painter.end();
  Favicon icon{{}, "image/x-icon"};
  QBuffer buffer(&icon.bytes);
  buffer.open(QIODevice::WriteOnly);
  // A failed save may have written some bytes, so the buffer is emptied and rewound before the
  // PNG, and the type changes with the format.
  if (!image.save(&buffer, "ICO")) {
    icon.bytes.clear();
    buffer.seek(0);
    image.save(&buffer, "PNG");
    icon.type = "image/png";
  }
  return icon;
}

}  // namespace creditquerypage

void registerCreditQueryPage(Standin &standin) {
  standin.http().Get(Standin::apiPrefix() + "app/home/index", [&standin](const httplib::Request &req, httplib::Response &res) {
    creditquerypage::serve(standin, req, res);
  });
  standin.http().Get("/favicon.ico", [](const httplib::Request &, httplib::Response &res) {
    // Drawn once, on the first request; C++ makes this initialisation thread-safe, and later
    // requests only read the result.
    static const creditquerypage::Favicon icon = creditquerypage::favicon();
    res.set_content(icon.bytes.toStdString(), icon.type);
    // Browsers may keep the icon for a day (86400 seconds).
    res.set_header("Cache-Control", "max-age=86400");
  });
}
