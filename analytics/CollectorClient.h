#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "analytics/AnalyticsDatabase.h"
#include "analytics/CollectorEvent.h"

namespace engine {
class HttpClient;
}

/// The outside analytics service's keys: a game key of 32 hexadecimal digits and a secret key
/// of 40. Never logged, shown or stored by the client.
struct CollectorKeys {
  std::string gameKey;
  std::string secretKey;
  bool Empty() const { return gameKey.empty() && secretKey.empty(); }
  /// The name of the first malformed key ("game key" or "secret key"), or empty when both are
  /// well formed.
  std::string Problem() const;
  bool operator==(const CollectorKeys&) const = default;
};

struct CollectorOptions {
  /// Scheme, host and port of the collector; "/v2/<game key>/init" and ".../events" are appended.
  std::string endpoint = "https://api.gameanalytics.com";
  std::chrono::milliseconds connectTimeout{5000};
  std::chrono::milliseconds totalTimeout{15000};
  /// [Limit: 1..500] Events per batch.
  int batchRows = 500;
  /// [Units: bytes] Uncompressed JSON per batch, well under the collector's 1 MB.
  size_t batchBytes = 512 * 1024;
  /// [Units: s] First retry delay after a failed delivery; doubles per failure up to the cap.
  double backoffBase = 1.0;
  double backoffCap = 300.0;
  /// [Units: s] A pause longer than this ends the session; resuming starts a new one.
  double sessionTimeout = 20.0;
  /// [Units: s] How long the sender gathers events after the first arrives before it sends.
  double gatherDelay = 1.0;
  /// The most events the queue keeps.
  int64_t queueCap = 100000;
  /// [Units: s since 1970] The client's clock for time stamps and sessions.
  std::function<double()> clock;
  /// Seeds identifiers and retry jitter; 0 draws from the system's entropy.
  uint64_t seed = 0;
  /// Makes the HTTP client the sender uses (libcurl when not set).
  std::function<std::unique_ptr<engine::HttpClient>()> makeHttp;
};

/// Counters of the queue for the diagnostics screen; sent, rejected, dropped and refused are kept
/// across runs in the analytics database.
struct CollectorStats {
  int64_t stored = 0, sent = 0, rejected = 0, dropped = 0, refused = 0;
  /// The collector's last answer ("200", "401", "timeout", ...), empty before any.
  std::string lastAnswer;
};

/// Delivers progression and design events to the analytics service's REST collector (version
/// 2) through the durable queue of an `AnalyticsDatabase`.
///
/// - `Track*` run on the game's thread: they check the name, stamp the event with the client's
///   clock and commit it to the queue before returning; they never wait on the network.
/// - One sender thread (`Start`) first asks "/init" for the server's time offset and whether
///   sending is enabled, then posts the oldest rows in batches (gzipped, signed with the base64
///   HMAC-SHA256 of the exact body bytes). A row is deleted only after a 200, or after a 400
///   answered for its batch (the collector processed it; its rejects are counted, never resent).
///   401 keeps the rows and pauses sending until `Keys` changes them; 413 halves the batch;
///   5xx, timeouts and resets keep the rows and back off exponentially with jitter.
/// - Sessions: a session starts with the first event of a run and when the game resumes after a
///   pause longer than `sessionTimeout`; it ends at `EndSession` (quitting) and with such a
///   pause. Each start writes a "user" event, each end a "session_end" with its length. The
///   session's start and last activity are stored with every event, so a session cut off by a
///   crash gets its end (up to its last event) written at the next start.
/// - `DeliverOnce` runs one step of the sender synchronously; tests drive it without a thread.
class CollectorClient {
 public:
  explicit CollectorClient(AnalyticsDatabase& database, CollectorOptions options = {});
  ~CollectorClient();
  CollectorClient(const CollectorClient&) = delete;
  CollectorClient& operator=(const CollectorClient&) = delete;

  /// Keys to sign with; changing them ends a pause caused by a 401 and asks "/init" again.
  void Keys(const CollectorKeys& keys);
  void Endpoint(std::string endpoint);

  /// "Start:<level>", "Complete:<level>" or "Fail:<level>" with an optional score. False (with
  /// one warning, counted as refused) when the name breaks the collector's rules.
  bool TrackProgression(std::string_view status, std::string_view level, std::optional<int> score);
  /// A design event named `eventId` (":"-separated parts), without value unless given.
  bool TrackDesign(std::string_view eventId, std::optional<double> value = std::nullopt);

  /// Pause and resume of the game, for the session rule.
  void Pause(bool paused);
  /// Ends the running session (written at once); the next event starts another.
  void EndSession();
  /// Deletes every queued event (consent withdrawn).
  void ClearQueue();

  /// Starts the sender thread.
  void Start();
  /// Stops the sender: with a `grace` above zero it makes a last delivery first, giving up (the
  /// request cut off, rows kept) when the grace has passed. Returns within about `grace`.
  void Stop(std::chrono::milliseconds grace);
  bool Running() const { return thread_.joinable(); }

  enum class Outcome { Idle, Delivered, Rejected, Split, Unauthorized, Retry, Disabled };
  struct Step {
    Outcome outcome = Outcome::Idle;
    /// Events the step took out of the queue.
    int events = 0;
    /// [Units: s] For Retry: how long to wait before the next attempt.
    double retryIn = 0;
  };
  /// One step of the sender: "/init" when needed, then one batch.
  Step DeliverOnce();

  CollectorStats Stats();
  /// The server's clock minus the client's, once "/init" has answered.
  std::optional<double> ServerOffset();
  /// Called on the sender thread when the collector refuses the keys (401 on "/init").
  std::function<void()> onKeysRefused;

  const CollectorEvent::Session& Session() const { return session_; }

 private:
  bool Enqueue(std::string_view category, std::string_view extra);
  void EnsureSession();
  void EndSessionAt(double lastActivity);
  void CloseCutOffSession();
  double Now() const;
  uint64_t NextRandom();
  std::string Url(std::string_view path) const;
  Step Fail(std::string answer);
  /// A 401: rows kept, sending paused until the keys change.
  Step RefuseKeys();
  void Loop();

  AnalyticsDatabase& db_;
  CollectorOptions options_;
  CollectorEvent::Device device_;
  CollectorEvent::Session session_;
  bool sessionOpen_ = false;
  double sessionStart_ = 0;
  std::optional<double> pausedAt_;
  bool capWarned_ = false;

  std::mutex mutex_;  // guards what the sender thread shares with the game's thread
  std::mt19937_64 random_;
  CollectorKeys keys_;
  std::string endpoint_;
  bool keysRefused_ = false;
  bool keysMissingWarned_ = false;
  bool initialised_ = false;
  bool serverDisabled_ = false;
  std::optional<double> offset_;
  int failures_ = 0;
  int batchRows_;
  std::string lastAnswer_;

  std::unique_ptr<engine::HttpClient> http_;
  std::thread thread_;
  std::condition_variable wake_;
  bool pending_ = false;
  bool stopping_ = false;
  std::chrono::steady_clock::time_point stopDeadline_{};
  std::atomic<bool> cutOff_{false};
};
