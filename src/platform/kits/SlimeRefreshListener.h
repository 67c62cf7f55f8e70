#pragma once
// What a pull-down refresh view tells its owner. Not owned by the view.
class SlimeRefreshView;

class SlimeRefreshListener {
 public:
  virtual ~SlimeRefreshListener() = default;
  // The member pulled far enough and let go.
  virtual void onRefreshStart(SlimeRefreshView *view) {}
};
