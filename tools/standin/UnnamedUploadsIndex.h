#pragma once
// The unnamed uploads in memory, ordered as the bounds and the sweep ask for
// them: each member's by age, the members by what they hold, everyone's by
// age. Built once from the "unnamed_uploads" document and changed with it
// under `mutex`, so that making room or sweeping costs what goes, never a
// look at every upload.
#include <QHash>
#include <QList>
#include <QString>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace unnameduploads {

// Where an upload's files are: the image host's pictures (each with its
// large version) or the messaging host's attachments.
enum class Place { Pictures, Attachments };

// A member's floor: his newest uploads of one post's worth are his for a
// while, however many others hold uploads beside him.
constexpr int kFloorUploads = 9;
constexpr double kFloorSeconds = 600;

struct HeldUpload {
  QString member;
  QString id;
  double at = 0;
  qint64 bytes = 0;
  Place place = Place::Pictures;
};

class UploadIndex {
 public:
  // Whoever gives way first at the host's bound ranks highest: most bytes,
  // then the oldest upload (its time negated), then the member id.
  using Rank = std::tuple<qint64, double, QString>;

  // Held around every change of the document and of the index.
  std::mutex mutex;
  bool loaded = false;
  // When the sweep last let uploads go (host clock); none yet.
  std::optional<double> lastLetGo;

  void add(const HeldUpload &upload);
  // The upload taken out; none when the member holds no such upload.
  std::optional<HeldUpload> take(const QString &member, const QString &id);
  bool holds(const QString &member, const QString &id) const;

  qint64 total() const { return total_; }
  qint64 bytesOf(const QString &member) const;
  int countOf(const QString &member) const;
  // His oldest upload; none when he holds nothing.
  std::optional<HeldUpload> oldestOf(const QString &member) const;
  // The member's rank were he to hold `more` bytes more, come at `now`.
  Rank rankOf(const QString &member, qint64 more, double now) const;
  // The member of the highest rank but `except`; "" when there is none.
  QString highestBut(const QString &except) const;
  // Whether the member holds an upload beyond his floor once `coming` more
  // are his (his oldest is then beyond it).
  bool beyondFloor(const QString &member, int coming, double now) const;
  // The member of the highest rank but `except` who holds an upload beyond
  // his floor; "" when there is none.
  QString highestBeyondFloorBut(const QString &except, double now);
  // Uploads that came at or before `until`, and those stamped after `after`.
  QList<HeldUpload> cameBy(double until) const;
  QList<HeldUpload> cameAfter(double after) const;

 private:
  // By age: the time it came, then the order it was added in (uploads of
  // one instant go in the order they came, so one still being written is
  // never the oldest of its member's).
  using Age = std::pair<double, quint64>;
  struct Holder {
    qint64 bytes = 0;
    std::map<Age, HeldUpload> byAge;
    QHash<QString, Age> ageOf;  // by id
    // His key in young_ (his oldest upload's time) while he waits there.
    std::optional<double> youngSince;
  };
  std::optional<Rank> rankHeld(const QString &member) const;
  // Puts the member's rank in order again after a change (before: his rank
  // then); a member left with nothing leaves.
  void rerank(const QString &member, const std::optional<Rank> &before);
  void makeYoung(const QString &member, Holder &holder);
  static bool beyond(const Holder &holder, int coming, double now);
  const HeldUpload &entryOf(const std::tuple<double, QString, QString> &timed) const;

  QHash<QString, Holder> members_;
  std::set<Rank> ranks_;
  // Those holding more than a floor's count, or whose oldest was past the
  // floor's time when last looked at; and the others, by their oldest
  // upload's time, until it is past.
  std::set<Rank> beyondFloor_;
  std::set<std::pair<double, QString>> young_;
  std::set<std::tuple<double, QString, QString>> byTime_;  // (at, member, id)
  qint64 total_ = 0;
  quint64 added_ = 0;
};

}  // namespace unnameduploads
