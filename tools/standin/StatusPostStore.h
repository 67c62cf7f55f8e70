#pragma once
// What the status-post publishing route shares with the post routes: the
// one post store and the friends the visibility rules read.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>

class Standin;

namespace statuspoststore {

// Puts a new post first in the store with the next free "ID" and returns
// that id. complete (under the store's lock) finishes the post for its id;
// when it answers false nothing is stored and 0 is returned.
qint64 addPost(Standin &standin, QJsonObject post, const std::function<bool(qint64 id, QJsonObject &post)> &complete);
// Whether b is among a's friends: the messaging host's contacts, so a
// friendship made in the app counts at once.
bool areFriends(Standin &standin, const QString &a, const QString &b);
// The host's own name of a member ("" when unknown).
QString memberName(Standin &standin, const QString &cruid);
// Every post the viewer may see, newest first, as the lists answer them
// (the private lists stay home).
QJsonArray postsSeenBy(Standin &standin, const QString &viewer);
// Folder of the published posts' pictures ("<id>_<n>.jpg" and "_da.jpg").
QString pictureDir(Standin &standin);

}  // namespace statuspoststore
