#pragma once
// The general pasteboard: the system clipboard's plain text.
#include <QString>

namespace ui {

class Pasteboard {
 public:
  static Pasteboard &general();
  // The clipboard's text; empty when it holds none.
  QString string() const;
  void setString(const QString &text);

 private:
  Pasteboard() = default;
};

}  // namespace ui
