#pragma once
// The two lookups behind every avatar helper (image view, button): the cached
// picture at once, then the server's when it differs. Each helper says how it
// shows a picture and whether its view still shows the id asked for.
#include <QImage>
#include <QString>
#include <QUrl>
#include <functional>

namespace AvatarLookup {
// Puts the picture of `url` on the view, `placeholder` first (an empty URL: the placeholder only).
using Show = std::function<void(const QUrl &url, const QImage &placeholder)>;
// Whether the view still exists and shows the id of the lookup.
using StillShows = std::function<bool()>;

// An empty path has no picture: the placeholder shows and nothing is fetched.
QUrl pictureUrl(const QString &path);
// A member's avatar ("yl2"); with `needsResult` a reply counts only when "Result" is 1.
void member(const QString &id, const QImage &placeholder, bool needsResult, const StillShows &stillShows,
            const Show &show);
// A group's avatar ("dc"."Img" of "API/GetQunListByIds"); an empty list keeps the cached picture.
void group(const QString &id, const QImage &placeholder, const StillShows &stillShows, const Show &show);
}  // namespace AvatarLookup
