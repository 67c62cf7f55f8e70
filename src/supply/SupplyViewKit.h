#pragma once
// Small pieces the supply views share: texts of a post record as labels show
// them, the own-post test, fonts and colours, and named pictures on image views.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QVariant>

class QWidget;

namespace ui {
class ImageView;
}

namespace SupplyViewKit {

// "%@" of a value for a label: a missing value or JSON null shows "".
QString text(const QVariant &v);
// True when the value is missing or JSON null (a phone, "Img", "HeadImg").
bool isAbsent(const QVariant &v);
// The post's "CRUID" is the signed-in member's id, compared as texts. No
// member record or no poster id is never own.
bool isOwnId(const QVariant &cruid);
// The signed-in member has completed the profile.
bool profileComplete();

// System font at a size in points (rounded to whole pixels, at least 1).
QFont font(double size);

QColor green();  // RGB(12,176,50): supply
QColor red();    // demand, report
QColor lightGrey();
QColor darkGrey();
QColor grey();
QColor lineColor();  // RGB(222,222,222): thin separators
QColor pale();       // RGB(239,239,239): likers and comments background
QColor nameBlue();   // RGB(30,133,180): member names in texts

// A label (thin separator or coloured block) filled with a colour.
QLabel *colourLabel(QWidget *parent, const QColor &colour);
// Shows a picture of the app by name and remembers the name ("imageName").
void setImageNamed(ui::ImageView *view, const QString &name);
QString imageNameOf(const QWidget *view);

}  // namespace SupplyViewKit
