/*
 * Holds the one collector client of the process with its database and keys, and passes the game's
 * calls on to it. Client and database are made on first use, so events tracked before Initialize
 * are already queued, and Initialize then starts the sender. Refused consent stops the sender,
 * empties the queue and blocks tracking until Shutdown, which releases both objects and clears the
 * flags. The shared state has no lock of its own.
 */
#include "analytics/GameAnalyticsWrapper.h"

#include <cstdlib>
#include <memory>

#include "analytics/AnalyticsDatabase.h"
#include "analytics/VoskLog.h"
#include "analytics/VoskSettings.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Prefs.h"

bool GameAnalyticsWrapper::initialised_ = false;
bool GameAnalyticsWrapper::disabled_ = false;

namespace {

struct State {
  CollectorOptions options;
  std::unique_ptr<AnalyticsDatabase> database;
  std::unique_ptr<CollectorClient> client;
  CollectorKeys keys;
  // Where each key came from, to name it (never its value) in an error line.
  std::string gameKeySource = "gaAndroidGameKey", secretKeySource = "gaAndroidSecretKey";
};

State& S() {
  // Never deleted, so no destructor runs at exit; Shutdown is what releases the client and the
  // database.
  static State* state = new State();
  return *state;
}

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty string counts as not set.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

}  // namespace

// The client copies the options when it is made, so a call after that reaches only the client made
// after the next Shutdown.
void GameAnalyticsWrapper::Options(CollectorOptions options) { S().options = std::move(options); }

AnalyticsDatabase& GameAnalyticsWrapper::Database() {
  State& s = S();
  if (!s.database) {
    s.database = std::make_unique<AnalyticsDatabase>();
    // Beside the preferences; a process that does not own the folder queues in memory.
    const std::filesystem::path folder = engine::Prefs::DataFolder();
    if (!folder.empty())
      (void)s.database->Open(folder / AnalyticsDatabase::kFileName, engine::Prefs::OwnsDataFolder()
                                                                          ? engine::SqliteStore::Access::ReadWrite
                                                                          : engine::SqliteStore::Access::ReadOnly);
  }
  return *s.database;
}

CollectorClient& GameAnalyticsWrapper::Client() {
  State& s = S();
  if (!s.client) {
    // The client keeps a reference to the database, which must therefore outlive it.
    s.client = std::make_unique<CollectorClient>(Database(), s.options);
    if (auto endpoint = Environment("HERD_GA_ENDPOINT")) s.client->Endpoint(*endpoint);
    s.client->Keys(s.keys);
  }
  return *s.client;
}

void GameAnalyticsWrapper::Settings(const VoskSettings* settings) {
  State& s = S();
  // This build targets desktop Linux and Android, which share the Android keys.
  s.keys = {};
  s.gameKeySource = "gaAndroidGameKey";
  s.secretKeySource = "gaAndroidSecretKey";
  if (settings) s.keys = {settings->gaAndroidGameKey, settings->gaAndroidSecretKey};
  // Each key is overridden separately, so one may come from the settings and the other from the
  // environment; the source name follows its key for the error line.
  if (auto key = Environment("HERD_GA_GAME_KEY")) {
    s.keys.gameKey = *key;
    s.gameKeySource = "HERD_GA_GAME_KEY";
  }
  if (auto key = Environment("HERD_GA_SECRET_KEY")) {
    s.keys.secretKey = *key;
    s.secretKeySource = "HERD_GA_SECRET_KEY";
  }
  // The collector's paths and signatures take lower case; a key given in upper case is the same key.
  s.keys = s.keys.Normalised();
  // With neither key given there is no error line here; a single missing key still goes through
  // Problem.
  if (!s.keys.Empty()) {
    const std::string problem = s.keys.Problem();
    if (!problem.empty()) {
      const bool game = problem == "game key";
      engine::Log::Error(std::string("analytics: the ") + problem + " in " + (game ? s.gameKeySource : s.secretKeySource) +
                         " is malformed (expected " + (game ? "32" : "40") +
                         " hexadecimal digits); events are stored and not sent");
    }
  }
  // Without a client the keys wait in the state, and Client hands them over when it makes one.
  if (s.client) s.client->Keys(s.keys);
}

bool GameAnalyticsWrapper::Initialize(bool consent) {
  State& s = S();
  if (!consent) {
    const bool was = initialised_;
    // Stays set until Shutdown, so a later Initialize with consent returns false.
    disabled_ = true;
    initialised_ = false;
    // The sender is stopped before the queue is cleared, so it is not working on rows while they
    // are deleted. Zero grace skips the last delivery.
    if (s.client) s.client->Stop(std::chrono::milliseconds(0));
    if (s.client) s.client->ClearQueue();
    else (void)Database().Clear();
    VoskLog::Warning("GameAnalytics", "Analytics disabled: the player did not consent");
    // True only when this call turned off a running wrapper.
    return was;
  }
  if (disabled_) return false;
  // Malformed keys were named where they were read; the events are still stored.
  CollectorClient& client = Client();
  client.Keys(s.keys);
  client.Start();
  initialised_ = true;
  return true;
}

bool GameAnalyticsWrapper::TrackProgression(std::string_view status, std::string_view level, std::optional<int> score) {
  if (disabled_) return false;
  const std::string name = std::string(status) + ":" + std::string(level);
  // Makes the client when there is none, so this works before Initialize; the flag only changes
  // the wording of the log line.
  if (!Client().TrackProgression(status, level, score)) return false;
  VoskLog::Info("GameAnalytics", (initialised_ ? "Sending progression event " : "Queued progression event ") + name);
  return true;
}

bool GameAnalyticsWrapper::TrackDesign(std::string_view eventId) {
  if (disabled_) return false;
  if (!Client().TrackDesign(eventId)) return false;
  VoskLog::Info("GameAnalytics", (initialised_ ? "Sending design event " : "Queued design event ") + std::string(eventId));
  return true;
}

void GameAnalyticsWrapper::Pause(bool paused) {
  // Does not create a client: a pause before the first event has no session to affect.
  if (S().client && !disabled_) S().client->Pause(paused);
}

void GameAnalyticsWrapper::Pump() {
  if (S().client && initialised_) S().client->Pump();
}

void GameAnalyticsWrapper::Shutdown(std::chrono::milliseconds grace) {
  State& s = S();
  if (s.client) {
    // The session's end must be queued before Stop for the last delivery to include it. After
    // refused consent nothing more is written.
    if (!disabled_) s.client->EndSession();
    s.client->Stop(grace);
  }
  // The client goes first because it refers to the database.
  s.client.reset();
  s.database.reset();
  // With both flags cleared Initialize can run again; keys and options stay in the state.
  initialised_ = false;
  disabled_ = false;
}

// Creates the client, and with it the database, when none exists, even after Shutdown.
CollectorStats GameAnalyticsWrapper::Stats() { return Client().Stats(); }
