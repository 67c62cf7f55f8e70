/*
 * Keeps lists of applications in the preferences store, one list under each login name, as an
 * array of string-keyed maps. Adding and removing both read the whole list, change that copy and
 * write it back through store(), so the manager itself holds no records between calls.
 */
#include "InvitationManager.h"

#include "Preferences.h"
#include "Value.h"

QVariantMap ApplyEntity::encode() const {
  return {{QStringLiteral("applicantUsername"), applicantUsername}, {QStringLiteral("applicantNick"), applicantNick},
          {QStringLiteral("reason"), reason},                       {QStringLiteral("receiverUsername"), receiverUsername},
          {QStringLiteral("receiverNick"), receiverNick},           {QStringLiteral("style"), style},
          {QStringLiteral("groupId"), groupId},                     {QStringLiteral("groupSubject"), groupSubject}};
}

// The keys must stay the same as those encode() writes, or the field is lost on the next read.
ApplyEntity ApplyEntity::decode(const QVariantMap &a) {
  ApplyEntity e;
  e.applicantUsername = Value::text(a.value(QStringLiteral("applicantUsername")));
  e.applicantNick = Value::text(a.value(QStringLiteral("applicantNick")));
  e.reason = Value::text(a.value(QStringLiteral("reason")));
  e.receiverUsername = Value::text(a.value(QStringLiteral("receiverUsername")));
  e.receiverNick = Value::text(a.value(QStringLiteral("receiverNick")));
  e.style = Value::longLongValue(a.value(QStringLiteral("style")));
  e.groupId = Value::text(a.value(QStringLiteral("groupId")));
  e.groupSubject = Value::text(a.value(QStringLiteral("groupSubject")));
  return e;
}

InvitationManager &InvitationManager::sharedInstance() {
  static InvitationManager manager;
  return manager;
}

QList<ApplyEntity> InvitationManager::applyEmtitiesWithloginUser(const QString &loginUser) const {
  QList<ApplyEntity> out;
  const QVariant stored = Preferences::standard().objectForKey(loginUser);
  // A key with nothing stored gives an invalid variant, which fails this test and yields the empty
  // list. Array elements that are not maps are skipped below, so the next add or remove writes the
  // list back without them.
  if (stored.typeId() != QMetaType::QVariantList) return out;
  for (const QVariant &v : stored.toList())
    if (v.typeId() == QMetaType::QVariantMap) out << ApplyEntity::decode(v.toMap());
  return out;
}

void InvitationManager::store(const QList<ApplyEntity> &list, const QString &loginUser) {
  QVariantList archive;
  for (const ApplyEntity &e : list) archive << e.encode();
  Preferences::standard().setObject(loginUser, archive);
}

void InvitationManager::addInvitation(const ApplyEntity &entity, const QString &loginUser) {
  QList<ApplyEntity> list = applyEmtitiesWithloginUser(loginUser);
  list << entity;
  store(list, loginUser);
}

void InvitationManager::removeInvitation(const ApplyEntity &entity, const QString &loginUser) {
  QList<ApplyEntity> list = applyEmtitiesWithloginUser(loginUser);
  for (qsizetype i = 0; i < list.size(); ++i) {
    // Applicant and reason play no part in the match. The break leaves later duplicates in place
    // and ends the loop before the shifted indexes matter.
    if (list[i].groupId == entity.groupId && list[i].receiverUsername == entity.receiverUsername) {
      list.removeAt(i);
      break;
    }
  }
  store(list, loginUser);
}
