#pragma once
// The routes a status post's list and its row actions ask, as the host serves
// them: the feed's and the post page's tests check the same requests.
#include <QString>

namespace statuspostpaths {
inline const QString kListPath = QStringLiteral("/api/ViewData/GetSincerityRings_All");
inline const QString kLikePath = QStringLiteral("/API/AddSincerityRingZan");
inline const QString kUnlikePath = QStringLiteral("/API/DeleteSincerityRingZan");
inline const QString kDespisePath = QStringLiteral("/api/ViewData/DespiseAction");
inline const QString kDeletePath = QStringLiteral("/API/DeleteSincerityRing");
inline const QString kCommentPath = QStringLiteral("/API/AddSincerityRing_discuss");
inline const QString kDeleteCommentPath = QStringLiteral("/API/DeleteSincerityRing_discuss");
}  // namespace statuspostpaths
