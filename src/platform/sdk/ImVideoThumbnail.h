#pragma once
// The first frame of a video file, for the thumbnail its message carries.
#include <QImage>
#include <QString>

namespace ImVideoThumbnail {
// A null image when the file cannot be decoded within a few seconds.
QImage firstFrame(const QString &path);
}
