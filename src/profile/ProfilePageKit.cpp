#include "ProfilePageKit.h"

#include "PersonalInformationCell.h"
#include "Value.h"

namespace ProfilePageKit {

QString maskedPhone(const QString &phone) {
  if (phone.isEmpty()) return QString();
  return phone.left(3) + QStringLiteral("****") + (phone.size() > 7 ? phone.mid(7) : QString());
}

QStringList recordRows(const QVariantMap &record) {
  const QVariant code = record.value(QStringLiteral("sCode"));
  const QString created = Value::text(record.value(QStringLiteral("createTime")));
  return {maskedPhone(Value::text(record.value(QStringLiteral("sPhone")))),
          Value::isNull(code) ? QStringLiteral("未知") : Value::text(code),
          Value::text(record.value(QStringLiteral("sProvicne"))),
          QStringLiteral("注册时间：") + created.section(QLatin1Char(' '), 0, 0),
          QStringLiteral("商务名片"),
          QStringLiteral("Sundra信用"),
          QStringLiteral("会员等级")};
}

std::optional<QVariantList> postsOfReply(const QVariant &reply) {
  const QVariantMap map = reply.toMap();
  if (Value::longLongValue(map.value(QStringLiteral("Result"))) != 1) return std::nullopt;
  QVariantList posts;
  for (const QVariant &v : map.value(QStringLiteral("Data")).toList())
    if (Value::isMap(v)) posts << v;
  return posts;
}

void fillInfoCell(PersonalInformationCell *cell, const QString &icon, const QString &detail, bool opens) {
  cell->setImgString(icon);
  cell->setDetailColor(opens ? QColor(Qt::black) : QColor(Qt::gray));
  cell->setShowAccessory(opens);
  cell->setDetailString(detail);
}

}  // namespace ProfilePageKit
