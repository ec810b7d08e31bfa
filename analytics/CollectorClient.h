#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "analytics/AnalyticsDatabase.h"
#include "analytics/CollectorEvent.h"

namespace engine {
class HttpClient;
struct HttpResponse;
}

/// The outside analytics service's keys: a game key of 32 hexadecimal digits and a secret key
/// of 40. Never logged, shown or stored by the client.
struct CollectorKeys {
  std::string gameKey;
  std::string secretKey;
  bool Empty() const { return gameKey.empty() && secretKey.empty(); }
  /// The keys as the collector takes them: hexadecimal digits in lower case.
  CollectorKeys Normalised() const;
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
  /// Seeds the user and session ids and retry jitter; 0 draws from the system's entropy.
  uint64_t seed = 0;
  /// True: `Start` runs the sender on a thread of its own. False (a build without threads): the
  /// frame loop calls `Pump` once per frame instead, from `Start` on.
  bool senderThread = true;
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
/// - The sender first asks "/init" for the server's time offset and whether sending is enabled,
///   then posts the oldest rows in batches (gzipped, signed with the base64 HMAC-SHA256 of the
///   exact body bytes), each event with its stored `event_uuid`. The rows of a batch are marked
///   with the request's id before it goes and deleted in one commit after a 200, or after a 400
///   (the collector processed it; its rejects are counted, never resent, and the sender backs
///   off). 401 keeps the rows and pauses sending until `Keys` changes them; 413 halves the batch
///   down to one event, which is then kept and retried with back-off; 5xx, timeouts and resets
///   keep the rows and back off exponentially with jitter, with one log line per kind of
///   failure and `kFailureLogInterval`. A delete that fails after a 200 holds sending (the
///   delete alone is retried with back-off): a delivered batch is never sent again in a loop.
/// - The sender runs either on a thread of its own (`Start`, native builds) or from the frame
///   loop (`Pump`, a build without threads); both drive the same steps and neither blocks the
///   game's thread. The HTTP request is asynchronous in both.
/// - The queue's check and trim run on the sender's first step, never on the game's thread.
/// - Sessions: a session starts with the first event of a run and when the game resumes after a
///   pause longer than `sessionTimeout`; it ends at `EndSession` (quitting) and with such a
///   pause. Each start writes a "user" event, each end a "session_end" with its length. The
///   session's start and last activity are stored with every event, so a session cut off by a
///   crash gets its end (up to its last event) written at the next start.
/// - A failed store of an event (a full disk, a read-only file) keeps it in memory for the session
///   (still delivered) with one warning per run of failures.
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

  /// Starts the sender: its thread, or (without `senderThread`) the turns `Pump` takes.
  void Start();
  /// Stops the sender thread: with a `grace` above zero it makes a last delivery first, cutting
  /// the request off (rows kept) when the grace has passed. Returns within `grace` and a few
  /// milliseconds.
  void Stop(std::chrono::milliseconds grace);
  bool Running() const { return thread_.joinable(); }
  /// One turn of the sender for a build without threads, called once per frame instead of
  /// Start: runs what is due, starts or polls the request, and never waits.
  void Pump();

  /// [Units: s] Each kind of delivery failure is logged at most once per this long.
  static constexpr double kFailureLogInterval = 600.0;

  enum class Outcome { Idle, Delivered, Rejected, Split, Unauthorized, Retry, Disabled, Sending };
  struct Step {
    Outcome outcome = Outcome::Idle;
    /// Events the step took out of the queue.
    int events = 0;
    /// [Units: s] For Retry: how long to wait before the next attempt.
    double retryIn = 0;
  };
  /// One step of the sender, waiting for its answers: "/init" when needed, then one batch.
  Step DeliverOnce();

  CollectorStats Stats();
  /// The server's clock minus the client's, once "/init" has answered.
  std::optional<double> ServerOffset();
  /// Called on the sender thread when the collector refuses the keys (401 on "/init").
  std::function<void()> onKeysRefused;

  const CollectorEvent::Session& Session() const { return session_; }

 private:
  bool Enqueue(std::string_view category, const nlohmann::ordered_json& extra);
  void EnsureSession();
  void EndSessionAt(double lastActivity);
  void CloseCutOffSession();
  double Now() const;
  uint64_t NextRandom();
  /// A new event's uuid: from the system's entropy even in a seeded client, since it must never
  /// repeat across runs.
  std::string EventUuid();
  std::string Url(std::string_view path) const;
  Step Fail(std::string answer);
  /// A failed exchange: backs off, with one line per kind of failure and interval.
  Step Failed(const std::string& kind, const std::string& answer, const std::string& line);
  /// A 401: rows kept, sending paused until the keys change.
  Step RefuseKeys();
  /// Starts the next request (or answers at once when there is none to make).
  Step Begin();
  /// Handles the answer of the request in flight.
  Step Finish(const engine::HttpResponse& response);
  Step FinishInit(const engine::HttpResponse& response);
  Step FinishEvents(const engine::HttpResponse& response);
  void StartRequest(std::string_view path, const std::string& json);
  /// Runs what is due at `now` without waiting; the sender's side only.
  void Advance(std::chrono::steady_clock::time_point now);
  void Schedule(const Step& step, std::chrono::steady_clock::time_point now);
  /// When the sender next has something to do (max while it waits for events); mutex_ held.
  std::chrono::steady_clock::time_point NextDueLocked() const;
  void WarnStoreFailure(const engine::Result<void>& stored);
  void Loop();

  AnalyticsDatabase& db_;
  CollectorOptions options_;
  CollectorEvent::Device device_;
  CollectorEvent::Session session_;
  bool sessionOpen_ = false;
  double sessionStart_ = 0;
  std::optional<double> pausedAt_;
  bool capWarned_ = false;
  bool storeFailing_ = false;  // a run of failed stores has been warned about

  std::mutex mutex_;  // guards what the sender thread shares with the game's thread
  std::mt19937_64 random_;
  std::mt19937_64 eventIds_;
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

  // The sender's own state: touched only by whoever drives it (its thread, Pump or DeliverOnce).
  struct Exchange {
    bool init = false;
    std::vector<int64_t> ids;
    double sentAt = 0;
  };
  std::optional<Exchange> exchange_;
  bool checked_ = false;
  std::vector<int64_t> undeleted_;  // delivered, but their delete failed
  int64_t undeletedSent_ = 0, undeletedRejected_ = 0;
  std::map<std::string, double> failureLogged_;  // kind -> when last logged
  std::map<int, bool> tooLargeWarned_;           // batch size -> warned
  bool rejectWarned_ = false;
  bool serverTimeWarned_ = false;
  std::chrono::steady_clock::time_point dueAt_ = std::chrono::steady_clock::time_point::max();

  std::unique_ptr<engine::HttpClient> http_;
  std::thread thread_;
  std::condition_variable wake_;
  bool pending_ = false;
  std::chrono::steady_clock::time_point pendingSince_{};
  bool stopping_ = false;
  std::chrono::steady_clock::time_point stopDeadline_{};
};
