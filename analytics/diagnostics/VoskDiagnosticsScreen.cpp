/*
 * Supplies the text and actions of the diagnostics screen: rows built from the settings asset and
 * the collector's statistics, and buttons that send marked debug events. Each button passes the
 * analytics layer's answer to Show, which keeps a message and its end time for Feedback to read.
 * While the component lives, its overlay hit test claims all presses, from creation until
 * destruction clears it. With HERD_DIAGNOSTICS off, only the registration, the version and the
 * field description remain, beside empty lifecycle methods.
 */
#include "analytics/diagnostics/VoskDiagnosticsScreen.h"

#include <sys/utsname.h>

#include "analytics/AnalyticsManager.h"
#include "analytics/GameAnalyticsWrapper.h"
#include "analytics/VoskBehaviour.h"
#include "analytics/VoskSettings.h"
#include "engine/Content.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Time.h"

HERD_REGISTER_COMPONENT(VoskDiagnosticsScreen);

// Kept outside the HERD_DIAGNOSTICS block because the class declares it in every build.
const char* const VoskDiagnosticsScreen::kProductVersion = HERD_PRODUCT_VERSION;

void VoskDiagnosticsScreen::Describe(engine::FieldList<VoskDiagnosticsScreen>& f) {
  f.Field("feedbackDuration", &VoskDiagnosticsScreen::feedbackDuration, engine::Limit::Between(0, 3600));
}

// Without the screen built (HERD_DIAGNOSTICS off, the release package) the type stays, so the
// one content tree loads and is checked in every build, but an instance is inert: no painter,
// no overlay, no debug events.
#if HERD_DIAGNOSTICS

namespace {

constexpr const char* kAnalyticsVersion = "rest api v2";
constexpr const char* kSocialVersion = "recorded adapter 1.0";
constexpr const char* kAttributionVersion = "recorded adapter 1.0";

// Reports only whether a secret is present, so its text never reaches a row; Shown is for values
// that may be read on screen.
std::string Masked(const std::string& secret) { return secret.empty() ? "not set" : "set (hidden)"; }
std::string Shown(const std::string& value) { return value.empty() ? "not set" : value; }

// A settings asset that fails to load yields a default one with empty fields, so the rows read
// "not set" and the screen still opens.
std::shared_ptr<const VoskSettings> Settings() {
  try {
    // The resource path carries no extension, so it is added for this lookup.
    return engine::Content::Asset<VoskSettings>(std::string(VoskSettings::kResourcePath) + ".json");
  } catch (const std::exception&) {
    return std::make_shared<VoskSettings>();
  }
}

}  // namespace

void VoskDiagnosticsScreen::ActivateTab(const std::string& name) {
  // The match is case-sensitive, and an unknown name leaves the current tab active.
  if (name != "INFO" && name != "EVENTS") {
    engine::Log::Error("Screen name is not existing");
    return;
  }
  tab_ = name;
}

std::string VoskDiagnosticsScreen::Header() const {
  utsname names{};
  // uname returns 0 on success; on failure a fixed platform name stands in, without a release.
  const std::string platform = uname(&names) == 0 ? std::string(names.sysname) + " " + names.release : "Linux";
  return platform + "  |  SDK " + VoskSDK::Version + "  |  " + kProductName;
}

std::vector<VoskDiagnosticsScreen::Row> VoskDiagnosticsScreen::InfoRows() const {
  // These are the asset's own values: key overrides from the environment are not looked up here,
  // so the keys in use can differ from the rows.
  const auto s = Settings();
  // No advertising identifier exists on this platform, so ad tracking reads as not enabled.
  const bool adTracking = false;
  // With adTracking false, the last two rows read "Denied" and "Not determined", and EditorIdfa is
  // not shown.
  return {
      {"Product Name:", kProductName},
      {"Bundle Identifier:", VoskBehaviour::kBundlePlaceholder},
      {"Version:", kProductVersion},
      {"Analytics Version:", kAnalyticsVersion},
      {"  iOS Game Key:", Shown(s->gaIosGameKey)},
      {"  iOS Secret Key:", Masked(s->gaIosSecretKey)},
      {"  Android Game Key:", Shown(s->gaAndroidGameKey)},
      {"  Android Secret Key:", Masked(s->gaAndroidSecretKey)},
      {"Social SDK Version:", kSocialVersion},
      {"  App Id:", Shown(s->facebookAppId)},
      {"Attribution Version:", kAttributionVersion},
      {"  Dev Key:", Masked(s->appflyerDevKey)},
      {"  iOS App Id:", Shown(s->appflyerIosAppId)},
      {" Google AAID", ""},
      {"  AAID Status:", adTracking ? "Authorized" : "Denied"},
      {"  AAID:", adTracking ? s->EditorIdfa : "Not determined"},
  };
}

std::vector<VoskDiagnosticsScreen::Row> VoskDiagnosticsScreen::QueueRows() const {
  // One result feeds all the rows, so the figures belong to the same call.
  const CollectorStats stats = GameAnalyticsWrapper::Stats();
  return {
      {"Stored:", std::to_string(stats.stored)},
      {"Sent:", std::to_string(stats.sent)},
      {"Rejected:", std::to_string(stats.rejected)},
      {"Dropped:", std::to_string(stats.dropped)},
      {"Refused names:", std::to_string(stats.refused)},
      {"Last answer:", stats.lastAnswer.empty() ? "none yet" : stats.lastAnswer},
  };
}

// A new message replaces the one still showing and restarts its time.
void VoskDiagnosticsScreen::Show(std::string text) {
  feedback_ = std::move(text);
  feedbackUntil_ = engine::Time::UnscaledNow() + feedbackDuration;
}

std::string VoskDiagnosticsScreen::Feedback() const {
  // With a duration of 2 s, a message shown at 10.0 is returned at 11.9 and gone at 12.0. The
  // initial end time of -1 keeps it empty before the first button press.
  return engine::Time::UnscaledNow() < feedbackUntil_ ? feedback_ : std::string();
}

void VoskDiagnosticsScreen::StartEventDebug() {
  // The marked level name tells this event apart from a real level's. A true result means the
  // event was accepted, not that the collector has received it.
  const bool taken = AnalyticsManager::TrackGameStarted("(!)_START_EVENT_DEBUG_(!)", {}, AnalyticsManager::Counting::Uncounted);
  Show(taken ? "Start event sent successfully." : "Start event was refused by the analytics layer.");
}

void VoskDiagnosticsScreen::FinishEventDebug() {
  // Reports a completed level with a fixed score, under its own marked name.
  const bool taken = AnalyticsManager::TrackGameFinished(true, 999999, "(!)_FINISH_EVENT_DEBUG_(!)", {},
                                                         AnalyticsManager::Counting::Uncounted);
  Show(taken ? "Finish event sent successfully." : "Finish event was refused by the analytics layer.");
}

void VoskDiagnosticsScreen::CustomEventDebug() {
  // Names GameAnalytics as the only provider. Unlike the other two, this call takes no counting
  // argument.
  const bool taken = AnalyticsManager::TrackCustomEvent("(!)_CUSTOM_EVENT_DEBUG_(!)", {}, "",
                                                        {VoskSDK::AnalyticsProvider::GameAnalytics});
  Show(taken ? "Custom event sent successfully." : "Custom event was refused by the analytics layer.");
}

// Destroying the whole object also ends this component, and OnDestroyed then releases the presses.
void VoskDiagnosticsScreen::Close() { engine::Destroy(gameObject()); }

void VoskDiagnosticsScreen::OnCreate() {
  // The screen covers everything: no press reaches the scene or its interface behind it.
  engine::Input::SetOverlayHitTest([](glm::vec2) { return true; });
  AttachPainter();
}

// The hit test is set on the input system, not on this object, so it would go on swallowing every
// press if it were not cleared here.
void VoskDiagnosticsScreen::OnDestroyed() { engine::Input::SetOverlayHitTest(nullptr); }

#else

// No hit test is installed, so presses still reach the scene. Only these two lifecycle methods are
// defined here in such a build, so code using the rows or buttons belongs behind the same switch.
void VoskDiagnosticsScreen::OnCreate() {}
void VoskDiagnosticsScreen::OnDestroyed() {}

#endif
