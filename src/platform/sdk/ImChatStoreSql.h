// Helpers the store's files share: statement handling, the column list and
// the burn-after-reading term its queries and index use.
#pragma once

#include "ImMessage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <sqlite3.h>

// Extras holding "isYHJF" (burn after reading), whatever its value. The same
// text in the index and the queries lets SQLite use the partial index; a row
// whose extras are no JSON is no burn message.
#define IM_STORE_BURN_TERM "(CASE WHEN json_valid(ext) THEN json_type(ext, '$.isYHJF') END) IS NOT NULL"

inline constexpr char kImChatStoreColumns[] =
    "id, peer, chatType, sender, receiver, groupSender, time, outgoing, phase, read, receipt, encrypted, body, ext";

// The first body's kind, kept in a column of its own so one kind of a
// conversation is found without parsing every body.
inline int imStoreKind(const QList<ImMessageBody> &bodies) {
  return int(bodies.isEmpty() ? ImMessageBody().bodyKind : bodies.first().bodyKind);
}

inline QString imStoreColumnText(sqlite3_stmt *st, int i) {
  return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}
inline void imStoreBind(sqlite3_stmt *st, int i, const QString &s) {
  const QByteArray b = s.toUtf8();
  sqlite3_bind_text(st, i, b.constData(), b.size(), SQLITE_TRANSIENT);
}
inline QString imStoreJson(const QVariantMap &m) {
  return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(m)).toJson(QJsonDocument::Compact));
}
inline QVariantMap imStoreMap(const QString &json) {
  return QJsonDocument::fromJson(json.toUtf8()).object().toVariantMap();
}

// A prepared statement that finalizes itself.
struct ImStoreStatement {
  sqlite3_stmt *st = nullptr;
  ImStoreStatement(sqlite3 *db, const QByteArray &sql) { sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr); }
  ~ImStoreStatement() { sqlite3_finalize(st); }
  explicit operator bool() const { return st != nullptr; }
};
