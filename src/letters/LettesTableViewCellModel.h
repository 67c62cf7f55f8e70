#pragma once
// One row of the letter box: the record and the texts its cell shows. The
// time key depends on the box: 1 inbox "_sendTime", 2 sent "_send_Time",
// drafts "_updateTime".
#include <QString>
#include <QVariantMap>

class LettesTableViewCellModel {
 public:
  LettesTableViewCellModel() = default;
  LettesTableViewCellModel(const QVariantMap &data, int type) { initWithData(data, type); }
  void initWithData(const QVariantMap &data, int type);

  QVariantMap data;
  QString name, time, detail, content, headerURL;
};
