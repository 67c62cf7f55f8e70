/*
 * Fills a letter row's model from its record. A type other than 1 or 2 reads the time under
 * "_updateTime"; headerURL is left as it was.
 */
#include "LettesTableViewCellModel.h"

#include "Value.h"

void LettesTableViewCellModel::initWithData(const QVariantMap &record, int type) {
  data = record;
  name = Value::text(record.value(QStringLiteral("AddresseeName")));
  const QString key = type == 1   ? QStringLiteral("_sendTime")
                      : type == 2 ? QStringLiteral("_send_Time")
                                  : QStringLiteral("_updateTime");
  time = Value::text(record.value(key));
  detail = Value::text(record.value(QStringLiteral("Greetings")));
  content = Value::str(record.value(QStringLiteral("content")));
}
