// The status-post text as a row lays it out: the post text with its links,
// numbers and emoticon tags, the like line, the comment lines, their heights
// and the clickable ranges. Every range lies inside the text it was found in,
// every height is a whole number of lines, the folded text is never taller
// than the unfolded one, the like line starts with the names as they are,
// and any range read from a text (as the stored lists keep them) gives
// finite rectangles.
#include "FuzzInput.h"
#include "TextLinkEntry.h"
#include "WFTextLayout.h"
#include "YMTextData.h"

#include <QPointF>
#include <cmath>

namespace {
bool postTextInside(const TextLinkEntries &entries, const QString &text) {
  for (const TextLinkEntry &e : entries)
    if (e.range.location < 0 || e.range.length < 0 || e.range.location + e.range.length > text.size()) return false;
  return true;
}
bool postTextLines(double height) {
  return std::isfinite(height) && height >= 0 &&
         std::fmod(height, WFTextLayout::kLinePitch) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzInput in(data, size);
  const int likers = in.byte() % 40;
  const int comments = in.byte() % 6;
  const bool detail = in.byte() & 1;
  const QList<QByteArray> parts = in.pieces(2 + likers + comments * 3);
  auto body = std::make_shared<WFMessageBody>();
  body->posterContent = QString::fromUtf8(parts[0]);
  body->showState = detail ? 1 : 0;
  int at = 2;
  for (int i = 0; i < likers; ++i) body->posterFavour << QString::fromUtf8(parts[at++]);
  for (int i = 0; i < comments; ++i) {
    WFReplyBody r;
    r.replyUser = QString::fromUtf8(parts[at++]);
    r.repliedUser = QString::fromUtf8(parts[at++]);
    r.replyInfo = QString::fromUtf8(parts[at++]);
    body->posterReplies << r;
  }

  YMTextData d;
  d.setMessageBody(body);
  const double folded = d.calculateShuoshuoHeightWithWidth(0, false);
  const double unfolded = d.calculateShuoshuoHeightWithWidth(0, true);
  const double replies = d.calculateReplyHeightWithWidth(0);
  const double favour = d.calculateFavourHeightWithWidth(0);
  FUZZ_CHECK(postTextLines(folded) && postTextLines(unfolded) && folded <= unfolded);
  FUZZ_CHECK(folded <= WFTextLayout::kLinePitch * YMTextData::kFoldLines);
  FUZZ_CHECK(postTextLines(favour));
  // The like line shows the names as they are, then its tail.
  FUZZ_CHECK(d.completionFavour.startsWith(d.showFavour));
  FUZZ_CHECK(std::isfinite(replies) && replies >= 0);
  FUZZ_CHECK(d.replyLineHeights.size() == comments && d.completionReplySource.size() == comments);
  for (double h : d.replyLineHeights) FUZZ_CHECK(postTextLines(h));
  FUZZ_CHECK(postTextInside(d.attributedDataShuoshuo, d.completionShuoshuo));
  FUZZ_CHECK(postTextInside(d.attributedDataFavour, d.completionFavour));
  FUZZ_CHECK(d.attributedDataReply.size() == comments);
  for (int i = 0; i < comments; ++i)
    FUZZ_CHECK(postTextInside(d.attributedDataReply.at(i), d.completionReplySource.at(i)));
  FUZZ_CHECK(body->posterFavour.size() <= (detail ? YMTextData::kDetailFavourLimit : YMTextData::kFeedFavourLimit));

  // A range text as the stored lists keep it, laid over the shown text.
  const TextRange range = TextLinkEntry::rangeFromString(QString::fromUtf8(parts[1]));
  const WFTextLayout layout(body->posterContent, d.completionShuoshuo, d.attributedDataShuoshuo,
                            YMTextData::shuoshuoWidth(375));
  for (const QRectF &r : layout.rectsForRange(range))
    FUZZ_CHECK(std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height()));
  const std::optional<qint64> index = layout.indexAt(QPointF(range.location % 400, range.length % 200));
  FUZZ_CHECK(!index || (*index >= 0 && *index <= d.completionShuoshuo.size()));
  return 0;
}
