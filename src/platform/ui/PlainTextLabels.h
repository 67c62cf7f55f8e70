#pragma once
// Labels show their text as it is: a name or message from a host reading
// "<b>x</b>" shows those characters, never bold text or a picture. Once
// installed, every label of the app that did not ask for a format shows
// plain text; a label that means markup sets Qt::RichText itself.
class QLabel;

namespace ui {

class PlainTextLabels {
 public:
  // Safe to call more than once; windows call it when made.
  static void install();
  static bool isInstalled();
  // What install() does to each label as it is polished.
  static void apply(QLabel *label);
};

}  // namespace ui
