/*
 * Hands out the social and attribution services from one process-wide pair, created on first use
 * with the recorded adapters. A call on either adapter packs its arguments into a JSON object and
 * passes it to one helper, which stores a row in the analytics database and then logs the same
 * text. Replacing the services destroys the previous pair, so a reference obtained earlier must
 * not be used afterwards.
 */
#include "analytics/OutsideServices.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "analytics/AnalyticsDatabase.h"
#include "analytics/GameAnalyticsWrapper.h"
#include "analytics/VoskLog.h"

namespace {

struct Services {
  std::unique_ptr<ISocialSdk> social = std::make_unique<RecordedSocialSdk>();
  std::unique_ptr<IAttributionService> attribution = std::make_unique<RecordedAttributionService>();
};

// Allocated once and never deleted, so the pair itself outlives the destruction of statics at
// program end.
Services& S() {
  static Services* services = new Services();
  return *services;
}

void Record(const char* service, const std::string& name, const nlohmann::json& parameters) {
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string text = parameters.dump();
  (void)GameAnalyticsWrapper::Database().RecordCall(service, name, text, now);  // a record for the diagnostics screen
  VoskLog::Debug(service, name + " " + text);
}

}  // namespace

void RecordedSocialSdk::Init(std::function<void(bool ok)> done, std::function<void(bool shown)> visibility) {
  Record("Social", "Init", nlohmann::json::object());
  // Set before the callback runs, so `done` already sees IsInitialized() as true; it is called
  // before Init returns.
  initialized_ = true;
  (void)visibility;  // nothing hides the game without a real social SDK
  if (done) done(true);
}

void RecordedSocialSdk::ActivateApp() { Record("Social", "ActivateApp", nlohmann::json::object()); }

void RecordedSocialSdk::LogAppEvent(const std::string& name, std::optional<double> value) {
  nlohmann::json parameters = nlohmann::json::object();
  // Without a value the record holds "{}"; with 2.5 it holds {"value":2.5}.
  if (value) parameters["value"] = *value;
  Record("Social", "LogAppEvent:" + name, parameters);
}

void RecordedAttributionService::TrackEvent(const std::string& name, const std::map<std::string, std::string>& parameters) {
  Record("Attribution", "TrackEvent:" + name, nlohmann::json(parameters));
}

ISocialSdk& OutsideServices::Social() { return *S().social; }
IAttributionService& OutsideServices::Attribution() { return *S().attribution; }

void OutsideServices::Replace(std::unique_ptr<ISocialSdk> social, std::unique_ptr<IAttributionService> attribution) {
  // Null restores the recorded adapter instead of keeping the current service, so the accessors
  // can dereference without a check.
  S().social = social ? std::move(social) : std::make_unique<RecordedSocialSdk>();
  S().attribution = attribution ? std::move(attribution) : std::make_unique<RecordedAttributionService>();
}
