/*
 * Turns a post's body into the texts a row shows, their clickable ranges and the height of each
 * block. setMessageBody comes first; the calculate methods then each build a shown text, have
 * matchString find its ranges, and measure it with WFTextLayout. Likers and comments are not
 * copied but reached through the shared body, so a change made here is seen by its other holders.
 * calculateReplyHeightWithWidth also sets the height of the pictures.
 */
#include "YMTextData.h"

#include "ILRegularExpressionManager.h"
#include "NSStringNSString_ILExtension.h"
#include "Screen.h"
#include "WFTextLayout.h"

YMTextData::YMTextData() = default;

void YMTextData::setMessageBody(const WFMessageBodyPtr &body) {
  // A null body becomes an empty one. The fields copied below are a snapshot, so a later change in
  // the body reaches them only through another call.
  messageBody_ = body ? body : std::make_shared<WFMessageBody>();
  showImageArray = messageBody_->posterPostImage;
  showShuoShuo = messageBody_->posterContent;
  hasFavour = messageBody_->isFavour;
  hasSteped = messageBody_->isSteped;
  showSate = messageBody_->showState;
  defineAttrData = findAttrWith(messageBody_->posterReplies);
  foldOrNot = true;
}

QList<WFReplyBody> &YMTextData::replyDataSource() {
  // Before a body is set, callers get this object's own empty list, so the reference is valid
  // either way.
  return messageBody_ ? messageBody_->posterReplies : emptyReplies_;
}

QStringList &YMTextData::favourArray() { return messageBody_ ? messageBody_->posterFavour : emptyFavour_; }

// For a row of 320 the margin unit is (320 - 240) / 4 = 20, which gives 290 for the post text, 250
// for the like line and 275 for comments.
double YMTextData::shuoshuoWidth(double w) { return w - marginUnit(w) - 10; }
double YMTextData::favourWidth(double w) { return w - marginUnit(w) - 50; }
// The feed cell draws comment lines at this width, so they are measured there.
double YMTextData::replyWidth(double w) { return w - marginUnit(w) - 25; }

QString YMTextData::removeEmotionTags(const QString &text) {
  const QList<TextRange> tags =
      ILRegularExpressionManager::itemIndexesWithPattern(ILRegularExpressionManager::kEmotionPattern, text)
          .value_or(QList<TextRange>());
  if (tags.isEmpty()) return text;
  return NSStringNSString_ILExtension::replaceCharactersAtIndexes(text, tags, QString());
}

double YMTextData::layoutWidth() const { return rowWidth > 0 ? rowWidth : ui::Screen::width(); }

double YMTextData::layoutGrowth() const { return rowGrowth > 0 ? rowGrowth : ui::Screen::pointsFor(layoutWidth()); }

QString YMTextData::replyLine(const WFReplyBody &reply) {
  if (reply.repliedUser.isEmpty())
    return QStringLiteral("%1：%2").arg(reply.replyUser, reply.replyInfo);
  // findAttrWith counts on this shape: the first name at 0 and the second two characters (回复)
  // after it. Change the two together.
  return QStringLiteral("%1回复%2：%3").arg(reply.replyUser, reply.repliedUser, reply.replyInfo);
}

QList<QStringList> YMTextData::findAttrWith(const QList<WFReplyBody> &replies) {
  QList<QStringList> out;
  out.reserve(replies.size());
  for (const WFReplyBody &r : replies) {
    // With names of 3 and 4 characters the ranges are {0, 3} and {5, 4}.
    QStringList ranges{NSArrayNSArray_ILExtension::stringFromRange({0, r.replyUser.size()})};
    if (!r.repliedUser.isEmpty())
      ranges << NSArrayNSArray_ILExtension::stringFromRange({r.replyUser.size() + 2, r.repliedUser.size()});
    out << ranges;
  }
  return out;
}

double YMTextData::calculateShuoshuoHeightWithWidth(double, bool unFold) {
  if (showShuoShuo.isNull()) showShuoShuo = QStringLiteral("");
  // Starts again from the raw text on each call, because matchString then replaces the links
  // inside completionShuoshuo. For the same reason the measuring has to come after it.
  completionShuoshuo = removeEmotionTags(showShuoShuo);
  matchString(completionShuoshuo, kMatchShuoshuo);
  const double width = shuoshuoWidth(layoutWidth());
  // The folded and the unfolded height come from the same lines.
  if (completionShuoshuo != laidOutShuoshuo_ || width != laidOutWidth_) {
    // Done again only when the shown text or the width changed. The stored width starts at -1,
    // which no row of positive width gives, so the first call lays the text out even when it is
    // empty.
    laidOutLines_ = WFTextLayout(showShuoShuo, completionShuoshuo, attributedDataShuoshuo, width).lineCount();
    laidOutShuoshuo_ = completionShuoshuo;
    laidOutWidth_ = width;
  }
  islessLimit = laidOutLines_ <= kFoldLines;
  // Seven lines give 4 × 23 = 92 folded and 7 × 23 = 161 unfolded; islessLimit is the same for
  // both.
  const int lines = unFold ? laidOutLines_ : qMin(laidOutLines_, kFoldLines);
  return WFTextLayout::kLinePitch * lines;
}

double YMTextData::calculateReplyHeightWithWidth(double) {
  const QList<WFReplyBody> &replies = replyDataSource();
  // Names of comments added since the body was set.
  if (defineAttrData.size() != replies.size()) defineAttrData = findAttrWith(replies);
  const double width = replyWidth(layoutWidth());
  double height = 0;
  replyLineHeights.clear();
  for (int i = 0; i < replies.size(); ++i) {
    const QString line = replyLine(replies.at(i));
    const QString shown = removeEmotionTags(line);
    completionReplySource << shown;
    // matchString picks the names' ranges by this index, so it is set first. The entries it
    // appends are the last() that the measuring reads next.
    matchReplyIndex_ = i;
    matchString(shown, kMatchReply);
    replyLineHeights << WFTextLayout::measureHeight(line, shown, attributedDataReply.last(), width, false);
    // Each comment adds 5 below its lines, the last one too: comments of one and two lines make 28
    // + 51 = 79.
    height += replyLineHeights.last() + 5;
  }
  calculateShowImageHeight();
  return height;
}

double YMTextData::calculateFavourHeightWithWidth(double) {
  QStringList &names = favourArray();
  // Counted before the cut, which shortens the body's own list. With 35 likers the detail keeps 30
  // names and still says 35, while the feed keeps 3 and gives no number.
  const qsizetype n = names.size();
  const bool detail = showSate != 0;
  const qsizetype limit = detail ? kDetailFavourLimit : kFeedFavourLimit;
  const bool cut = n > limit;
  if (cut) names.erase(names.begin() + limit, names.end());
  showFavour = names.join(QLatin1Char(','));
  if (cut && detail)
    // One call: a second arg() would fill a "%1" in a liker's name.
    completionFavour = QStringLiteral("%1等%2人觉得赞").arg(showFavour, QString::number(n));
  else if (cut)
    completionFavour = QStringLiteral("%1等觉得赞").arg(showFavour);
  else
    completionFavour = QStringLiteral("%1觉得赞").arg(showFavour);
  // Runs after the cut, so entries are made just for the names that are left.
  matchString(completionFavour, kMatchFavour);
  // Without likers the row shows no like line.
  if (names.isEmpty()) return 0;
  // Measured as drawn: the names with the text after them.
  return WFTextLayout::measureHeight(showFavour, completionFavour, attributedDataFavour,
                                     favourWidth(layoutWidth()), false);
}

void YMTextData::calculateShowImageHeight() {
  if (showImageArray.isEmpty()) {
    showImageArray.clear();
    return;
  }
  // 80 points at 320, scaled with the row.
  const double side = 80 * ui::Screen::scaledFor(layoutWidth(), layoutGrowth());
  // Three pictures to a row, rounded up: 3 give one row, 4 give two. With a side of 80, four
  // pictures take 90 × 2 = 180.
  const qsizetype rows = (showImageArray.size() - 1) / 3 + 1;
  showImageHeight = (side + 10) * double(rows);
}

void YMTextData::matchString(const QString &text, MatchKind kind) {
  matchKind_ = kind;
  switch (kind) {
    case kMatchShuoshuo: {
      // A copy is needed: the caller passes completionShuoshuo itself, which dealWebLinks
      // rewrites, and the mobile numbers must be sought in the text as it was before.
      const QString beforeLinks = text;
      attributedDataShuoshuo.clear();
      const TextLinkEntries links = ILRegularExpressionManager::matchWebLink(beforeLinks);
      attributedDataShuoshuo << dealWebLinks(links);
      attributedDataShuoshuo << shiftedMobileEntries(beforeLinks, links);
      break;
    }
    case kMatchFavour: {
      attributedDataFavour.clear();
      qint64 start = 0;
      for (const QString &name : favourArray()) {
        // The names stand at the front of the line, joined by one comma, hence the 1 added per
        // name: "ab" and "cde" give {0, 2} and {3, 3}. The text argument is not read for this
        // kind.
        attributedDataFavour.append({{start, name.size()}, name});
        start += name.size() + 1;
      }
      break;
    }
    case kMatchReply: {
      // The order sets the priority of a hit, as the text view takes the first entry that fits:
      // numbers, then links, then names. Links in comments keep their own text, so no range has to
      // move.
      TextLinkEntries entries = ILRegularExpressionManager::matchMobileLink(text);
      entries << ILRegularExpressionManager::matchWebLink(text);
      for (const QString &rangeText : defineAttrData.value(matchReplyIndex_)) {
        // A range read from text stays within the line it marks.
        const TextRange read = TextLinkEntry::rangeFromString(rangeText);
        const qint64 at = qBound<qint64>(0, read.location, text.size());
        // In a line of 10 characters a stored {8, 5} becomes {8, 2}, so the range and the text
        // taken from it agree.
        const TextRange r{at, qBound<qint64>(0, read.length, text.size() - at)};
        entries.append({r, text.mid(r.location, r.length)});
      }
      attributedDataReply << entries;
      break;
    }
  }
}

TextLinkEntries YMTextData::dealWebLinks(const TextLinkEntries &links) {
  const QString replacement = QString::fromUtf8(kWebLinkText);
  TextLinkEntries out;
  qint64 shift = 0;
  for (const TextLinkEntry &link : links) {
    // The links must be in ascending order and must not overlap, since shift holds what the
    // earlier replacements took out. The replacement has 5 characters: links {2, 20} and {30, 15}
    // become {2, 5} and {15, 5}, the second moved back by 20 - 5 = 15. A link shorter than 5 makes
    // the shift smaller and moves later ones forward.
    const qint64 at = link.range.location - shift;
    completionShuoshuo.replace(at, link.range.length, replacement);
    out.append({{at, replacement.size()}, link.value});
    shift += link.range.length - replacement.size();
  }
  return out;
}

TextLinkEntries YMTextData::shiftedMobileEntries(const QString &beforeLinks, const TextLinkEntries &links) const {
  const qint64 replacementLength = QString::fromUtf8(kWebLinkText).size();
  TextLinkEntries out;
  for (const TextLinkEntry &number : ILRegularExpressionManager::matchMobileLink(beforeLinks)) {
    const qint64 start = number.range.location, end = start + number.range.length;
    qint64 shift = 0;
    bool insideLink = false;
    for (const TextLinkEntry &link : links) {
      const qint64 linkEnd = link.range.location + link.range.length;
      if (linkEnd <= start) {
        // Takes the links at their old positions. After a link {2, 20}, a number at {40, 11} moves
        // to {25, 11}. Links that begin at or after the number's end don't move it, and a number
        // that overlaps a link is dropped because its characters are no longer shown.
        shift += link.range.length - replacementLength;
      } else if (link.range.location < end) {
        insideLink = true;
        break;
      }
    }
    if (!insideLink) out.append({{start - shift, number.range.length}, number.value});
  }
  return out;
}
