#pragma once
// What the app asked for and has not had yet: requests sent and not yet
// answered, pictures being fetched, web pages loading, work handed to
// another thread and not yet back. Each transport counts its own here; a
// count ends once the answer (or failure) was delivered on the main thread,
// after its completion ran, so whatever the completion asked for next is
// counted before the first one ends. Whoever must see what the app shows
// once it has landed (a check of a page's layout) waits for every count to
// be zero. One atomic counter a kind: counting is safe from any thread.
#include <QString>
#include <utility>

namespace UnderWay {

enum class Kind {
  Http,       // WebRequest: the API client, one-shot posts, the dating host, pictures' downloads
  Messaging,  // the messaging link: requests awaiting their answers, frames received not yet handled
  Picture,    // RemoteImage: a picture being read from disk, fetched or decoded for its views
  Web,        // ui::WebView: a page loading
  Work,       // Dispatch: jobs on the pool or a serial queue, and calls posted to the main thread
};
inline constexpr int kKinds = 5;

void begin(Kind kind, int n = 1);
void end(Kind kind, int n = 1);
int count(Kind kind);
// All kinds together.
int total();
// What is under way, as "Http 2, Work 1"; empty when nothing is.
QString describe();

// Counts `weight` asks of a kind for as long as it lives. A copy counts as
// many again, so a hold captured in a callback ends when the last copy of
// that callback has gone; a moved-from hold counts nothing.
class Hold {
 public:
  Hold() = default;
  explicit Hold(Kind kind, int weight = 1) : kind_(kind), weight_(weight) {
    if (weight_ > 0) begin(kind_, weight_);
  }
  Hold(const Hold &other) : kind_(other.kind_), weight_(other.weight_) {
    if (weight_ > 0) begin(kind_, weight_);
  }
  Hold(Hold &&other) noexcept : kind_(other.kind_), weight_(other.weight_) { other.weight_ = 0; }
  Hold &operator=(Hold other) noexcept {
    swap(other);
    return *this;
  }
  ~Hold() { reset(); }

  int weight() const { return weight_; }
  // Counts n more (n > 0) of this hold's kind.
  void add(Kind kind, int n) {
    if (n <= 0) return;
    if (weight_ > 0 && kind != kind_) return;  // one kind a hold
    kind_ = kind;
    weight_ += n;
    begin(kind_, n);
  }
  // Ends n of the asks it counts (at most all of them).
  void release(int n) {
    n = n < weight_ ? n : weight_;
    if (n <= 0) return;
    weight_ -= n;
    end(kind_, n);
  }
  void reset() { release(weight_); }
  void swap(Hold &other) noexcept {
    std::swap(kind_, other.kind_);
    std::swap(weight_, other.weight_);
  }

 private:
  Kind kind_ = Kind::Work;
  int weight_ = 0;
};

}  // namespace UnderWay
