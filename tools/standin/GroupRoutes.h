#pragma once
// Group head pictures set with "API/SettingQunHeaderImg": one JPEG a group in
// the data folder, served as "Upload/app_QTX/<id>.jpg", held against the
// owner who set it until it is replaced or the group dissolved.
#include <QString>

class Standin;

namespace grouproutes {
// The stored picture's file of a group (digits only), empty when it has none.
QString pictureFile(Standin &standin, const QString &groupId);
// The address a group's picture is served at.
QString pictureAddress(const QString &groupId);
// A dissolved group's picture: removed, and what it held given back.
void dropPicture(Standin &standin, const QString &groupId);
}  // namespace grouproutes
