/*
 * Finds texts in one hash table, built at the first call and kept until the program ends.
 */
#include "Bundle.h"

#include <QHash>

QString Bundle::localizedString(const QString &key) {
  // Simplified Chinese is the app's only language.
  static const QHash<QString, QString> texts = {
      {QStringLiteral("searchResults"), QStringLiteral("搜索结果")},
      {QStringLiteral("title.robotlist"), QStringLiteral("机器人列表")},
      {QStringLiteral("loadData"), QStringLiteral("正在加载数据...")},
  };
  return texts.value(key, key);
}
