#pragma once
// The layout model of one status-post row: the shown texts (emoticon tags
// gone, web links as "#网页链接"), their clickable ranges, the like line with
// its names cut to 3 in the feed and 30 in the detail, one line per comment,
// and the heights of every block, measured with the text view's layout so
// that they agree with what the row draws, for the width of the row it is
// laid out for. Computing is pure, so the detail page may run it on a
// worker thread.
#include <QList>
#include <QString>
#include <QStringList>

#include "TextLinkEntry.h"
#include "WFMessageBody.h"

class YMTextData {
 public:
  static constexpr int kFeedFavourLimit = 3;
  static constexpr int kDetailFavourLimit = 30;
  static constexpr int kFoldLines = 4;
  static constexpr const char *kWebLinkText = "#网页链接";
  enum MatchKind { kMatchShuoshuo = 0, kMatchFavour = 1, kMatchReply = 2 };

  YMTextData();

  WFMessageBodyPtr messageBody() const { return messageBody_; }
  void setMessageBody(const WFMessageBodyPtr &body);

  // The body's own lists: a cut of the likers cuts the body's list.
  QList<WFReplyBody> &replyDataSource();
  QStringList &favourArray();

  QStringList showImageArray;  // emptied (none) when the post has no pictures
  QList<QStringList> defineAttrData;  // per comment, the range texts of its names
  QString showShuoShuo;
  QString completionShuoshuo;
  QString showFavour;
  QString completionFavour;
  QStringList completionReplySource;
  TextLinkEntries attributedDataShuoshuo;
  TextLinkEntries attributedDataFavour;
  QList<TextLinkEntries> attributedDataReply;
  double shuoshuoHeight = 0;
  double unFoldShuoHeight = 0;
  double replyHeight = 0;
  // Each comment line's height, as replyHeight adds them up (without the 5 between).
  QList<double> replyLineHeights;
  double favourHeight = 0;
  double showImageHeight = 0;
  bool foldOrNot = true;
  bool islessLimit = false;
  bool hasFavour = false;
  bool hasSteped = false;
  int showSate = 0;
  // The width of the row it is laid out for (its list's); 0 until a page
  // gives one, when the screen's is taken. The row draws at it too.
  double rowWidth = 0;
  double layoutWidth() const;
  // The growth it is laid out at, taken with rowWidth on the main thread (a
  // layout made on a worker reads nothing of the window); 0: the window's now.
  double rowGrowth = 0;
  double layoutGrowth() const;

  // The widths are not read: every width comes from the row's (layoutWidth).
  double calculateShuoshuoHeightWithWidth(double width, bool unFold);
  double calculateReplyHeightWithWidth(double width);
  double calculateFavourHeightWithWidth(double width);
  void calculateShowImageHeight();
  // Fills the entries of a shown text of the given kind.
  void matchString(const QString &text, MatchKind kind);
  // Replaces the links in completionShuoshuo; the entries of the replacements.
  TextLinkEntries dealWebLinks(const TextLinkEntries &links);
  static QList<QStringList> findAttrWith(const QList<WFReplyBody> &replies);

  // Widths the row draws its texts at, for the screen width W.
  static double marginUnit(double screenWidth) { return (screenWidth - 240) / 4; }
  static double shuoshuoWidth(double screenWidth);
  static double favourWidth(double screenWidth);
  static double replyWidth(double screenWidth);
  // The comment line as the row shows it, before its tags go.
  static QString replyLine(const WFReplyBody &reply);
  static QString removeEmotionTags(const QString &text);

 private:
  // The mobile numbers of the text before its links were replaced, moved
  // with the replacements; a number inside a replaced link goes with it.
  TextLinkEntries shiftedMobileEntries(const QString &beforeLinks, const TextLinkEntries &links) const;

  // The post text's lines at its width, kept for the second height. The
  // text's font does not grow, so the width alone decides them.
  QString laidOutShuoshuo_;
  double laidOutWidth_ = -1;
  int laidOutLines_ = 0;
  WFMessageBodyPtr messageBody_;
  QList<WFReplyBody> emptyReplies_;
  QStringList emptyFavour_;
  int matchKind_ = kMatchShuoshuo;  // the kind being matched
  int matchReplyIndex_ = 0;         // the comment being matched
};
