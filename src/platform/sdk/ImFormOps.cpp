#include "ImFormOps.h"
#include "ImError.h"
#include <QUuid>

namespace {
// Fields joined by a character no field of a form holds.
QString imFormKey(const QStringList &form) { return form.join(QChar(0x1F)); }
}  // namespace

QString ImFormOps::idFor(const QStringList &form) {
  QString &id = ids_[imFormKey(form)];
  if (id.isEmpty()) id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  return id;
}

void ImFormOps::answered(const QStringList &form, const ImError &error) {
  if (!error.isError()) ids_.remove(imFormKey(form));
}
