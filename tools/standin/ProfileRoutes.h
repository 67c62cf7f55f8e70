#pragma once
// Profile completion on the API host: the SMS codes ("Public/GetValidateCode",
// "Public/Verification", shared with password recovery), the identity step
// ("API/PerfectPersonData") and the identity-card photo
// ("API/PerfectPersonDataImg"), plus the developer's look-up of the last code
// sent to a phone ("/standin/lastcode", 127.0.0.1 only), since no SMS leaves
// the machine.
#include <QString>
#include <optional>

class Standin;
class StandinStore;

class ProfileRoutes {
 public:
  // Result of "API/PerfectPersonData" when the card is on another member.
  static constexpr int kIdentityTaken = -20;

  struct Identity {
    QString name;
    QString number;
  };

  static void registerRoutes(Standin &standin);
  // The identity a member gave in the identity step; none when not given.
  static std::optional<Identity> identityOf(const StandinStore &store, const QString &phone);
  // Two to four CJK characters.
  static bool isValidName(const QString &name);
  // 18 characters with the GB 11643 check character.
  static bool isValidIdNumber(const QString &number);
  // Whether two ID-card numbers name one card: a final "x" is "X", and a
  // number stored while checks still let a final line break through is found
  // without it.
  static bool sameIdNumber(const QString &a, const QString &b);
};
