#pragma once
// The identity and photo steps of profile completion, shared by the screen
// and the overlay view: the input checks, the requests on the shared client
// and how each reply is read. The screens choose the texts.
#include <QImage>
#include <QString>
#include <functional>

class ProfileCompletionService {
 public:
  static constexpr uint kPhotoTimeoutSeconds = 999;
  static constexpr int kPhotoWidth = 800;

  enum class IdentityCheck { Ok, BadName, BadNumber };
  // The name first, then the identity-card number.
  static IdentityCheck checkIdentity(const QString &name, const QString &idNumber);
  // A lower-case "x" (accepted only as the last character) goes as "X".
  static QString normalizedIdNumber(const QString &idNumber);

  struct IdentityOutcome {
    enum class Kind { Accepted, Taken, Failed } kind = Kind::Failed;
    QString takenByPhone;  // the "Phone" in "Data" when taken, masked ("139****5672")
  };
  // "API/PerfectPersonData": "userName", "Phone", "code", "sfzName", "regSourche".
  static void submitIdentity(const QString &number, const QString &name, const QString &idNumber,
                             std::function<void(const IdentityOutcome &)> completion);

  // The photo as "sfzIMG": scaled to 800 wide (height in proportion), PNG,
  // Base64 without line breaks. Empty for an empty picture.
  static QString photoField(const QImage &photo);

  struct PhotoOutcome {
    enum class Kind { Accepted, Rejected, RequestFailed, NotJson } kind = Kind::Rejected;
    QString errorText;  // the failed request's own description
  };
  // Sets the shared client's time-out to 999 seconds (it stays), then sends
  // "API/PerfectPersonDataImg": "userName", "Phone", "sfzIMG".
  static void submitPhoto(const QString &number, const QImage &photo,
                          std::function<void(const PhotoOutcome &)> completion);

 private:
  ProfileCompletionService() = delete;
};
