#pragma once
// Class-level helpers shared by every screen: the session key pieces, picture
// fields and their addresses, text measuring and a few small utilities.
#include <QColor>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <optional>

class Util {
 public:
  // ---- Session coding ----
  // Fresh session key from the stored "tempPhone": {"key","iv","bt","at","cct"};
  // stores the pieces. Empty (and nothing stored) when the phone is too short.
  static QVariantMap getKeyAndIv();
  // The server's key {"key","iv"} from "tempPhone", "serverCct" and "serverBt";
  // empty when a stored piece is too short for its cut.
  static QVariantMap returnKeyAndIv();
  // Key of the login coding: phone[4,4) + randomText[start,8) + phone[7,4);
  // empty when either text is too short for its cut.
  static QString sessionKey(const QString &phone, const QString &randomText, int start);
  static QString reversed(const QString &text);
  // Letter reader: decodes `coded` with a key cut from `coding`. Returns the
  // fixed message when a piece is null, nothing when decoding fails or the
  // coding string is too short for the cut.
  static std::optional<QString> encodingStringWithCodingString(const QVariant &coded, const QVariant &coding,
                                                               const QVariant &startLocal, int keyLength);

  // ---- Picture fields and addresses ----
  static QList<QUrl> getImageUrl(const QVariant &field);
  static QList<QUrl> getSupplyImageUrl(const QVariant &field);
  static QList<QUrl> getSupplyBigImageUrl(const QVariant &field);
  static QUrl getPerImgUrl(const QString &path);
  static QUrl getPerSupplyImgUrl(const QString &path);
  // Display sizes on the current screen, or on a screen `screenWidth` points wide.
  static QList<QSizeF> getImageSize(const QVariant &field);
  static QList<QSizeF> getImageSize(const QVariant &field, double screenWidth);

  // ---- Measuring and small utilities ----
  static QSizeF sizeWithString(const QVariant &text, const QSizeF &size, const QFont &font);
  static QString getCurrentTimeString();
  static int windowsFix();
  static void showAlert(const QString &title, const QString &message);
  static QString md5Hash(const QString &text);
  static QString sha1(const QString &text);
  static QString getWebString(const QString &address);
  static bool containsString(const QString &a, const QString &b);
  // Invalid colour when the text is not six hexadecimal digits.
  static QColor getColor(const QString &rrggbb);
};
