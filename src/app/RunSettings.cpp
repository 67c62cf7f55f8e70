#include "RunSettings.h"

#include <QImageReader>
#include <QRegularExpression>

#include "CameraPicker.h"
#include "GeoLocator.h"
#include "LocationManager.h"

QStringList RunSettings::apply(const QProcessEnvironment &environment) {
  QStringList problems;
  const QString picture = environment.value(QString::fromLatin1(kCameraPicture));
  if (!picture.isEmpty()) {
    QImageReader reader(picture);
    if (reader.canRead()) CameraPicker::setPictureSource(picture);
    else problems << QStringLiteral("%1: 无法读取图片 %2").arg(QString::fromLatin1(kCameraPicture), picture);
  }

  const QString position = environment.value(QString::fromLatin1(kFixedPosition)).trimmed();
  if (!position.isEmpty()) {
    static const QRegularExpression pair(QStringLiteral("^(-?\\d{1,2}(?:\\.\\d+)?)\\s*,\\s*(-?\\d{1,3}(?:\\.\\d+)?)$"));
    const QRegularExpressionMatch m = pair.match(position);
    const double latitude = m.hasMatch() ? m.captured(1).toDouble() : 0;
    const double longitude = m.hasMatch() ? m.captured(2).toDouble() : 0;
    if (m.hasMatch() && latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180) {
      // Both the device's location manager and the map SDK's locator report it.
      LocationManager::simulatePosition(latitude, longitude);
      GeoLocator::simulatePosition({latitude, longitude});
    } else
      problems << QStringLiteral("%1: 位置应为\"纬度,经度\"，收到 %2").arg(QString::fromLatin1(kFixedPosition), position);
  }
  return problems;
}
