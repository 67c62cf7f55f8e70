/*
 * Shared feed texts that also steer code: the heat order text selects request order "2", and the
 * two feed titles are compared to pick the table's separator colour.
 */
#pragma once
// Texts the feed page's parts share.

#include <QString>

namespace WXViewControllerKit {
inline const QString kFeedLoading = QStringLiteral("加载中...");
inline const QString kFeedFetchFailed = QStringLiteral("数据拉取失败,请稍后再试");
inline const QString kFeedTimeOrder = QStringLiteral("时间排序");
inline const QString kFeedHeatOrder = QStringLiteral("热度排序");
inline const QString kFeedFollowed = QStringLiteral("我的关注");
inline const QString kFeedFriendsTitle = QStringLiteral("好友动态");
inline const QString kFeedCircleTitle = QStringLiteral("圈友动态");
}  // namespace WXViewControllerKit
