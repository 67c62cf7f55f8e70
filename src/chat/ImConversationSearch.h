#pragma once
// The name a conversation is found by in the conversation search.
#include <QString>

class ImConversation;

namespace ImConversationSearch {
// One-to-one: the robot's nickname, else the member's profile nickname, else
// the name the member lookups last brought (the rows' name cache); the peer
// id only when no name is known at all. Group: its "groupSubject" extra when
// the extras hold that key or "isPublic" (nothing with only "isPublic"), else
// the group's cached title, else the peer id. Any other kind: the peer id.
// Main thread: the lookups behind it are not shared with other threads.
QString showName(const ImConversation &conversation);
}  // namespace ImConversationSearch
