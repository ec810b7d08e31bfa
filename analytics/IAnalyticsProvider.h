#pragma once

/// One outside analytics service behind the facade.
class IAnalyticsProvider {
 public:
  virtual ~IAnalyticsProvider() = default;
  /// Starts the service with the player's consent; false when it could not be started.
  virtual bool Initialize(bool consent) = 0;
};
