#pragma once
// Application records kept per user: a list of ApplyEntity under the user's
// own key of the preferences store, read, changed and written back whole.
#include <QList>
#include <QString>
#include <QVariantMap>

class ApplyEntity {
 public:
  QString applicantUsername;
  QString applicantNick;
  QString reason;
  QString receiverUsername;
  QString receiverNick;
  qint64 style = 0;
  QString groupId;
  QString groupSubject;

  // Each field under its own name.
  QVariantMap encode() const;
  static ApplyEntity decode(const QVariantMap &archive);
  bool operator==(const ApplyEntity &o) const = default;
};

class InvitationManager {
 public:
  static InvitationManager &sharedInstance();

  // Appends the record to the user's list.
  void addInvitation(const ApplyEntity &entity, const QString &loginUser);
  // Removes the first record with the same groupId and receiverUsername.
  void removeInvitation(const ApplyEntity &entity, const QString &loginUser);
  // The user's stored list; empty when none is stored.
  QList<ApplyEntity> applyEmtitiesWithloginUser(const QString &loginUser) const;

 private:
  InvitationManager() = default;
  void store(const QList<ApplyEntity> &list, const QString &loginUser);
};
