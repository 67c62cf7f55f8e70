#pragma once
// The ids under which a page sends its group and contact operations, one a
// form (what a tap sends, written out as text). The messaging host does an id
// once and answers a repeat as it answered the first, so the member's second
// tap on the same form, after he was told it failed ("请求超时"), is the same
// operation and is done once; once an answer said it was done, the same form
// again is a new operation (a friend added back and removed again).
#include <QHash>
#include <QString>
#include <QStringList>

class ImError;

class ImFormOps {
 public:
  // The id of the form's operation: the one before until it was done.
  QString idFor(const QStringList &form);
  // The form's operation was answered: done (no error), the next tap is a new one.
  void answered(const QStringList &form, const ImError &error);

 private:
  QHash<QString, QString> ids_;
};
