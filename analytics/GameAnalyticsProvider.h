#pragma once
#include "analytics/IAnalyticsProvider.h"

/// Reports game starts and ends as progression events and custom events meant for it as design
/// events, through `GameAnalyticsWrapper`. Subscribes to the manager's events when made.
class GameAnalyticsProvider : public IAnalyticsProvider {
 public:
  GameAnalyticsProvider();
  ~GameAnalyticsProvider() override;
  GameAnalyticsProvider(const GameAnalyticsProvider&) = delete;
  GameAnalyticsProvider& operator=(const GameAnalyticsProvider&) = delete;

  /// Initialises the wrapper; when that fails the provider stops listening.
  bool Initialize(bool consent) override;
  bool Subscribed() const { return started_ != 0; }

 private:
  void Unsubscribe();
  int started_ = 0, finished_ = 0, custom_ = 0;
};
