#pragma once
// Group head pictures set with "API/SettingQunHeaderImg": one JPEG a group in
// the data folder, served as "Upload/app_QTX/<id>.jpg".
#include <QString>

class Standin;

namespace grouproutes {
// The stored picture's file of a group (digits only), empty when it has none.
QString pictureFile(Standin &standin, const QString &groupId);
}  // namespace grouproutes
