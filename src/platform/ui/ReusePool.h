#pragma once
// The reuse queues of a table or a grid: views set aside by reuse identifier
// and made by the identifier's registered factory when none waits. Internal
// to TableView and CollectionView.
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace ui {

template <class View>
class ReusePool {
 public:
  // Views kept per identifier; a view beyond them is deleted.
  static constexpr int kLimit = 64;

  void registerFactory(const QString &identifier, std::function<View *()> factory) {
    factories_.insert(identifier, std::move(factory));
  }

  // A waiting view of the identifier, prepared for reuse; nullptr when none waits.
  View *takeWaiting(const QString &identifier) {
    auto it = pools_.find(identifier);
    if (identifier.isEmpty() || it == pools_.end() || it->isEmpty()) return nullptr;
    View *view = it->takeLast();
    view->prepareForReuse();
    return view;
  }

  // A waiting view, else a new one of the identifier's factory; nullptr when
  // it has none.
  View *take(const QString &identifier) {
    if (View *view = takeWaiting(identifier)) return view;
    return make(identifier);
  }

  // A new view of the identifier's factory; nullptr when it has none.
  View *make(const QString &identifier) const {
    auto f = factories_.constFind(identifier);
    return f != factories_.constEnd() && *f ? (*f)() : nullptr;
  }

  // Hides the view and keeps it for its identifier; a view without one, or
  // beyond the limit, is deleted.
  void put(View *view) {
    view->hide();
    QList<View *> &pool = pools_[view->reuseIdentifier()];
    if (view->reuseIdentifier().isEmpty() || pool.size() >= kLimit) {
      view->deleteLater();
      return;
    }
    pool.append(view);
  }

  int waitingCount() const {
    int count = 0;
    for (const QList<View *> &pool : pools_) count += int(pool.size());
    return count;
  }

 private:
  QHash<QString, QList<View *>> pools_;
  QHash<QString, std::function<View *()>> factories_;
};

}  // namespace ui
