#pragma once
// The loads of one list that a page both reloads from a host and changes
// itself when the host answers one of the member's own changes (a removal, a
// leave, an unfollow). A load that left before such a change answers with the
// list as it was then: taken as it comes, it would bring back what the member
// just removed. Each load takes a ticket as it leaves; its answer asks land()
// what to do with it. A newer load, or a change of the member's, makes every
// load out before it stale: its answer is dropped. When the change came after
// the newest load had left, that load's answer says to load again, so the
// list ends as the host has it now (or, where the page knows its change, to
// take the answer with the change made again on top of it). A next page of a
// paged list is taken, without the rows removed since it left (removedSince):
// asked again, it would skip as many rows as were removed above it.
#include <QList>
#include <QSet>
#include <QString>
#include <utility>

class ListLoads {
 public:
  enum class Answer {
    Take,      // the newest load, and nothing changed since it left: it sets the rows
    Drop,      // stale: a newer load will set the rows
    LoadAgain  // the newest load, left before a change: load again (or apply the change on top)
  };

  // A load leaves now: its ticket.
  quint64 leave() {
    lastLeft_ = ++generation_;
    return lastLeft_;
  }
  // The member changed the list (the host answered his change, or the page
  // made it at his tap) and the page's rows show it: every load out is stale.
  void changed() { lastChange_ = ++generation_; }
  // A change that took these rows (by key) out of the list.
  void removed(const QStringList &keys) {
    changed();
    for (const QString &k : keys) removals_.append({lastChange_, k});
  }
  // The keys removed since the load with this ticket left.
  QSet<QString> removedSince(quint64 ticket) const {
    QSet<QString> out;
    for (const auto &[generation, key] : removals_)
      if (generation > ticket) out.insert(key);
    return out;
  }
  // The answer (or the failure) of the load with this ticket came.
  Answer land(quint64 ticket) const {
    if (ticket == generation_) return Answer::Take;
    if (ticket == lastLeft_ && lastChange_ > lastLeft_) return Answer::LoadAgain;
    return Answer::Drop;
  }
  // land() for the usual page: true when the answer sets the rows; a stale
  // one is dropped, and loadAgain runs when it was the newest.
  template <class LoadAgain>
  bool take(quint64 ticket, LoadAgain &&loadAgain) const {
    switch (land(ticket)) {
      case Answer::Take:
        return true;
      case Answer::LoadAgain:
        loadAgain();
        return false;
      case Answer::Drop:
        return false;
    }
    return false;
  }
  // True while no newer load left and no change came since the ticket's.
  bool current(quint64 ticket) const { return ticket == generation_; }

 private:
  quint64 generation_ = 0;  // bumped by every leave() and changed()
  quint64 lastLeft_ = 0;    // the newest load's ticket
  quint64 lastChange_ = 0;  // the generation the newest change made
  QList<std::pair<quint64, QString>> removals_;  // what the member removed, and when
};
