#pragma once
// Text helpers shared by the screens: the name and avatar caches, the upload
// picture text, time texts and text measuring.
#include <QFont>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <memory>

class ImMessage;

class NSStringNow {
 public:
  // ---- Name and avatar caches (ids are compared as texts) ----
  static QString userNameForCRUID(const QVariant &cruid);
  static void saveUserName(const QVariant &name, const QVariant &cruid);
  static QString imgURLForCRUID(const QVariant &cruid);
  static void saveUserImgURL(const QVariant &path, const QVariant &cruid);
  static QString clearImgURLForCRUID(const QVariant &cruid);
  static void saveUserClearImgURL(const QVariant &path, const QVariant &cruid);
  static QString groupImgURLForCRUID(const QVariant &groupId);
  static void saveGroupImgURL(const QVariant &path, const QVariant &groupId);
  static QString getGroupHeaderUrlWithGroupID(const QVariant &groupId);

  // ---- Upload picture text ----
  // PNGs in Base64 (64-character lines, CRLF), joined by ","; pictures whose
  // shorter side is above 640 points are scaled down to 640 first.
  static QString imageStringFromImages(const QList<QImage> &images);
  static QString imageStringInsteadedFromImages(const QList<QImage> &images);
  // The picture as the upload text carries it (scaled as above); the same
  // picture when it needs no scaling.
  static QImage imageScaledForUpload(const QImage &image);

  // ---- Measuring and publishing ----
  static QSizeF getLengthFromString(const QVariant &text, const QFont &font);
  static QSizeF getLengthFromString(const QVariant &text, const QFont &font, double largeWidth);
  static bool stringIsCanPublish(const QString &text);

  // ---- Time texts ("yyyy-MM-dd HH:mm:ss" in the clock's time zone) ----
  static QString nowTimeString();
  static QString nowTimeString1();
  // Seconds up to 140000000000, milliseconds above.
  static QString timeFromString(qint64 stamp);
  static QString dateStringFromDays(const QString &daysWithUnit);
  // Relative time text ("昨天晚上10:05", "下午3:20", "MM-dd HH:mm" ...);
  // empty when the text is not a time.
  static QString getStringForTime(const QString &time);

  static QString getJSONStrWithPragma(const QVariantMap &dict);
  // The text of the message's first body; "" for no message or another kind.
  static QString stringForMessage(const std::shared_ptr<ImMessage> &message);
};
