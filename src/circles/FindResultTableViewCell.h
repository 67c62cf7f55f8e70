#pragma once
// A circle in a list (my circles, search results): avatar, name, "12人-30条"
// and a strip of tag chips. Chips that no longer fit are skipped, so a later,
// shorter tag may still show.
#include <QPointer>
#include <QVariantMap>

#include "TableViewCell.h"

class QLabel;
namespace ui {
class ImageView;
}

class FindResultTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  // Marks the chips that the next setData() removes.
  static constexpr int kChipTag = 10086;

  FindResultTableViewCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent = nullptr);
  static FindResultTableViewCell *initWithStyle(CellStyle style, const QString &reuseIdentifier);

  QVariantMap data() const { return data_; }
  void setData(const QVariantMap &circle);

  ui::ImageView *icon() const { return icon_; }
  QLabel *name() const { return name_; }
  QLabel *number() const { return number_; }
  // Null until the first setData().
  QWidget *subtitles() const { return subtitles_; }
  // The chips shown, left to right.
  QList<QLabel *> chips() const;

  QLabel *getALabel();
  void layoutSubviews() override;

 private:
  // The circle's tags as chips on one line, as many as fit the strip.
  void placeChips();

  QVariantMap data_;
  ui::ImageView *icon_;
  QLabel *name_;
  QLabel *number_;
  QPointer<QWidget> subtitles_;
  QStringList tags_;
};
