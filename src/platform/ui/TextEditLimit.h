#pragma once
// A text limit for a text view that holds on every change of its text
// (typing, a paste, a drop, an input method's commit, a text set by code):
// called from the view's textChanged, it cuts what passed the limit.
class QTextEdit;

namespace ui {

class TextEditLimit {
 public:
  // Cuts the text of `edit` to `maxLength` UTF-16 units: the tail of what
  // the last change put in before the cursor goes, never what stood before
  // it, nor half of a surrogate pair; a text not changed at the cursor
  // loses its own tail. True when it cut (the cut is a change of its own).
  static bool cut(QTextEdit *edit, int maxLength);

 private:
  TextEditLimit() = delete;
};

}  // namespace ui
