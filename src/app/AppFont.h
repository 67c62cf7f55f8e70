#pragma once
// The app's Chinese UI font: the same on every machine, so a text measures
// the same everywhere. Left as it is where that font is not installed. Every
// text editor's viewport, where its hint is drawn, follows the editor's font.
namespace AppFont {

void apply();

}  // namespace AppFont
