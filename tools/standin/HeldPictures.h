#pragma once
// Pictures that stay until something replaces or removes them (a member's
// avatar, a group's head picture, a circle's head picture) are held against
// the member who set them until they go, as his posts' pictures are
// (docs/standin.md, "What a member may make the hosts keep"). Each stored one
// is recorded under its address with whom it was charged to and what it
// holds (the "held_pictures" document), so what goes gives back exactly what
// was charged for it; a picture an older host stored has no record and gives
// nothing back.
#include <QString>
#include <QtGlobal>
#include <mutex>

class Standin;

namespace heldpictures {

// Charges a picture about to be stored (`bytes` on disk, in whole blocks) to
// member: counted in his hour and held until it goes. 1 charged, 0 refused
// beyond his bounds (nothing charged), -1 not written.
int charge(Standin &standin, const QString &member, qint64 bytes);
// A charged picture that was not stored after all: its charge given back.
void unstored(Standin &standin, const QString &member, qint64 bytes);
// The picture at `address` is stored, charged to member: the one stored
// there before gives back what it was charged.
void stored(Standin &standin, const QString &address, const QString &member, qint64 bytes);
// The picture at `address` went: what it was charged is given back.
void gone(Standin &standin, const QString &address);

// Held while a picture is written and recorded, and while one is removed, so
// a picture's file and its record change in one order (a group's picture set
// while the group is dissolved is gone with it).
std::mutex &writing(Standin &standin);

}  // namespace heldpictures
