#pragma once
// The login screen's words for the API host's refusal codes of a sign-in, and
// the profile-completion step some of them open: one table for the login
// screens and the silent sign-in at a start.
#include <QString>
#include <QtGlobal>

namespace LoginRefusals {

struct Refusal {
  qint64 code;
  const char *text;
  int profileStep;  // -1: none
};

// The row of a code; null for a code the table does not know.
const Refusal *find(qint64 code);
// The words for a code, "未知错误" for an unknown one.
QString text(qint64 code);

}  // namespace LoginRefusals
