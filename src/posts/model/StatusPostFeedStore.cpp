/*
 * Keeps the feed's posts in three parallel lists and rebuilds the costly forms only when a row is
 * asked for. A layout request pulls the item model from StatusPostBodies, which makes it from the
 * map that StatusPostRecords parses out of the stored JSON. Letting a layout go runs the other
 * way: its figures are saved first, then the model is dropped if nothing changed it. Rows are
 * matched by index alone, so an insertion or removal must be made in all three lists. The caches
 * change inside const methods without a lock.
 */
#include "StatusPostFeedStore.h"

#include <algorithm>

#include "JsonText.h"
#include "Screen.h"
#include "Value.h"

// ---- Records ----

StatusPostRecords::Row StatusPostRecords::rowOf(const QVariant &record) {
  // The id is taken out here, while the record is still a map, so that looking up a row by id
  // never has to parse JSON. Squeezing drops spare capacity that would otherwise stay for as long
  // as the row does.
  Row row;
  row.json = JsonText::toJson(record);
  row.json.squeeze();
  row.id = Value::text(record.toMap().value(QStringLiteral("ID")));
  row.id.squeeze();
  return row;
}

QVariant StatusPostRecords::at(qsizetype row) const {
  for (auto it = maps_.begin(); it != maps_.end(); ++it) {
    if (it->first != row) continue;
    // Moves the entry found to the end, keeping the order of the others: with rows 3, 5, 9 kept,
    // reading 3 leaves 5, 9, 3. The front is therefore the entry unused for longest, the one
    // erased below when 40 are kept.
    if (it + 1 != maps_.end()) std::rotate(it, it + 1, maps_.end());
    return maps_.back().second;
  }
  ++textReads_;
  QVariant record = JsonText::parseText(rows_.at(size_t(row)).json);
  if (maps_.size() >= size_t(kKeptMaps)) maps_.erase(maps_.begin());
  maps_.emplace_back(row, record);
  return record;
}

QVariant StatusPostRecords::value(qsizetype row) const {
  if (row < 0 || row >= size()) return {};
  return at(row);
}

void StatusPostRecords::set(qsizetype row, const QVariant &record) {
  if (row < 0 || row >= size()) return;
  rows_[size_t(row)] = rowOf(record);
  // The kept map still shows the old record; dropping it makes the next read parse the new text.
  std::erase_if(maps_, [row](const auto &m) { return m.first == row; });
}

void StatusPostRecords::append(const QVariantList &records) {
  rows_.reserve(rows_.size() + size_t(records.size()));
  for (const QVariant &r : records) rows_.push_back(rowOf(r));
}

StatusPostRecords &StatusPostRecords::operator=(const QVariantList &records) {
  clear();
  append(records);
  return *this;
}

void StatusPostRecords::removeAt(qsizetype row) {
  if (row < 0 || row >= size()) return;
  rows_.erase(rows_.begin() + row);
  // Kept maps are keyed by row number, so those behind the removed row move down with it. Without
  // the shift, row 6 would be answered with the map of the row before it.
  std::erase_if(maps_, [row](const auto &m) { return m.first == row; });
  for (auto &m : maps_)
    if (m.first > row) --m.first;
}

QString StatusPostRecords::idAt(qsizetype row) const {
  return row >= 0 && row < size() ? rows_.at(size_t(row)).id : QString();
}

qsizetype StatusPostRecords::rowOfId(const QString &id) const {
  if (id.isEmpty()) return -1;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].id == id) return qsizetype(i);
  return -1;
}

QVariantList StatusPostRecords::toList() const {
  QVariantList out;
  out.reserve(size());
  // Goes through the same cache as single reads, so a list of 100 records ends with only rows 60
  // to 99 kept as maps.
  for (size_t i = 0; i < rows_.size(); ++i) out << at(qsizetype(i));
  return out;
}

qsizetype StatusPostRecords::heldBytes() const {
  qsizetype n = qsizetype(rows_.capacity() * sizeof(Row));
  for (const Row &r : rows_) n += r.json.capacity() + 16 + r.id.capacity() * 2 + 16;
  return n;
}

// ---- Item models ----

WFMessageBodyPtr StatusPostBodies::at(qsizetype row) const {
  if (row < 0 || row >= size()) return {};
  Slot &slot = slots_[size_t(row)];
  if (!slot.body && records_ && maker_) {
    // The model is made once and then shared, so a change made through the returned pointer stays
    // in the slot. The separate copy in made is what releaseIfUnchanged() compares against.
    slot.body = maker_(records_->value(row).toMap());
    // Its strings and lists are shared with the model until the page changes it.
    if (slot.body) slot.made = std::make_shared<const WFMessageBody>(*slot.body);
  }
  return slot.body;
}

void StatusPostBodies::append(const QList<WFMessageBodyPtr> &models) {
  // Only the number of models counts here; the new slots stay empty until at() fills them.
  slots_.resize(slots_.size() + size_t(models.size()));
}

StatusPostBodies &StatusPostBodies::operator=(const QList<WFMessageBodyPtr> &models) {
  slots_.clear();
  append(models);
  return *this;
}

void StatusPostBodies::removeAt(qsizetype row) {
  if (row >= 0 && row < size()) slots_.erase(slots_.begin() + row);
}

void StatusPostBodies::releaseIfUnchanged(qsizetype row) {
  if (row < 0 || row >= size()) return;
  Slot &slot = slots_[size_t(row)];
  // Compares contents, not pointers. A caller still holding the pointer keeps that model alive,
  // while the next at() makes a different one.
  if (!slot.body || !slot.made || !(*slot.made == *slot.body)) return;
  slot.body.reset();
  slot.made.reset();
}

qsizetype StatusPostBodies::heldModels() const {
  qsizetype n = 0;
  for (const Slot &s : slots_) n += s.body ? 1 : 0;
  return n;
}

// ---- Layouts ----

void StatusPostLayouts::keepFigures(Row &row, const YMTextData &data) const {
  row.height = height_(data);
  row.width = data.rowWidth;
  // Every layout kept was made at the store's growth (a new one lets them go).
  row.growth = rowGrowth_;
  row.fold = data.foldOrNot;
}

double StatusPostLayouts::height(qsizetype row) const {
  if (row < 0 || row >= size()) return 0;
  Row &r = rows_[size_t(row)];
  // A live layout is asked afresh, since its fold can have been changed through operator[] after
  // the row's figures were saved.
  if (r.layout) return height_(*r.layout);
  if (r.width != rowWidth_ || r.growth != rowGrowth_) {
    // Has to be asked before laidOut(), which makes the model itself; afterwards a model made just
    // for this measure could not be told from one already in use.
    const bool held = bodies_ && bodies_->isHeld(row);
    keepFigures(r, *laidOut(row, r.fold));
    // Made from its record for this measure alone.
    if (!held && bodies_) bodies_->releaseIfUnchanged(row);
  }
  return r.height;
}

bool StatusPostLayouts::isMeasured(qsizetype row) const {
  if (row < 0 || row >= size()) return false;
  const Row &r = rows_[size_t(row)];
  // The growth needs no test for a live layout, because setRowWidth() lets all layouts go before
  // it changes the growth.
  return r.layout ? r.layout->rowWidth == rowWidth_ : r.width == rowWidth_ && r.growth == rowGrowth_;
}

bool StatusPostLayouts::setRowWidth(double width) {
  const double growth = ui::Screen::pointsFor(width > 0 ? width : ui::Screen::width());
  if (width == rowWidth_ && growth == rowGrowth_) return false;
  // The layouts let go keep the figures of the size they were made at.
  while (!recent_.isEmpty()) letGo(recent_.takeFirst());
  // Must follow the loop above: keepFigures() stamps a row with rowGrowth_, so with the new growth
  // set first, old heights would pass as measured when only the growth changed.
  rowWidth_ = width;
  rowGrowth_ = growth;
  return true;
}

void StatusPostLayouts::append(const YMTextData &data) {
  Row row;
  keepFigures(row, data);
  rows_.push_back(std::move(row));
}

void StatusPostLayouts::clear() {
  rows_.clear();
  recent_.clear();
}

void StatusPostLayouts::removeAt(qsizetype row) {
  if (row < 0 || row >= size()) return;
  rows_.erase(rows_.begin() + row);
  // The row leaves the recent list before the later numbers move down, or the row that takes its
  // place would be removed as well.
  recent_.removeAll(row);
  for (qsizetype &r : recent_)
    if (r > row) --r;
}

void StatusPostLayouts::letGo(qsizetype row) const {
  Row &r = rows_[size_t(row)];
  if (!r.layout) return;
  // Saves height and fold before the layout is destroyed; the fold is what lets layout() restore
  // the row as the user left it. Callers have already taken the row out of recent_.
  keepFigures(r, *r.layout);
  r.layout.reset();
  if (bodies_) bodies_->releaseIfUnchanged(row);
}

// The reference holds until the row's layout is let go, which happens after 32 other rows have
// been asked for, on a new width or growth, or when the row is removed. The row must exist:
// rows_.at() throws otherwise.
YMTextData &StatusPostLayouts::layout(qsizetype row) const {
  Row &r = rows_.at(size_t(row));
  const qsizetype at = recent_.lastIndexOf(row);
  if (r.layout) {
    if (at != recent_.size() - 1) {
      recent_.removeAt(at);
      recent_.append(row);
    }
    return *r.layout;
  }
  r.layout = laidOut(row, r.fold);
  // Appended before the trimming, so the row just laid out is last and cannot be the one let go.
  recent_.append(row);
  while (recent_.size() > kKeptLayouts) letGo(recent_.takeFirst());
  return *r.layout;
}

// As the page measured it when it arrived, with the fold the row has now.
std::unique_ptr<YMTextData> StatusPostLayouts::laidOut(qsizetype row, bool fold) const {
  ++layoutsMade_;
  auto data = std::make_unique<YMTextData>();
  data->setMessageBody(bodies_ ? bodies_->at(row) : WFMessageBodyPtr());
  data->rowWidth = rowWidth_;
  data->rowGrowth = rowGrowth_;
  const double w = data->layoutWidth();
  data->shuoshuoHeight = data->calculateShuoshuoHeightWithWidth(w, false);
  data->unFoldShuoHeight = data->calculateShuoshuoHeightWithWidth(w, true);
  data->replyHeight = data->calculateReplyHeightWithWidth(w);
  data->favourHeight = data->calculateFavourHeightWithWidth(w);
  data->foldOrNot = fold;
  return data;
}
