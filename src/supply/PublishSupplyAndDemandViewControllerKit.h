#pragma once
// What the publish page's parts share: the content hint and the pictures kept on the thumbnails.

#include <QImage>
#include <QPushButton>
#include <QString>
#include <QVariant>

namespace PublishSupplyForm {
inline const QString kContentHint = QString::fromUtf8("(200字以内)");

// A thumbnail keeps its 600-wide picture and, once made, its upload text.
inline const char *const kPictureKey = "picture";
inline const char *const kUploadTextKey = "uploadText";

inline QImage storedPicture(const QPushButton *button) { return button->property(kPictureKey).value<QImage>(); }
}  // namespace PublishSupplyForm
