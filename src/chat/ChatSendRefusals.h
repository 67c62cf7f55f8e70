#pragma once
// The words a member reads on the chat page when the host refuses one of his
// messages for a reason it explains, in one place for every kind of message
// (text, picture, voice, video, position; one-to-one and group). A failure
// that explains nothing (a lost link, a transfer cut off, the host's own
// fault) is told by the row's red mark alone.
#include <QString>

class ImError;

namespace ChatSendRefusals {
// The words of the refusal; empty when it is not one the member can act on.
QString wordsFor(const ImError &error);
}  // namespace ChatSendRefusals
