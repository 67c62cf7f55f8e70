/*
 * Feeds scripted looks at a player to PlaybackEndWatch and checks its verdict after each one. A
 * fresh watch serves each case, so what it remembers builds up from look to look but not between
 * cases. Time is passed in with every look, so seconds of playback need no player and no waiting.
 */
#include <gtest/gtest.h>

#include "PlaybackEndWatch.h"

namespace {

// A duration of 0 stands for a film whose length is not known.
struct Look {
  qint64 at;  // ms
  bool playing;
  qint64 position;
  qint64 duration;
};

struct WatchCase {
  const char *name;
  std::vector<Look> looks;
  PlaybackEndWatch::Verdict last;  // what the last look says; every earlier one says None
};

using V = PlaybackEndWatch::Verdict;

TEST(PlaybackEndWatchTest, SaysAnEndOrAStallOnlyWhenThePlayerMissedIt) {
  // Several cases sit at the edge of a limit. A stall needs 3000 ms without movement; 2999 is
  // still None. The end is said at 1500 ms but not at 1400, and position 780 of 800 already counts
  // towards it. After the pause, 5700 is only 2950 ms past 2750.
  const std::vector<WatchCase> cases = {
      {"a film moving on is left alone", {{0, true, 0, 800}, {250, true, 200, 800}, {500, true, 250, 800}}, V::None},
      {"the last frame held past the grace is the end",
       {{0, true, 780, 800}, {1000, true, 800, 800}, {1400, true, 800, 800}, {1500, true, 800, 800}},
       V::Ended},
      {"the last frame held within the grace is not yet", {{0, true, 800, 800}, {1400, true, 800, 800}}, V::None},
      {"a clock running past the end is the end",
       {{0, true, 900, 800}, {750, true, 1650, 800}, {1500, true, 2400, 800}},
       V::Ended},
      {"stuck mid-film is a stall", {{0, true, 1200, 10000}, {2000, true, 1200, 10000}, {3000, true, 1200, 10000}},
       V::Stalled},
      {"stuck at the start is a stall", {{0, true, 0, 800}, {2999, true, 0, 800}, {3000, true, 0, 800}}, V::Stalled},
      {"a pause restarts the watch",
       {{0, true, 1200, 10000}, {2500, false, 1200, 10000}, {2750, true, 1200, 10000}, {5700, true, 1200, 10000}},
       V::None},
      {"a film of unknown length never ends by the watch",
       {{0, true, 5000, 0}, {1000, true, 5100, 0}, {2000, true, 5200, 0}, {3000, true, 5300, 0}},
       V::None},
      {"leaving the end by a seek back forgets it",
       {{0, true, 9800, 10000}, {1000, true, 2000, 10000}, {1500, true, 2250, 10000}, {2500, true, 2500, 10000}},
       V::None},
  };
  for (const WatchCase &c : cases) {
    SCOPED_TRACE(c.name);
    PlaybackEndWatch watch;
    for (size_t i = 0; i < c.looks.size(); ++i) {
      const Look &l = c.looks[i];
      const V got = watch.sample(l.playing, l.position, l.duration, l.at);
      EXPECT_EQ(got, i + 1 == c.looks.size() ? c.last : V::None) << "look " << i;
    }
  }
}

}  // namespace
