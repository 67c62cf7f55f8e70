/*
 * Sends the identity and the photo of profile completion to the server and turns each raw reply
 * into a small outcome value. The class holds no state: each submit call builds its parameters,
 * posts them on the shared client and hands the outcome to the completion, if one was given.
 * submitIdentity() does not run checkIdentity() itself, so the caller has to do so beforehand.
 */
#include "ProfileCompletionService.h"

#include <QBuffer>
#include <QVariantMap>

#include "ApiHttpClient.h"
#include "Manager.h"
#include "PhoneText.h"
#include "SmsCodeService.h"
#include "UIImageImageScaleSize.h"
#include "Value.h"

ProfileCompletionService::IdentityCheck ProfileCompletionService::checkIdentity(const QString &name,
                                                                                const QString &idNumber) {
  // When both inputs are wrong the answer is BadName, and the number is not looked at.
  if (!Manager::validateNickname(name)) return IdentityCheck::BadName;
  if (!Manager::validateIdentityCard(idNumber)) return IdentityCheck::BadNumber;
  return IdentityCheck::Ok;
}

QString ProfileCompletionService::normalizedIdNumber(const QString &idNumber) {
  // The replacement below works on the last character, so the number must carry its "x" there: one
  // ending in "002x" comes out ending in "002X". A number without "x", an empty one included, is
  // returned unchanged.
  if (!idNumber.contains(QLatin1Char('x')) || idNumber.isEmpty()) return idNumber;
  return idNumber.left(idNumber.size() - 1) + QLatin1Char('X');
}

void ProfileCompletionService::submitIdentity(const QString &number, const QString &name, const QString &idNumber,
                                              std::function<void(const IdentityOutcome &)> completion) {
  const QVariantMap parameters{{QStringLiteral("userName"), number},
                               {QStringLiteral("Phone"), number},
                               {QStringLiteral("code"), normalizedIdNumber(idNumber)},
                               {QStringLiteral("sfzName"), name},
                               {QStringLiteral("regSourche"), QStringLiteral("iOS")}};
  ApiHttpClient::sharedClient()->POST(
      SmsCodeService::apiAddress(QStringLiteral("API/PerfectPersonData")), parameters,
      [completion](const QVariant &reply, const WebResponse &, const WebError &) {
        // Starts as Failed and stays so for a reply that is no map, for a missing "Result" and for
        // values below 1 other than -20, such as 0 or -1.
        IdentityOutcome out;
        if (Value::isMap(reply)) {
          const QVariantMap map = reply.toMap();
          const QVariant result = map.value(QStringLiteral("Result"));
          const qint64 code = result.isValid() ? Value::longLongValue(result) : 0;
          if (result.isValid() && code >= 1) {
            out.kind = IdentityOutcome::Kind::Accepted;
          } else if (result.isValid() && code == -20) {
            out.kind = IdentityOutcome::Kind::Taken;
            const QVariant data = map.value(QStringLiteral("Data"));
            // Shown to whoever typed the number: never the holder's whole phone.
            out.takenByPhone =
                PhoneText::masked(Value::str(Value::isMap(data) ? data.toMap().value(QStringLiteral("Phone")) : QVariant()));
          }
        }
        if (completion) completion(out);
      });
}

QString ProfileCompletionService::photoField(const QImage &photo) {
  if (photo.isNull() || photo.width() <= 0) return QString();
  // Counted in double to keep the proportion: 1600 by 1200 gives 800 * 1200 / 1600 = 600. The test
  // above keeps a zero width out of the division.
  const double height = double(kPhotoWidth) * photo.height() / photo.width();
  const QImage scaled = UIImageImageScaleSize::imageCompressForSizeImage(photo, QSizeF(kPhotoWidth, height));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  scaled.save(&buffer, "PNG");
  return QString::fromLatin1(png.toBase64());
}

void ProfileCompletionService::submitPhoto(const QString &number, const QImage &photo,
                                           std::function<void(const PhotoOutcome &)> completion) {
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  // submitIdentity() posts on the same client, so identity requests made after a photo run under
  // this time-out too.
  client->setTimeoutInterval(kPhotoTimeoutSeconds);
  const QVariantMap parameters{{QStringLiteral("userName"), number},
                               {QStringLiteral("Phone"), number},
                               {QStringLiteral("sfzIMG"), photoField(photo)}};
  client->POST(SmsCodeService::apiAddress(QStringLiteral("API/PerfectPersonDataImg")), parameters,
               [completion](const QVariant &reply, const WebResponse &, const WebError &error) {
                 PhotoOutcome out;
                 // Raw bytes are tested before the error, so a non-empty undecoded body counts as
                 // NotJson even when the request also reports an error.
                 if (reply.metaType().id() == QMetaType::QByteArray && !reply.toByteArray().isEmpty()) {
                   out.kind = PhotoOutcome::Kind::NotJson;
                 } else if (error) {
                   out.kind = PhotoOutcome::Kind::RequestFailed;
                   out.errorText = error.description();
                 } else if (Value::isMap(reply)) {
                   const QVariant result = reply.toMap().value(QStringLiteral("Result"));
                   // A missing "Result" or one below 1 leaves the kind at Rejected, as does a
                   // reply that is no map.
                   if (result.isValid() && Value::longLongValue(result) >= 1) out.kind = PhotoOutcome::Kind::Accepted;
                 }
                 if (completion) completion(out);
               });
}
