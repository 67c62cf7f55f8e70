#include "StandinStore.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "PrivateFiles.h"

namespace {

// A journal line is a list of changes, each {"p": path} with "v" the new value
// at that path, or "at", "del", "ins" a splice of the list there, or neither
// to remove that key. Paths hold keys (texts) and list indices (numbers).
void storeDiff(const QJsonValue &was, const QJsonValue &now, QJsonArray &path, QJsonArray &out);

void storeSet(const QJsonArray &path, const QJsonValue &value, QJsonArray &out) {
  out.append(QJsonObject{{"p", path}, {"v", value}});
}

void storeDiffObjects(const QJsonObject &was, const QJsonObject &now, QJsonArray &path, QJsonArray &out) {
  for (auto it = now.begin(); it != now.end(); ++it) {
    path.append(it.key());
    const auto old = was.constFind(it.key());
    if (old == was.constEnd()) storeSet(path, it.value(), out);
    else storeDiff(old.value(), it.value(), path, out);
    path.removeLast();
  }
  for (auto it = was.begin(); it != was.end(); ++it)
    if (!now.contains(it.key())) {
      path.append(it.key());
      out.append(QJsonObject{{"p", path}});
      path.removeLast();
    }
}

void storeDiffArrays(const QJsonArray &was, const QJsonArray &now, QJsonArray &path, QJsonArray &out) {
  const qsizetype nw = was.size(), nn = now.size();
  // Unchanged elements share their data, so these comparisons are cheap.
  qsizetype head = 0;
  while (head < nw && head < nn && was.at(head) == now.at(head)) ++head;
  qsizetype tail = 0;
  while (tail < nw - head && tail < nn - head && was.at(nw - 1 - tail) == now.at(nn - 1 - tail)) ++tail;
  const qsizetype del = nw - head - tail, ins = nn - head - tail;
  if (del == 0 && ins == 0) return;
  if (del == ins) {
    for (qsizetype i = head; i < head + del; ++i) {
      path.append(double(i));
      storeDiff(was.at(i), now.at(i), path, out);
      path.removeLast();
    }
    return;
  }
  QJsonArray inserted;
  for (qsizetype i = head; i < head + ins; ++i) inserted.append(now.at(i));
  out.append(QJsonObject{{"p", path}, {"at", double(head)}, {"del", double(del)}, {"ins", inserted}});
}

void storeDiff(const QJsonValue &was, const QJsonValue &now, QJsonArray &path, QJsonArray &out) {
  if (was == now) return;
  if (was.isObject() && now.isObject()) return storeDiffObjects(was.toObject(), now.toObject(), path, out);
  if (was.isArray() && now.isArray()) return storeDiffArrays(was.toArray(), now.toArray(), path, out);
  storeSet(path, now, out);
}

// Applies one change below node; false when the path does not fit the document.
bool storeApply(QJsonValue &node, const QJsonArray &path, qsizetype i, const QJsonObject &change) {
  if (i == path.size()) {
    if (change.contains(QStringLiteral("v"))) {
      node = change.value(QStringLiteral("v"));
      return true;
    }
    if (!node.isArray() || !change.contains(QStringLiteral("at"))) return false;
    QJsonArray list = node.toArray();
    const qsizetype at = qsizetype(change.value(QStringLiteral("at")).toDouble(-1));
    const qsizetype del = qsizetype(change.value(QStringLiteral("del")).toDouble(-1));
    if (at < 0 || del < 0 || at + del > list.size()) return false;
    for (qsizetype k = 0; k < del; ++k) list.removeAt(at);
    const QJsonArray ins = change.value(QStringLiteral("ins")).toArray();
    for (qsizetype k = 0; k < ins.size(); ++k) list.insert(at + k, ins.at(k));
    node = list;
    return true;
  }
  const QJsonValue step = path.at(i);
  const bool last = i + 1 == path.size();
  const bool removal = last && !change.contains(QStringLiteral("v")) && !change.contains(QStringLiteral("at"));
  if (step.isString() && node.isObject()) {
    QJsonObject object = node.toObject();
    if (removal) {
      object.remove(step.toString());
    } else {
      QJsonValue child = object.value(step.toString());
      if (!storeApply(child, path, i + 1, change)) return false;
      object.insert(step.toString(), child);
    }
    node = object;
    return true;
  }
  if (step.isDouble() && node.isArray() && !removal) {
    QJsonArray list = node.toArray();
    const qsizetype index = qsizetype(step.toDouble());
    if (index < 0 || index >= list.size()) return false;
    QJsonValue child = list.at(index);
    if (!storeApply(child, path, i + 1, change)) return false;
    list.replace(index, child);
    node = list;
    return true;
  }
  return false;
}

QByteArray storeHash(const QByteArray &bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

}  // namespace

StandinStore::StandinStore(const QString &dataDir) : dir_(dataDir) {
  // Members, card numbers and card photos: for the user who runs the host only.
  PrivateFiles::makePrivateDir(dir_);
  // Temporaries of writes a kill interrupted may hold older state.
  static const QRegularExpression stale(QStringLiteral("^[a-z][a-z_-]*\\.json\\.(tmp-)?[A-Za-z0-9]{6}$"));
  const QDir dir(dir_);
  for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
    if (stale.match(name).hasMatch()) QFile::remove(dir.filePath(name));
}

QString StandinStore::pathOf(const QString &name) const {
  // Names are ours, never taken from a request, but keep them to plain words anyway.
  static const QRegularExpression plain(QStringLiteral("^[a-z][a-z_-]*$"));
  Q_ASSERT(plain.match(name).hasMatch());
  return QDir(dir_).filePath(name + QStringLiteral(".json"));
}

QString StandinStore::journalOf(const QString &name) const {
  return QDir(dir_).filePath(name + QStringLiteral(".journal"));
}

QJsonObject StandinStore::loadLocked(const QString &name) const {
  auto it = cache_.constFind(name);
  if (it != cache_.constEnd()) return *it;
  QJsonObject doc;
  Files files;
  QByteArray bytes;
  QFile f(pathOf(name));
  QFile journal(journalOf(name));
  const auto setAside = [](QFile &file) {
    const QString aside = file.fileName() + QStringLiteral(".corrupt-") +
                          QString::number(QDateTime::currentMSecsSinceEpoch());
    QFile::rename(file.fileName(), aside);
    std::fprintf(stderr, "状态文件无法读取，已移至 %s\n", qPrintable(aside));
  };
  if (f.open(QIODevice::ReadOnly)) {
    bytes = f.readAll();
    f.close();
    QJsonParseError err;
    const QJsonDocument parsed = QJsonDocument::fromJson(bytes, &err);
    if (err.error == QJsonParseError::NoError && parsed.isObject()) {
      doc = parsed.object();
    } else {
      // Keep the unreadable file (and the changes written after it) for a
      // person to look at; start afresh.
      setAside(f);
      if (journal.exists()) setAside(journal);
      bytes.clear();
    }
  }
  files.baseSize = bytes.size();
  files.baseHash = storeHash(bytes);
  if (journal.exists() && journal.open(QIODevice::ReadWrite)) {
    const QByteArray header = journal.readLine();
    const QJsonObject head = QJsonDocument::fromJson(header).object();
    if (head.value(QStringLiteral("base")).toString().toLatin1() != files.baseHash) {
      // A fold a kill interrupted: the file already holds these changes.
      journal.close();
      journal.remove();
    } else {
      qint64 good = header.size();
      QJsonValue root(doc);
      bool unreadable = false;
      while (!journal.atEnd()) {
        const QByteArray line = journal.readLine();
        QJsonParseError err;
        const QJsonDocument changes = QJsonDocument::fromJson(line, &err);
        // A line a kill cut short was never answered: it ends the journal.
        if (!line.endsWith('\n') || err.error != QJsonParseError::NoError || !changes.isArray()) break;
        QJsonValue next = root;
        bool fits = true;
        for (const QJsonValue &c : changes.array())
          fits = fits && storeApply(next, c.toObject().value(QStringLiteral("p")).toArray(), 0, c.toObject());
        if (!fits) {
          unreadable = true;
          break;
        }
        root = next;
        good += line.size();
      }
      if (unreadable) {
        // Keep the whole journal for a person to look at; the state is what
        // the lines before the damage made.
        const QString aside = journal.fileName() + QStringLiteral(".corrupt-") +
                              QString::number(QDateTime::currentMSecsSinceEpoch());
        QFile::copy(journal.fileName(), aside);
        std::fprintf(stderr, "状态文件无法读取，已复制到 %s\n", qPrintable(aside));
      }
      doc = root.toObject();
      if (good < journal.size()) journal.resize(good);
      files.journalSize = good;
      journal.close();
    }
  }
  files_.insert(name, files);
  cache_.insert(name, doc);
  return doc;
}

QJsonObject StandinStore::document(const QString &name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return loadLocked(name);
}

qint64 StandinStore::bytesWritten() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

bool StandinStore::writeWholeLocked(const QString &name, const QJsonObject &doc) {
  const QByteArray bytes = QJsonDocument(doc).toJson(QJsonDocument::Indented);
  if (!PrivateFiles::writeAtomically(pathOf(name), bytes)) return false;
  written_ += bytes.size();
  // The file now holds every change; an older journal no longer fits it.
  QFile::remove(journalOf(name));
  files_.insert(name, Files{storeHash(bytes), bytes.size(), 0});
  return true;
}

bool StandinStore::appendLocked(const QString &name, const QByteArray &line) {
  Files &files = files_[name];
  QByteArray bytes = line;
  if (files.journalSize == 0)
    bytes.prepend(QJsonDocument(QJsonObject{{"base", QString::fromLatin1(files.baseHash)}}).toJson(QJsonDocument::Compact) +
                  '\n');
  const QByteArray path = QFile::encodeName(journalOf(name));
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (files.journalSize == 0 && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return false;
  }
  qint64 done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n <= 0) break;
    done += n;
  }
  const bool ok = done == bytes.size() && ::fdatasync(fd) == 0;
  ::close(fd);
  if (!ok) {
    // Cut the half-written line, so the changes after it still read.
    ::truncate(path.constData(), files.journalSize == 0 ? 0 : files.journalSize);
    return false;
  }
  files.journalSize += bytes.size();
  written_ += bytes.size();
  return true;
}

bool StandinStore::update(const QString &name, const std::function<bool(QJsonObject &)> &change) {
  std::lock_guard<std::mutex> lock(mutex_);
  const QJsonObject before = loadLocked(name);
  QJsonObject doc = before;
  if (!change(doc)) return false;
  const Files files = files_.value(name);
  bool stored = false;
  if (files.baseSize + files.journalSize < kJournalFrom || files.journalSize > files.baseSize) {
    stored = writeWholeLocked(name, doc);
  } else {
    QJsonArray changes, path;
    storeDiff(before, doc, path, changes);
    stored = changes.isEmpty() || appendLocked(name, QJsonDocument(changes).toJson(QJsonDocument::Compact) + '\n');
  }
  if (!stored) {
    std::fprintf(stderr, "状态文件写入失败: %s\n", qPrintable(name));
    return false;
  }
  cache_.insert(name, doc);
  return true;
}
