#pragma once
// What the supply routes share: the posts document, a stored post as the API
// answers it, each member's favourites, and the answers of
// "api/ViewData/Get_SupplyDemand" for the kinds other files serve.
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class Standin;
class StandinStore;
namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace supplykit {

// {"posts": [ … ]}, each post with "ID", "CRUID", "yl1" (1 supply, 2 demand),
// "createdAt" (seconds) and the record's other fields.
extern const QString kSupplyDocument;
// {member id: [post ids, latest first]}
extern const QString kFavouritesDocument;

// The seed posts of fixtures/supply.json as the file has them; none when it
// cannot be read.
QJsonArray fixturePosts();

// A list record's "Sex" of a member record's "sex" (1 a man, -1 no verified
// identity, any other value a woman): the list reads 0 as a man.
int listSexOf(const QJsonObject &memberRecord);

// Each member's avatar path ("yl2" of the record, null when none) by member id.
QHash<QString, QJsonValue> posterAvatars(const StandinStore &store);
// The stored post as the API sends it: "createdAt" becomes "create_Time",
// "HeadImg" the poster's avatar as it is now (kept for a poster without a
// record here).
QJsonObject answeredPost(const QJsonObject &stored, const QHash<QString, QJsonValue> &avatars);
// The stored post with this "ID" (compared as text); empty when there is none.
QJsonObject storedPost(const StandinStore &store, const QString &postId);

bool isCollected(const StandinStore &store, const QString &member, const QString &postId);
// False when nothing changed (already in the asked state).
bool setCollected(StandinStore &store, const QString &member, const QString &postId, bool collected);
// Latest first.
QStringList collectedPostIds(const StandinStore &store, const QString &member);

// `type` "3" (one post with its likes and comments) and "4" (the member's
// favourites). `member` is the token's member, already checked against "cruid".
void answerPostDetail(Standin &standin, const QString &member, const httplib::Request &req, httplib::Response &res);
void answerFavourites(Standin &standin, const QString &member, const httplib::Request &req, httplib::Response &res);

}  // namespace supplykit
