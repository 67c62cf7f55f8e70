/*
 * Ties each lasting picture to the charge taken for it, so replacing or removing it returns that
 * same amount. A caller holds the lock from writing(), charges, writes the file, then calls
 * stored() or, on failure, unstored(). The ledger is in the hub's store, the records in the host's
 * own.
 */
#include "HeldPictures.h"

#include <QJsonObject>

#include "ImHub.h"
#include "ImHubStore.h"
#include "MemberLedger.h"
#include "Standin.h"
#include "StandinStore.h"

namespace {
const QString kHeldPictures = QStringLiteral("held_pictures");

struct HeldPicturesWriting {
  std::mutex mutex;
};

// A first picture has no earlier record, so "by" is empty and nothing is released.
void heldPicturesGiveBack(Standin &standin, const QJsonObject &record) {
  const QString member = record.value(QStringLiteral("by")).toString();
  if (!member.isEmpty())
    standin.hub().hubStore().release(member, 1, record.value(QStringLiteral("bytes")).toInteger());
}
}  // namespace

int heldpictures::charge(Standin &standin, const QString &member, qint64 bytes) {
  return standin.hub().hubStore().charge(MemberLedger::Charge{member, 1, bytes, true, true});
}

void heldpictures::unstored(Standin &standin, const QString &member, qint64 bytes) {
  standin.hub().hubStore().release(member, 1, bytes);
}

void heldpictures::stored(Standin &standin, const QString &address, const QString &member, qint64 bytes) {
  QJsonObject before;
  // A record not written keeps the one before, charged as it was.
  if (standin.store().update(kHeldPictures, [&](QJsonObject &doc) {
        // Taken in the same update that overwrites it, so the amount released belongs to the
        // record replaced.
        before = doc.value(address).toObject();
        doc.insert(address, QJsonObject{{"by", member}, {"bytes", bytes}});
        return true;
      }))
    heldPicturesGiveBack(standin, before);
}

void heldpictures::gone(Standin &standin, const QString &address) {
  QJsonObject before;
  if (standin.store().update(kHeldPictures, [&](QJsonObject &doc) {
        before = doc.take(address).toObject();
        // Without a record there is nothing to write or give back.
        return !before.isEmpty();
      }))
    heldPicturesGiveBack(standin, before);
}

std::mutex &heldpictures::writing(Standin &standin) {
  return standin.store().companion<HeldPicturesWriting>().mutex;
}
