#include "StandinStore.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

#include "PrivateFiles.h"
#include "WholeText.h"

namespace {

// A journal line is a list of changes, each {"p": path} with "v" the new value
// at that path, or "at", "del", "ins" a splice of the list there (with "ids",
// the keys of the removed elements, and "after", the key of the element the
// inserted ones follow), or neither to remove that key. Paths
// hold keys (texts) and list steps ({"i": index, "id": the element's key});
// older journals have bare indices there, and splices without "ids".
// The path being diffed, step by step. Each change gets an array of its own:
// appending to and cutting one shared array would copy it, with every key it
// ever held, at each change, so a diff of many keys would cost their square.
using StoreSteps = QList<QJsonValue>;
void storeDiff(const QJsonValue &was, const QJsonValue &now, StoreSteps &path, QJsonArray &out);

QJsonArray storePathOf(const StoreSteps &path) {
  QJsonArray out;
  for (const QJsonValue &step : path) out.append(step);
  return out;
}

// What names a list element apart from its place: the "ID" of a record, the
// member id of a record that names one member and has no "ID" (a circle's
// members, a post's likers), a plain value itself (a member id in a list of
// likes), and anything else by a digest of its content, so that elements alike
// stand for each other. Changes carry it, so that after a damaged line the
// lines that follow still reach the element they meant, or do not apply.
const char *const kStoreMemberKeys[] = {"cruid", "CRUID"};

QJsonValue storeKeyOf(const QJsonValue &element) {
  if (element.isObject()) {
    const QJsonObject record = element.toObject();
    const QJsonValue id = record.value(QStringLiteral("ID"));
    if (id.isString() || id.isDouble()) return id;
    for (const char *name : kStoreMemberKeys) {
      const QJsonValue member = record.value(QLatin1String(name));
      if (member.isString() || member.isDouble()) return QJsonObject{{QLatin1String(name), member}};
    }
  } else if (element.isString() || element.isDouble() || element.isBool()) {
    return element;
  }
  const QByteArray text = QJsonDocument(QJsonArray{element}).toJson(QJsonDocument::Compact);
  const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(24);
  return QJsonObject{{QStringLiteral("h"), QString::fromLatin1(digest)}};
}

// A key that names one member: it holds only while one element has it.
bool storeNamesMember(const QJsonValue &key) {
  if (!key.isObject()) return false;
  for (const char *name : kStoreMemberKeys)
    if (key.toObject().contains(QLatin1String(name))) return true;
  return false;
}

// A path step to element i: its index and its key.
QJsonValue storeStep(const QJsonArray &list, qsizetype i) {
  return QJsonObject{{"i", double(i)}, {"id", storeKeyOf(list.at(i))}};
}

// The element a step names: at its index when the key there fits, else the
// element of that key wherever it is now; -1 when there is none, or when a
// member's key is held twice. A step of a bare index (older journals) is
// taken only while every line before it applied (byPlace): after a lost
// line a place no longer names the element it did.
qsizetype storeFind(const QJsonArray &list, const QJsonValue &step, bool byPlace) {
  if (step.isDouble()) {
    const qsizetype index = qsizetype(step.toDouble(-1));
    return byPlace && index >= 0 && index < list.size() ? index : -1;
  }
  const QJsonObject anchored = step.toObject();
  const QJsonValue key = anchored.value(QStringLiteral("id"));
  if (key.isUndefined()) return -1;
  const qsizetype index = qsizetype(anchored.value(QStringLiteral("i")).toDouble(-1));
  if (index >= 0 && index < list.size() && storeKeyOf(list.at(index)) == key) return index;
  qsizetype found = -1;
  for (qsizetype k = 0; k < list.size(); ++k) {
    if (storeKeyOf(list.at(k)) != key) continue;
    if (!storeNamesMember(key)) return k;
    if (found >= 0) return -1;
    found = k;
  }
  return found;
}

void storeSet(const StoreSteps &path, const QJsonValue &value, QJsonArray &out) {
  out.append(QJsonObject{{"p", storePathOf(path)}, {"v", value}});
}

void storeDiffObjects(const QJsonObject &was, const QJsonObject &now, StoreSteps &path, QJsonArray &out) {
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
      out.append(QJsonObject{{"p", storePathOf(path)}});
      path.removeLast();
    }
}

void storeDiffArrays(const QJsonArray &was, const QJsonArray &now, StoreSteps &path, QJsonArray &out) {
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
      path.append(storeStep(was, i));
      // Another record in this place is written whole: a change below it
      // would name it by a key it no longer has.
      if (storeKeyOf(was.at(i)) != storeKeyOf(now.at(i)) && was.at(i).isObject()) storeSet(path, now.at(i), out);
      else storeDiff(was.at(i), now.at(i), path, out);
      path.removeLast();
    }
    return;
  }
  QJsonArray inserted;
  for (qsizetype i = head; i < head + ins; ++i) inserted.append(now.at(i));
  QJsonObject splice{{"p", storePathOf(path)}, {"at", double(head)}, {"del", double(del)}, {"ins", inserted}};
  QJsonArray keys;
  for (qsizetype i = head; i < head + del; ++i) keys.append(storeKeyOf(was.at(i)));
  if (del > 0) splice.insert(QStringLiteral("ids"), keys);
  // What the new elements follow, so that they land behind it whatever went before.
  if (head > 0 && ins > 0) splice.insert(QStringLiteral("after"), storeKeyOf(was.at(head - 1)));
  out.append(splice);
}

void storeDiff(const QJsonValue &was, const QJsonValue &now, StoreSteps &path, QJsonArray &out) {
  if (was == now) return;
  if (was.isObject() && now.isObject()) return storeDiffObjects(was.toObject(), now.toObject(), path, out);
  if (was.isArray() && now.isArray()) return storeDiffArrays(was.toArray(), now.toArray(), path, out);
  storeSet(path, now, out);
}

// A path made concrete on the document as it stands: keys (texts) and list
// indices (numbers).
using StorePlace = QList<QJsonValue>;

// Runs fn on the value at place below node, changed where it stands: each
// container on the way is taken out of its parent while it changes, so it is
// held once and never copied. Replaying a journal thus costs the lines it
// reads, not the size of the document at each line.
bool storeAt(QJsonValue &node, const StorePlace &place, qsizetype i, const std::function<bool(QJsonValue &)> &fn) {
  if (i == place.size()) return fn(node);
  const QJsonValue &step = place.at(i);
  if (step.isString()) {
    QJsonObject object = node.toObject();
    node = QJsonValue();
    const QString key = step.toString();
    QJsonValue child = object.value(key);
    if (child.isObject() || child.isArray()) object.insert(key, QJsonValue());
    const bool done = storeAt(child, place, i + 1, fn);
    object.insert(key, child);  // an undefined child leaves the key out
    node = object;
    return done;
  }
  QJsonArray list = node.toArray();
  node = QJsonValue();
  const qsizetype index = qsizetype(step.toDouble());
  QJsonValue child = list.at(index);
  list.replace(index, QJsonValue());
  const bool done = storeAt(child, place, i + 1, fn);
  list.replace(index, child);
  node = list;
  return done;
}

// A document while its journal is read back. An object reached from the top
// by keys alone is taken apart into an ordered map of its members (once, when
// a line first reaches it), so a key set or removed costs the log of their
// number: a QJsonObject keeps its keys in one sorted list and moves all after
// the place at each insertion, which over many lines of a large object (the
// sessions, the letters, the supply posts' state) costs their square.
// Anything below a list stays a QJsonValue, changed where it stands.
struct StoreNode {
  QJsonValue value;                                    // while whole
  std::unique_ptr<std::map<QString, StoreNode>> keys;  // once taken apart
};

bool storeIsObject(const StoreNode &node) { return node.keys || node.value.isObject(); }

void storeTakeApart(StoreNode &node) {
  if (node.keys || !node.value.isObject()) return;
  auto keys = std::make_unique<std::map<QString, StoreNode>>();
  {
    const QJsonObject object = node.value.toObject();
    node.value = QJsonValue();
    for (auto it = object.begin(); it != object.end(); ++it) (*keys)[it.key()].value = it.value();
  }
  node.keys = std::move(keys);
}

// The node's value put together again; its keys come in order, so each
// lands at the end of the object.
QJsonValue storePutTogether(StoreNode &node) {
  if (!node.keys) return std::move(node.value);
  QJsonObject object;
  for (auto &[key, child] : *node.keys) {
    const QJsonValue value = storePutTogether(child);
    if (!value.isUndefined()) object.insert(key, value);
  }
  node.keys.reset();
  return object;
}

// The place a change's path names in the document as it stands, or false when
// the path does not fit it. A removal's last step must be a key. The objects
// on the way down from the top are taken apart.
bool storeResolve(StoreNode &root, const QJsonArray &path, bool removal, bool byPlace, StorePlace &place) {
  StoreNode *top = &root;
  qsizetype i = 0;
  for (; i < path.size() && path.at(i).isString() && storeIsObject(*top); ++i) {
    storeTakeApart(*top);
    place.append(path.at(i));
    if (i + 1 == path.size()) return true;
    const auto child = top->keys->find(path.at(i).toString());
    if (child == top->keys->end()) return false;  // nothing below an absent key
    top = &child->second;
  }
  if (top->keys) return i == path.size();  // a list step on an object
  QJsonValue node = top->value;
  for (; i < path.size(); ++i) {
    const QJsonValue step = path.at(i);
    const bool last = i + 1 == path.size();
    if (step.isString() && node.isObject()) {
      place.append(step);
      if (!last) node = node.toObject().value(step.toString());
      continue;
    }
    if ((step.isDouble() || step.isObject()) && node.isArray() && !(last && removal)) {
      const QJsonArray list = node.toArray();
      const qsizetype index = storeFind(list, step, byPlace);
      if (index < 0) return false;
      place.append(double(index));
      if (!last) node = list.at(index);
      continue;
    }
    return false;
  }
  return true;
}

// Runs fn on the value at place, changed where it stands: down the objects
// taken apart by their keys, then below a whole value with storeAt. fn gets
// the map holding the value and its key when the value's parent was taken
// apart, or the value itself.
using StoreKeyed = std::function<bool(std::map<QString, StoreNode> &parent, const QString &key)>;
using StoreWhole = std::function<bool(QJsonValue &value)>;
bool storeReach(StoreNode &root, const StorePlace &place, const StoreKeyed &keyed, const StoreWhole &whole) {
  StoreNode *top = &root;
  qsizetype k = 0;
  while (top->keys && k < place.size()) {
    const QString key = place.at(k).toString();
    if (k + 1 == place.size()) return keyed(*top->keys, key);
    top = &top->keys->at(key);
    ++k;
  }
  if (top->keys) return false;  // the top of the document itself, taken apart: never a change's place
  return storeAt(top->value, place, k, whole);
}
// A splice of the list, in place; its undo in undo. False (the list as it
// was) when it does not fit.
bool storeSplice(QJsonValue &node, const QJsonObject &change, bool byPlace, std::function<void(QJsonArray &)> &undo) {
  if (!node.isArray()) return false;
  QJsonArray list = node.toArray();
  node = QJsonValue();
  const auto keep = [&](bool done) {
    node = list;
    return done;
  };
  qsizetype at = qsizetype(change.value(QStringLiteral("at")).toDouble(-1));
  const qsizetype del = qsizetype(change.value(QStringLiteral("del")).toDouble(-1));
  if (at < 0 || del < 0) return keep(false);
  const QJsonArray keys = change.value(QStringLiteral("ids")).toArray();
  // An older line's removal without keys goes by place alone.
  if (keys.size() != del && !byPlace) return keep(false);
  bool inPlace = at + del <= list.size();
  for (qsizetype k = 0; inPlace && k < keys.size(); ++k) inPlace = storeKeyOf(list.at(at + k)) == keys.at(k);
  // The removed elements and where each was, in the order they went.
  QList<QPair<qsizetype, QJsonValue>> removed;
  const auto putBack = [](QJsonArray &l, const QList<QPair<qsizetype, QJsonValue>> &gone) {
    for (qsizetype k = gone.size() - 1; k >= 0; --k) l.insert(gone.at(k).first, gone.at(k).second);
  };
  if (inPlace) {
    for (qsizetype k = 0; k < del; ++k) removed.append({at, list.takeAt(at)});
  } else {
    // The list is not as the line saw it (a line before it was lost):
    // the removed elements are found by their keys, or the line does not apply.
    if (keys.size() != del) return keep(false);
    for (const QJsonValue &key : keys) {
      const qsizetype found = storeFind(list, QJsonObject{{"i", -1}, {"id", key}}, byPlace);
      if (found < 0) {
        putBack(list, removed);
        return keep(false);
      }
      removed.append({found, list.takeAt(found)});
    }
  }
  const QJsonValue after = change.value(QStringLiteral("after"));
  if (at > 0 && !after.isUndefined()) {
    const qsizetype found = storeFind(list, QJsonObject{{"i", double(at - 1)}, {"id", after}}, byPlace);
    if (found >= 0) at = found + 1;
  }
  at = std::min(at, list.size());
  const QJsonArray ins = change.value(QStringLiteral("ins")).toArray();
  for (qsizetype k = 0; k < ins.size(); ++k) list.insert(at + k, ins.at(k));
  const qsizetype inserted = ins.size();
  undo = [at, inserted, removed, putBack](QJsonArray &l) {
    for (qsizetype k = 0; k < inserted; ++k) l.removeAt(at);
    putBack(l, removed);
  };
  return keep(true);
}

// Applies one change to root where it stands; false, with root as it was,
// when the path does not fit the document. byPlace: every line before this
// one applied, so a bare index (of an older journal) still names what it
// named when it was written.
bool storeApply(StoreNode &root, const QJsonObject &change, bool byPlace, QList<std::function<void(StoreNode &)>> &undos) {
  const QJsonArray path = change.value(QStringLiteral("p")).toArray();
  const bool sets = change.contains(QStringLiteral("v")), splices = !sets && change.contains(QStringLiteral("at"));
  if (path.isEmpty()) {
    // The whole document replaced.
    if (!sets) return false;
    auto old = std::make_shared<StoreNode>(std::move(root));
    root = StoreNode{change.value(QStringLiteral("v")), nullptr};
    undos.append([old](StoreNode &r) { r = std::move(*old); });
    return true;
  }
  StorePlace place;
  if (!storeResolve(root, path, !sets && !splices, byPlace, place)) return false;
  if (splices) {
    std::function<void(QJsonArray &)> undoSplice;
    const auto splice = [&](QJsonValue &node) { return storeSplice(node, change, byPlace, undoSplice); };
    const bool done = storeReach(
        root, place,
        [&](std::map<QString, StoreNode> &parent, const QString &key) {
          const auto it = parent.find(key);
          return it != parent.end() && !it->second.keys && splice(it->second.value);
        },
        splice);
    if (!done) return false;
    undos.append([place, undoSplice](StoreNode &r) {
      const auto back = [&](QJsonValue &node) {
        QJsonArray list = node.toArray();
        node = QJsonValue();
        undoSplice(list);
        node = list;
        return true;
      };
      storeReach(r, place, [&](std::map<QString, StoreNode> &parent, const QString &key) { return back(parent.at(key).value); }, back);
    });
    return true;
  }
  // A value set, or a key removed (left undefined).
  const QJsonValue now = sets ? change.value(QStringLiteral("v")) : QJsonValue(QJsonValue::Undefined);
  auto oldNode = std::make_shared<std::optional<StoreNode>>();
  QJsonValue oldValue;
  storeReach(
      root, place,
      [&](std::map<QString, StoreNode> &parent, const QString &key) {
        const auto it = parent.find(key);
        if (it != parent.end()) {
          oldNode->emplace(std::move(it->second));
          parent.erase(it);
        }
        if (!now.isUndefined()) parent[key].value = now;
        return true;
      },
      [&](QJsonValue &node) {
        oldValue = node;
        node = now;
        return true;
      });
  undos.append([place, oldNode, oldValue](StoreNode &r) {
    storeReach(
        r, place,
        [&](std::map<QString, StoreNode> &parent, const QString &key) {
          parent.erase(key);
          if (oldNode->has_value()) parent.emplace(key, std::move(**oldNode));
          return true;
        },
        [&](QJsonValue &node) {
          node = oldValue;
          return true;
        });
  });
  return true;
}

// Applies one journal line's changes to root where it stands: all of them,
// or (false) none.
bool storeApplyLine(StoreNode &root, const QJsonArray &changes, bool byPlace) {
  QList<std::function<void(StoreNode &)>> undos;
  for (const QJsonValue &c : changes) {
    if (storeApply(root, c.toObject(), byPlace, undos)) continue;
    for (qsizetype k = undos.size() - 1; k >= 0; --k) undos.at(k)(root);
    return false;
  }
  return true;
}

// Whether the line would apply, leaving root as it was.
bool storeLineFits(StoreNode &root, const QJsonArray &changes, bool byPlace) {
  QList<std::function<void(StoreNode &)>> undos;
  bool fits = true;
  for (const QJsonValue &c : changes)
    if (!(fits = storeApply(root, c.toObject(), byPlace, undos))) break;
  for (qsizetype k = undos.size() - 1; k >= 0; --k) undos.at(k)(root);
  return fits;
}

QByteArray storeHash(const QByteArray &bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The journal's first line: the hash of the document file it applies to, and
// a check of that hash, so a damaged header is told from a journal of an
// earlier document (a fold cut short).
QByteArray storeHeader(const QByteArray &baseHash) {
  return QJsonDocument(QJsonObject{{"base", QString::fromLatin1(baseHash)},
                                   {"check", QString::fromLatin1(storeHash(baseHash).left(16))}})
             .toJson(QJsonDocument::Compact) +
         '\n';
}

enum class StoreHeader { Fits, Earlier, Damaged };

StoreHeader storeReadHeader(const QByteArray &line, const QByteArray &baseHash) {
  QJsonParseError err;
  const QJsonObject head = QJsonDocument::fromJson(line, &err).object();
  const QJsonValue base = head.value(QStringLiteral("base"));
  if (err.error != QJsonParseError::NoError || !base.isString()) return StoreHeader::Damaged;
  const QByteArray named = base.toString().toLatin1();
  // A journal written before the check was kept has none; its base alone decides.
  const QJsonValue check = head.value(QStringLiteral("check"));
  if (!check.isUndefined() && check.toString().toLatin1() != storeHash(named).left(16)) return StoreHeader::Damaged;
  return named == baseHash ? StoreHeader::Fits : StoreHeader::Earlier;
}

QString storeAsideName(const QString &path) {
  return path + QStringLiteral(".corrupt-") + QString::number(QDateTime::currentMSecsSinceEpoch());
}

}  // namespace

StandinStore::StandinStore(const QString &dataDir) : dir_(dataDir) {
  // Members, card numbers and card photos: for the user who runs the host only.
  PrivateFiles::makePrivateDir(dir_);
  // Temporaries of writes a kill interrupted may hold older state.
  static const QRegularExpression stale =
      wholeTextPattern(QStringLiteral("[a-z][a-z_-]*\\.json\\.(tmp-)?[A-Za-z0-9]{6}"));
  const QDir dir(dir_);
  for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
    if (stale.match(name).hasMatch()) QFile::remove(dir.filePath(name));
}

QString StandinStore::pathOf(const QString &name) const {
  // Names are ours, never taken from a request, but keep them to plain words anyway.
  static const QRegularExpression plain = wholeTextPattern(QStringLiteral("[a-z][a-z_-]*"));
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
    const QString aside = storeAsideName(file.fileName());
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
    // A header a kill cut short came with the first change, never answered.
    const StoreHeader kind = header.endsWith('\n') ? storeReadHeader(header, files.baseHash) : StoreHeader::Earlier;
    if (kind == StoreHeader::Earlier) {
      // A fold a kill interrupted: the file already holds these changes.
      journal.close();
      journal.remove();
    } else {
      bool damaged = kind == StoreHeader::Damaged;
      int unnamed = 0;  // older lines that name records by place only, after damage
      qint64 good = header.size();
      // The document is held by root alone, so each line changes it where it stands.
      StoreNode root{QJsonValue(doc), nullptr};
      doc = QJsonObject();
      while (!journal.atEnd()) {
        const QByteArray line = journal.readLine();
        // A last line a kill cut short was never answered: it ends the journal.
        if (!line.endsWith('\n')) break;
        QJsonParseError err;
        const QJsonDocument parsed = QJsonDocument::fromJson(line, &err);
        const bool reads = err.error == QJsonParseError::NoError && parsed.isArray();
        const QJsonArray changes = parsed.array();
        // Any other line that does not read or fit is damage: the lines
        // after it still count where they fit.
        if (!reads || !storeApplyLine(root, changes, !damaged)) {
          if (reads && damaged && storeLineFits(root, changes, true)) ++unnamed;
          damaged = true;
          continue;
        }
        if (!damaged) good += line.size();
      }
      doc = storePutTogether(root).toObject();
      journal.close();
      files.journalSize = good;
      if (damaged) {
        // The journal as found stays beside for a person to look at; the
        // state its intact lines made becomes the document.
        const QString aside = storeAsideName(journal.fileName());
        QFile::copy(journal.fileName(), aside);
        std::fprintf(stderr, "状态日志有损坏，已复制到 %s；其后完好的修改已保留\n", qPrintable(aside));
        if (unnamed > 0)
          std::fprintf(stderr, "损坏之后有 %d 行修改只按位置指明记录，无法确认所指，未应用\n", unnamed);
        const QByteArray folded = QJsonDocument(doc).toJson(QJsonDocument::Indented);
        if (PrivateFiles::writeAtomically(pathOf(name), folded)) {
          journal.remove();
          files = Files{storeHash(folded), folded.size(), 0};
        } else {
          files.journalSize = journal.size();
        }
      } else if (good < journal.size()) {
        journal.resize(good);
      }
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
  if (files.journalSize == 0) bytes.prepend(storeHeader(files.baseHash));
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
    QJsonArray changes;
    StoreSteps path;
    storeDiff(before, doc, path, changes);
    const QByteArray line = changes.isEmpty() ? QByteArray() : QJsonDocument(changes).toJson(QJsonDocument::Compact) + '\n';
    // A change that rewrites most of the document (an older shape taken
    // over) is written whole: its line would cost as much and be read back
    // at every start.
    if (line.size() > files.baseSize / 2) stored = writeWholeLocked(name, doc);
    else stored = line.isEmpty() || appendLocked(name, line);
  }
  if (!stored) {
    std::fprintf(stderr, "状态文件写入失败: %s\n", qPrintable(name));
    return false;
  }
  cache_.insert(name, doc);
  return true;
}
