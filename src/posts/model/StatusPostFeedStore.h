#pragma once
// What the moments feed holds per loaded post, kept small so that a long feed
// costs what its texts cost: the host's record as its compact JSON text with
// its id, the item model only while a row near the screen (or a changed one)
// needs it, and the row's heights and fold state; full layouts live only for
// the rows last shown. The three lists keep the list calls the screen makes
// on its records, item models and layouts, row for row.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

#include "WFMessageBody.h"
#include "YMTextData.h"

// The records, each as its compact JSON text; a record is read back as a map,
// and the maps of the last rows read are kept, so that a row near the screen
// (its model, its cell, its actions) reads its text once.
class StatusPostRecords {
 public:
  class Ref {
   public:
    Ref(StatusPostRecords *list, qsizetype row) : list_(list), row_(row) {}
    Ref &operator=(const QVariant &record) {
      list_->set(row_, record);
      return *this;
    }
    QVariantMap toMap() const { return list_->at(row_).toMap(); }

   private:
    StatusPostRecords *list_;
    qsizetype row_;
  };

  qsizetype size() const { return qsizetype(rows_.size()); }
  bool isEmpty() const { return rows_.empty(); }
  // The record of a row as a map (in a QVariant, as a list of records gives it).
  QVariant at(qsizetype row) const;
  // As at(), an empty value out of range.
  QVariant value(qsizetype row) const;
  Ref operator[](qsizetype row) { return Ref(this, row); }
  void set(qsizetype row, const QVariant &record);
  void append(const QVariantList &records);
  StatusPostRecords &operator=(const QVariantList &records);
  void clear() {
    rows_.clear();
    maps_.clear();
  }
  void removeAt(qsizetype row);
  // The "ID" of a row as text, without reading its record.
  QString idAt(qsizetype row) const;
  // The first row of that "ID" (compared as text); -1 when none.
  qsizetype rowOfId(const QString &id) const;
  QVariantList toList() const;
  static constexpr int kKeptMaps = 40;
  qsizetype keptMaps() const { return qsizetype(maps_.size()); }
  // How often a record was read from its text (for the tests).
  qint64 textReads() const { return textReads_; }
  // Bytes the held records take (texts and fixed parts), for the benchmark.
  qsizetype heldBytes() const;

 private:
  struct Row {
    QByteArray json;
    QString id;
  };
  static Row rowOf(const QVariant &record);
  std::vector<Row> rows_;
  // The last rows read, the latest last.
  mutable std::vector<std::pair<qsizetype, QVariant>> maps_;
  mutable qint64 textReads_ = 0;
};

// The item models, made from the records when asked for and let go again
// (by the layouts) while they are as the record makes them.
class StatusPostBodies {
 public:
  using Maker = std::function<WFMessageBodyPtr(const QVariantMap &record)>;
  StatusPostBodies(const StatusPostRecords *records, Maker maker) : records_(records), maker_(std::move(maker)) {}

  qsizetype size() const { return qsizetype(slots_.size()); }
  bool isEmpty() const { return slots_.empty(); }
  WFMessageBodyPtr at(qsizetype row) const;
  WFMessageBodyPtr first() const { return at(0); }
  // Rows for these models; the models are not kept: they are what the
  // records make, and are made again when needed.
  void append(const QList<WFMessageBodyPtr> &models);
  StatusPostBodies &operator=(const QList<WFMessageBodyPtr> &models);
  void clear() { slots_.clear(); }
  void removeAt(qsizetype row);
  // Lets the model of a row go unless it differs from what its record made
  // (a comment added, a like shown): a changed model is kept. Compared with
  // the copy kept when it was made, not with a model made again.
  void releaseIfUnchanged(qsizetype row);
  bool isHeld(qsizetype row) const { return row >= 0 && row < size() && slots_[size_t(row)].body; }
  qsizetype heldModels() const;

 private:
  struct Slot {
    WFMessageBodyPtr body;
    std::shared_ptr<const WFMessageBody> made;  // as the record made it
  };
  const StatusPostRecords *records_;
  Maker maker_;
  mutable std::vector<Slot> slots_;
};

// Per row the heights and fold state; full layouts for the last rows asked for.
// A new row width or growth leaves every row's figures for the old one until
// its height is asked (by the list: the rows in sight at once, the rest when
// idle).
class StatusPostLayouts {
 public:
  static constexpr int kKeptLayouts = 32;
  using Height = std::function<double(const YMTextData &)>;
  StatusPostLayouts(StatusPostBodies *bodies, Height height) : bodies_(bodies), height_(std::move(height)) {}

  qsizetype size() const { return qsizetype(rows_.size()); }
  bool isEmpty() const { return rows_.empty(); }
  // The layout of a row, laid out again from its model when it was let go.
  const YMTextData &at(qsizetype row) const { return layout(row); }
  YMTextData &operator[](qsizetype row) { return layout(row); }
  // The row's height from its kept figures; a row measured for another width
  // is measured again first (its model made for that and let go again).
  double height(qsizetype row) const;
  // Whether the row's figures are for the row width and growth now.
  bool isMeasured(qsizetype row) const;
  void append(const YMTextData &data);
  void clear();
  void removeAt(qsizetype row);
  // The width the rows are laid out for (the list's); 0: the screen's. Its
  // growth is the one the window gives it now (Screen::pointsFor). The full
  // layouts made for another width or growth are let go; true when they were.
  bool setRowWidth(double width);
  double rowWidth() const { return rowWidth_; }
  qsizetype keptLayouts() const { return qsizetype(recent_.size()); }
  // How often a row was laid out from its model (for the tests).
  qint64 layoutsMade() const { return layoutsMade_; }

 private:
  struct Row {
    double height = 0;  // as the layout gave it, its fold included
    double width = 0;   // the row width it was measured for
    double growth = 0;  // and the growth
    bool fold = true;
    std::unique_ptr<YMTextData> layout;
  };
  void keepFigures(Row &row, const YMTextData &data) const;
  std::unique_ptr<YMTextData> laidOut(qsizetype row, bool fold) const;
  YMTextData &layout(qsizetype row) const;
  void letGo(qsizetype row) const;

  StatusPostBodies *bodies_;
  Height height_;
  mutable std::vector<Row> rows_;
  mutable QList<qsizetype> recent_;  // rows with a layout, the latest last
  double rowWidth_ = 0;
  double rowGrowth_ = 1;
  mutable qint64 layoutsMade_ = 0;
};
