#pragma once
// The two lookups behind every avatar helper (image view, button): the cached
// picture at once, then the server's when it differs. Each helper says how it
// shows a picture and whether its view still shows the id asked for.
// Record requests are shared: one request per id while its answer is fresh,
// callers asking meanwhile wait for the request in flight, and a failed
// request is forgotten at once, so lists and chats do not ask again on every
// cell fill, scroll or layout pass.
#include <QImage>
#include <QString>
#include <QUrl>
#include <functional>

namespace AvatarLookup {
// Puts the picture of `url` on the view, `placeholder` first (an empty URL: the placeholder only).
using Show = std::function<void(const QUrl &url, const QImage &placeholder)>;
// Whether the view still exists and shows the id of the lookup.
using StillShows = std::function<bool()>;

// A record reply ("API/GetUsersInfoByCRUID" or "API/GetQunListByIds"); not
// called when the request failed.
using Answer = std::function<void(const QVariant &reply)>;
// How long a record answer stands; a reply without the record stands shortly.
constexpr double kFreshSeconds = 600;
constexpr double kRefusedFreshSeconds = 30;

// The member record of `id` from "API/GetUsersInfoByCRUID".
void memberRecord(const QString &id, const Answer &answer);
// The group list of "API/GetQunListByIds" for one group id.
void groupRecord(const QString &id, const Answer &answer);
// Forgets every answer (the next ask of any id sends a request).
void forgetAnswers();
// Requests sent so far, for the benchmarks.
int requestsSent();

// An empty path has no picture: the placeholder shows and nothing is fetched.
QUrl pictureUrl(const QString &path);
// A member's avatar ("yl2"); with `needsResult` a reply counts only when "Result" is 1.
void member(const QString &id, const QImage &placeholder, bool needsResult, const StillShows &stillShows,
            const Show &show);
// A group's avatar ("dc"."Img" of "API/GetQunListByIds"); an empty list keeps the cached picture.
void group(const QString &id, const QImage &placeholder, const StillShows &stillShows, const Show &show);
}  // namespace AvatarLookup
