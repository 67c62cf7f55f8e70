#pragma once
// The device's address book: the app's access (not determined, restricted,
// denied, authorized), one prompt while it is not determined, and the
// persons in address-book order. This desktop keeps the book as a vCard file
// in the app's data folder ("contacts.vcf"; tests write it) and the member's
// answer to the prompt in the preferences store.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace ui {
class ViewController;
}

class AddressBook {
 public:
  enum class AuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };
  struct Person {
    QString familyName;
    QString givenName;
    QStringList phones;  // as stored, in the card's order
  };
  using AccessCompletion = std::function<void(bool granted)>;

  static AuthorizationStatus authorizationStatus();
  // Not determined: asks once on the presenter ("不允许" / "好") and keeps
  // the answer. Otherwise answers at once with the access held. The
  // completion may run on any thread, as the phone's does.
  static void requestAccess(ui::ViewController *presenter, AccessCompletion completion);
  static QString promptText();

  // The persons of the book; empty without access or without a book.
  static QList<Person> people();
  // Reads vCard 3.0/4.0 text: "N" gives the names, each "TEL" a number.
  static QList<Person> parseVCards(const QString &text);
  static QString bookPath();

  // ---- the simulated device (tests) ----
  // Sets the access; Restricted cannot be chosen by the member.
  static void simulateStatus(AuthorizationStatus status);
  // Back to the stored answer.
  static void useStoredStatus();

 private:
  static void store(AuthorizationStatus status);
};
