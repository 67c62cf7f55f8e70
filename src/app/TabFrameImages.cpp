/*
 * Keeps the tab table, read by tab index, and turns its image names into icons.
 */
#include "TabFrameImages.h"

#include "ImageNamed.h"
#include <QFile>

const std::array<TabFrameImages::Entry, 5> &TabFrameImages::entries() {
  static const std::array<Entry, 5> table{{
      {"消息", "xiaoxi", nullptr, 1},
      {"好友录", "tongxunlu", nullptr, 2},
      {"Tessaly", "chengxin_", "chengxin", 3},
      {"关注者", "guanzhuzhe", nullptr, 4},
      {"个人", "wodede", nullptr, 5},
  }};
  return table;
}

QIcon TabFrameImages::named(const QString &name) {
  ui::Image::initResources();
  const QString path = QStringLiteral(":/images/%1.svg").arg(name);
  // An icon made from a missing file need not be null, so the file is checked first.
  if (name.isEmpty() || !QFile::exists(path)) return QIcon();
  return QIcon(path);
}
