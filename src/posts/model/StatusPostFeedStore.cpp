#include "StatusPostFeedStore.h"

#include "JsonText.h"
#include "Value.h"

// ---- Records ----

StatusPostRecords::Row StatusPostRecords::rowOf(const QVariant &record) {
  Row row;
  row.json = JsonText::toJson(record);
  row.json.squeeze();
  row.id = Value::text(record.toMap().value(QStringLiteral("ID")));
  row.id.squeeze();
  return row;
}

QVariant StatusPostRecords::at(qsizetype row) const { return JsonText::parseText(rows_.at(size_t(row)).json); }

QVariant StatusPostRecords::value(qsizetype row) const {
  if (row < 0 || row >= size()) return {};
  return at(row);
}

void StatusPostRecords::set(qsizetype row, const QVariant &record) {
  if (row < 0 || row >= size()) return;
  rows_[size_t(row)] = rowOf(record);
}

void StatusPostRecords::append(const QVariantList &records) {
  rows_.reserve(rows_.size() + size_t(records.size()));
  for (const QVariant &r : records) rows_.push_back(rowOf(r));
}

StatusPostRecords &StatusPostRecords::operator=(const QVariantList &records) {
  rows_.clear();
  append(records);
  return *this;
}

void StatusPostRecords::removeAt(qsizetype row) {
  if (row >= 0 && row < size()) rows_.erase(rows_.begin() + row);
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
  WFMessageBodyPtr &body = bodies_[size_t(row)];
  if (!body && records_ && maker_) body = maker_(records_->value(row).toMap());
  return body;
}

void StatusPostBodies::append(const QList<WFMessageBodyPtr> &models) {
  bodies_.resize(bodies_.size() + size_t(models.size()));
}

StatusPostBodies &StatusPostBodies::operator=(const QList<WFMessageBodyPtr> &models) {
  bodies_.clear();
  append(models);
  return *this;
}

void StatusPostBodies::removeAt(qsizetype row) {
  if (row >= 0 && row < size()) bodies_.erase(bodies_.begin() + row);
}

void StatusPostBodies::releaseIfUnchanged(qsizetype row) {
  if (row < 0 || row >= size() || !maker_ || !records_) return;
  WFMessageBodyPtr &body = bodies_[size_t(row)];
  if (!body) return;
  const WFMessageBodyPtr fresh = maker_(records_->value(row).toMap());
  if (fresh && *fresh == *body) body.reset();
}

qsizetype StatusPostBodies::heldModels() const {
  qsizetype n = 0;
  for (const WFMessageBodyPtr &b : bodies_) n += b ? 1 : 0;
  return n;
}

// ---- Layouts ----

void StatusPostLayouts::keepFigures(Row &row, const YMTextData &data) const {
  row.height = height_(data);
  row.fold = data.foldOrNot;
}

double StatusPostLayouts::height(qsizetype row) const {
  if (row < 0 || row >= size()) return 0;
  const Row &r = rows_[size_t(row)];
  return r.layout ? height_(*r.layout) : r.height;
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
  recent_.removeAll(row);
  for (qsizetype &r : recent_)
    if (r > row) --r;
}

void StatusPostLayouts::measureAgain() {
  while (!recent_.isEmpty()) letGo(recent_.takeFirst());
  for (qsizetype row = 0; row < size(); ++row) keepFigures(rows_[size_t(row)], layout(row));
}

void StatusPostLayouts::letGo(qsizetype row) const {
  Row &r = rows_[size_t(row)];
  if (!r.layout) return;
  keepFigures(r, *r.layout);
  r.layout.reset();
  if (bodies_) bodies_->releaseIfUnchanged(row);
}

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
  // As the page measured it when it arrived, with the fold the row has now.
  auto data = std::make_unique<YMTextData>();
  data->setMessageBody(bodies_ ? bodies_->at(row) : WFMessageBodyPtr());
  data->rowWidth = rowWidth_;
  const double w = data->layoutWidth();
  data->shuoshuoHeight = data->calculateShuoshuoHeightWithWidth(w, false);
  data->unFoldShuoHeight = data->calculateShuoshuoHeightWithWidth(w, true);
  data->replyHeight = data->calculateReplyHeightWithWidth(w);
  data->favourHeight = data->calculateFavourHeightWithWidth(w);
  data->foldOrNot = r.fold;
  r.layout = std::move(data);
  recent_.append(row);
  while (recent_.size() > kKeptLayouts) letGo(recent_.takeFirst());
  return *r.layout;
}
