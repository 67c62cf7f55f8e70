#pragma once
// One registration function a feature file; registerAllRoutes calls each.
#include <QStringList>

class Standin;
namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

void registerAllRoutes(Standin &standin);
void registerAdminRoutes(Standin &standin);
void registerDownloadRoutes(Standin &standin);
void registerUploadRoutes(Standin &standin);
void registerPointRoutes(Standin &standin);
void registerProfileRoutes(Standin &standin);
void registerRecoveryRoutes(Standin &standin);
void registerFaceSearchRoutes(Standin &standin);
void registerRegistrationRoutes(Standin &standin);
void registerHelperPages(Standin &standin);
void registerCreditQueryPage(Standin &standin);
void registerReportRoutes(Standin &standin);
void registerImStateRoutes(Standin &standin);
void registerImListRoutes(Standin &standin);
void registerSupplyRoutes(Standin &standin);
void registerSupplyActionRoutes(Standin &standin);
void registerSupplyPublishRoutes(Standin &standin);
void registerSupplyMemberRoutes(Standin &standin);
void registerLetterRoutes(Standin &standin);
void registerPenPalRoutes(Standin &standin);
// Draws a seed post's picture ("<id>.jpg" or "<id>_da.jpg") into the uploads
// folder when the seed data and a stored post name it; false otherwise.
class StandinStore;
class QString;
bool makeSupplyPicture(StandinStore &store, const QString &fileName);
// Deletes the status post of that id for its author: 1 deleted, 0 refused
// (another member's post), -1 no such status post.
int deleteStatusPost(Standin &standin, const QString &member, const QString &postId);
// Likes and unlikes of status posts, whose paths circle posts share.
void serveStatusLike(Standin &standin, const httplib::Request &req, httplib::Response &res, bool like);
// Comments on status posts, whose paths circle posts share too: the comment
// handler, and a delete by the acting member (1 deleted, 0 refused, -1 none).
void serveStatusComment(Standin &standin, const httplib::Request &req, httplib::Response &res);
int deleteStatusComment(Standin &standin, const QString &member, const QString &id);
// Last: answers every path no route above serves, and records it.
void registerUnservedPaths(Standin &standin);
