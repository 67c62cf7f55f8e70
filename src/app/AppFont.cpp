#include "AppFont.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTextEdit>

namespace AppFont {
namespace {

// A text editor draws its hint in its viewport's font. Under a style sheet
// (a page's, or an ancestor's) the viewport keeps the application's font
// and stops following the editor's, so the hint stayed 14 px while the
// typed text grew with the page. The viewport is made to follow its editor.
class EditorViewportFonts : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::FontChange && type != QEvent::Polish) return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget) return false;
    // The editor's own change, or a change (a polish) of its viewport.
    QAbstractScrollArea *editor = editorOf(widget);
    if (!editor && widget->parentWidget()) {
      editor = editorOf(widget->parentWidget());
      if (editor && editor->viewport() != widget) editor = nullptr;
    }
    if (editor && editor->viewport()->font() != editor->font()) editor->viewport()->setFont(editor->font());
    return false;
  }

 private:
  static QAbstractScrollArea *editorOf(QWidget *w) {
    if (auto *e = qobject_cast<QTextEdit *>(w)) return e;
    return qobject_cast<QPlainTextEdit *>(w);
  }
};

}  // namespace

void apply() {
  // Once an application.
  static QPointer<EditorViewportFonts> viewportFonts;
  if (!viewportFonts) {
    viewportFonts = new EditorViewportFonts(qApp);
    qApp->installEventFilter(viewportFonts);
  }
  const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
  if (!QFontDatabase::families().contains(cjk)) return;
  QFont font(cjk);
  font.setPixelSize(14);
  QApplication::setFont(font);
}

}  // namespace AppFont
