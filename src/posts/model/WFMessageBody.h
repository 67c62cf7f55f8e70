#pragma once
// One status post as a row shows it, and one of its comments. The screens
// build them from the host's records; the layout model (YMTextData) shares
// the liker and comment lists with its body.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct WFReplyBody {
  QString replyUser;      // the writer's display name
  QString replyUserID;
  QString repliedUser;    // the member answered; empty for a comment on the post
  QString repliedUserID;
  QString replyInfo;      // the comment text, emoticon tags included
  QString ID;             // the host's id of the comment
  bool operator==(const WFReplyBody &) const = default;
};

struct WFMessageBody {
  QString posterImgstr;
  QString posterID;
  QString posterName;
  QString posterIntro;
  QString posterContent;  // the text as sent, tags included; may be null
  QStringList posterPostImage;
  QStringList posterFavour;          // likers' names, in display order
  QList<WFReplyBody> posterReplies;  // comments, in display order
  bool isFavour = false;
  bool isSteped = false;
  int showState = 0;  // 0 in the feed, 1 in the post detail
  bool operator==(const WFMessageBody &) const = default;
};

using WFMessageBodyPtr = std::shared_ptr<WFMessageBody>;
