#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

/// A stand-in for the analytics service's REST collector on 127.0.0.1 (a free port), for tests.
/// It checks each request's signature (base64 HMAC-SHA256 of the gzipped body with the secret
/// key) and every event's required fields, records what it accepted, and answers as told.
/// An endpoint on a loopback port that was free a moment ago: nothing listens there.
std::string ClosedPortEndpoint();

class LoopbackCollector {
 public:
  enum class Mode {
    Accept,        // 200
    RejectSome,    // 400 with one error entry per event whose id starts with "Bad"
    Unauthorized,  // 401
    TooLarge,      // 413 for batches of more than `maxBatch` events, 200 otherwise
    ServerError,   // 500
    Hang,          // no answer until Release() or the server stops
    RecordThenHang // records the batch as received, then hangs
  };

  LoopbackCollector(std::string gameKey, std::string secretKey);
  ~LoopbackCollector();

  /// "http://127.0.0.1:<port>".
  std::string Endpoint() const;
  void SetMode(Mode mode);
  void SetMaxBatch(int events) { maxBatch_ = events; }
  /// Accepted batches are recorded at once and answered this much later (a slow collector).
  void SetReplyDelay(std::chrono::milliseconds delay) { replyDelay_ = delay; }
  void SetServerTime(double serverTs) { serverTs_ = serverTs; }
  void SetKeys(std::string gameKey, std::string secretKey);
  /// Lets hanging requests go (they are answered 500).
  void Release();
  /// Waits until a batch recorded in RecordThenHang mode is being held (since the last
  /// Release); false if none came within `seconds` (a guard against a stuck test, not a pace).
  bool WaitForHeldBatch(double seconds);
  /// Waits until `posts` event batches have been answered 200 in all, or an event with id
  /// `last` has been answered (nothing more may come then); false after `seconds`.
  bool WaitForAnswered(int posts, const std::string& last, double seconds);

  /// How often each event id was recorded.
  std::map<std::string, int> CountsById();
  /// How often each "event_uuid" was recorded (events without one are not counted).
  std::map<std::string, int> CountsByUuid();
  /// Every recorded event, as its JSON text.
  std::vector<std::string> Events();
  int InitCalls() const { return initCalls_; }
  int EventPosts() const { return eventPosts_; }
  /// Problems found in requests (bad signature, missing fields); empty when all were sound.
  std::vector<std::string> Problems();
  /// Every Authorization value received.
  std::vector<std::string> Signatures();

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable released_;
  int releases_ = 0;  // each Release lets every request held before it go
  int held_ = 0;  // batches held since the last Release
  Mode mode_ = Mode::Accept;
  int maxBatch_ = 1;
  std::atomic<std::chrono::milliseconds> replyDelay_{std::chrono::milliseconds(0)};
  std::atomic<double> serverTs_{0};
  std::string gameKey_, secretKey_;
  std::map<std::string, int> counts_, uuids_;
  std::vector<std::string> events_, problems_, signatures_;
  std::atomic<int> initCalls_{0}, eventPosts_{0};
  int answered_ = 0;
  std::map<std::string, int> answeredIds_;
};

/// A server on 127.0.0.1 that accepts each connection, reads a little and resets it.
class ResettingServer {
 public:
  ResettingServer();
  ~ResettingServer();
  std::string Endpoint() const;

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
