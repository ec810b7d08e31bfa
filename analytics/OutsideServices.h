#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

/// The social SDK: application activation and app events. Main thread only.
class ISocialSdk {
 public:
  virtual ~ISocialSdk() = default;
  virtual bool IsInitialized() const = 0;
  /// `done` reports success; `visibility` is told when the game is shown (true) or hidden.
  virtual void Init(std::function<void(bool ok)> done, std::function<void(bool shown)> visibility) = 0;
  virtual void ActivateApp() = 0;
  virtual void LogAppEvent(const std::string& name, std::optional<double> value) = 0;
};

/// The attribution service: named events with string parameters. Main thread only.
class IAttributionService {
 public:
  virtual ~IAttributionService() = default;
  virtual void TrackEvent(const std::string& name, const std::map<std::string, std::string>& parameters) = 0;
};

/// The shipped adapters talk to no network: each call is recorded (service, name, parameters,
/// time) in the analytics database and logged at the SDK's debug level.
class RecordedSocialSdk : public ISocialSdk {
 public:
  bool IsInitialized() const override { return initialized_; }
  void Init(std::function<void(bool ok)> done, std::function<void(bool shown)> visibility) override;
  void ActivateApp() override;
  void LogAppEvent(const std::string& name, std::optional<double> value) override;

 private:
  bool initialized_ = false;
};

class RecordedAttributionService : public IAttributionService {
 public:
  void TrackEvent(const std::string& name, const std::map<std::string, std::string>& parameters) override;
};

/// The outside services the startup component uses; the recorded adapters unless replaced.
class OutsideServices {
 public:
  static ISocialSdk& Social();
  static IAttributionService& Attribution();
  static void Replace(std::unique_ptr<ISocialSdk> social, std::unique_ptr<IAttributionService> attribution);
};
