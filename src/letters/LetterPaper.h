#pragma once
// Where the letter's text lies on its paper. The papers (通用, 亲情, 友情,
// zhongqing, 爱情, beijin in resources/images) are pictures of a 320 × 568
// page whose rules run 32 apart from 96 down; at the picture's own size the
// reader's frames in points end each line's slot on a rule. At the phone
// sizes (up to 375 wide) the text keeps those points. Above them the paper
// is stretched over the page, and the text goes with it: its frames are the
// ones it has at the picture's size, placed on the paper as drawn, and its
// lines run at the rules' pitch as drawn, each standing on its rule.
#include <QRectF>
#include <QSizeF>

#include "TextPageLayout.h"

namespace LetterPaper {

// The rules of every paper, in its picture's own units.
inline constexpr double kFirstRule = 96;
inline constexpr double kRulePitch = 32;

struct TextFrame {
  QRectF page;       // the first text page; the next ones follow a page's width apart
  QSizeF container;  // the text one page holds
  ui::ParagraphStyle style;
};

// The text on a page of `page` size, under a paper drawn over `paper` from a
// picture of `picture` size (none: the frames in points).
TextFrame textFrame(const QSizeF &page, const QRectF &paper, const QSizeF &picture);

}  // namespace LetterPaper
