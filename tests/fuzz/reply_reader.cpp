// The reply reader: any body a host sends is parsed, read as an envelope the
// way the request layer reads it, and written back as JSON that reads again.
#include "FuzzInput.h"
#include "JsonText.h"
#include "Value.h"

#include <QVariantMap>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
  QString error;
  const QVariant reply = JsonText::parseText(body, &error);
  FUZZ_CHECK(reply.isValid() == error.isEmpty());
  if (!reply.isValid()) return 0;
  if (Value::isMap(reply)) {
    const QVariantMap envelope = reply.toMap();
    (void)Value::intValue(envelope.value(QStringLiteral("Result")));
    (void)Value::longLongValue(envelope.value(QStringLiteral("Result")));
    (void)Value::boolValue(envelope.value(QStringLiteral("Result")));
    (void)Value::doubleValue(envelope.value(QStringLiteral("Result")));
    (void)Value::str(envelope.value(QStringLiteral("Message")));
    (void)Value::str(envelope.value(QStringLiteral("Data")));
  }
  const QByteArray written = JsonText::toJson(reply);
  FUZZ_CHECK(JsonText::parseText(written).isValid());
  return 0;
}
