/*
 * Serves an HTTP collector on a loopback port from a background thread and records what clients
 * send it. Each request first has its signature checked; the current mode then decides whether an
 * event batch is refused, recorded, held or answered late. Handlers and test code share the
 * records under one mutex, and one condition variable serves both held requests and waiting tests.
 * A second, raw socket server resets each connection it accepts, for clients that must cope with a
 * broken link.
 */
#include "support/LoopbackCollector.h"

#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/http/Gzip.h"
#include "engine/http/Signing.h"

std::string ClosedPortEndpoint() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  // The port is still 0 here, so the system picks a free one, which getsockname then reads back.
  bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &length);
  close(probe);
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
}


LoopbackCollector::LoopbackCollector(std::string gameKey, std::string secretKey)
    : server_(std::make_unique<httplib::Server>()), gameKey_(std::move(gameKey)), secretKey_(std::move(secretKey)) {
  // Takes the mutex itself, so handlers must call it before they lock; the mutex is not recursive.
  auto check = [this](const httplib::Request& req, std::string& key) {
    std::lock_guard lock(mutex_);
    key = secretKey_;
    const std::string auth = req.get_header_value("Authorization");
    signatures_.push_back(auth);
    if (req.get_header_value("Content-Encoding") != "gzip") problems_.push_back("body not gzipped");
    // The server hands over the inflated body; the client's gzip is deterministic, so the
    // bytes it signed are those of compressing it again.
    const std::string sent = engine::GzipCompress(req.body);
    return auth == engine::Base64Encode(engine::HmacSha256(key, sent));
  };
  server_->Post(R"(/v2/([^/]+)/init)", [this, check](const httplib::Request& req, httplib::Response& res) {
    ++initCalls_;
    std::string key;
    const bool signedWell = check(req, key);
    Mode mode;
    {
      std::lock_guard lock(mutex_);
      mode = mode_;
      // A wrong game key in the path or a bad signature overrides whatever mode the test has set.
      if (req.matches[1] != gameKey_ || !signedWell) mode = Mode::Unauthorized;
    }
    // Only Unauthorized changes the answer to init; the other modes act on event posts alone.
    if (mode == Mode::Unauthorized) {
      res.status = 401;
      return;
    }
    res.status = 200;
    res.set_content(nlohmann::json{{"enabled", true}, {"server_ts", serverTs_.load()}, {"flags", nlohmann::json::array()}}.dump(),
                    "application/json");
  });
  server_->Post(R"(/v2/([^/]+)/events)", [this, check](const httplib::Request& req, httplib::Response& res) {
    ++eventPosts_;
    std::string key;
    const bool signedWell = check(req, key);
    std::unique_lock lock(mutex_);
    Mode mode = mode_;
    if (req.matches[1] != gameKey_ || !signedWell) mode = Mode::Unauthorized;
    // With exceptions turned off, malformed JSON gives a discarded value, which the array test
    // below catches.
    const auto batch = nlohmann::json::parse(req.body, nullptr, false);
    if (!batch.is_array()) {
      problems_.push_back("body is not a JSON array");
      res.status = 400;
      return;
    }
    // These modes refuse the batch before anything is recorded. With a limit of 1, TooLarge
    // refuses two events with 413 but lets a single event through to be recorded.
    if (mode == Mode::Unauthorized || mode == Mode::ServerError || mode == Mode::Hang ||
        (mode == Mode::TooLarge && static_cast<int>(batch.size()) > maxBatch_)) {
      if (mode == Mode::Hang) {
        // Remembering the release count at entry means that only a later Release ends the wait.
        // Other notifications on the same condition variable leave the count unchanged, and the
        // request sleeps on.
        const int entered = releases_;
        released_.wait(lock, [&] { return releases_ != entered; });
      }
      res.status = mode == Mode::Unauthorized ? 401 : mode == Mode::TooLarge ? 413 : 500;
      return;
    }
    nlohmann::json errors = nlohmann::json::array();
    for (const auto& event : batch) {
      for (const char* field : {"v", "user_id", "session_id", "session_num", "client_ts", "sdk_version", "os_version",
                                "manufacturer", "device", "platform", "category"})
        if (!event.contains(field)) problems_.push_back(std::string("event without ") + field);
      std::string id = event.value("event_id", event.value("category", std::string()));
      // rfind with position 0 matches only at the start of the id, so "BadLevel" is refused and
      // "NotBad" is recorded.
      if (mode == Mode::RejectSome && id.rfind("Bad", 0) == 0) {
        errors.push_back({{"event", event}, {"errors", {{{"error_type", "invalid"}}}}});
        continue;
      }
      ++counts_[id];
      if (event.contains("event_uuid") && event["event_uuid"].is_string()) ++uuids_[event["event_uuid"].get<std::string>()];
      events_.push_back(event.dump());
    }
    // The events are already recorded at this point, although the client will see a 500; a client
    // that sends the batch again raises the same counts a second time.
    if (mode == Mode::RecordThenHang) {
      ++held_;
      // Wakes WaitForHeldBatch, which shares this condition variable with the held requests.
      released_.notify_all();
      const int entered = releases_;
      released_.wait(lock, [&] { return releases_ != entered; });
      res.status = 500;
      return;
    }
    // The other events of the batch stay recorded, and the post does not count as answered.
    if (!errors.empty()) {
      res.status = 400;
      res.set_content(errors.dump(), "application/json");
      return;
    }
    // The predicate stays false, so notifications cannot cut the delay short, and the wait gives
    // up the mutex so that tests can read the records meanwhile.
    if (const auto delay = replyDelay_.load(); delay.count() > 0) released_.wait_for(lock, delay, [] { return false; });
    res.status = 200;
    res.set_content("{}", "application/json");
    ++answered_;
    for (const auto& event : batch) ++answeredIds_[event.value("event_id", std::string())];
    released_.notify_all();
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop before the accept loop runs would be lost, and the loop would never end.
  while (!server_->is_running()) std::this_thread::yield();
}

LoopbackCollector::~LoopbackCollector() {
  // Held handlers must be let go first, or the server thread could not finish and the join would
  // block.
  Release();
  server_->stop();
  thread_.join();
}

std::string LoopbackCollector::Endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackCollector::SetMode(Mode mode) {
  std::lock_guard lock(mutex_);
  mode_ = mode;
}

void LoopbackCollector::SetKeys(std::string gameKey, std::string secretKey) {
  std::lock_guard lock(mutex_);
  gameKey_ = std::move(gameKey);
  secretKey_ = std::move(secretKey);
}

void LoopbackCollector::Release() {
  {
    std::lock_guard lock(mutex_);
    ++releases_;
    // Batches held before this release no longer count, so WaitForHeldBatch waits for a new one.
    held_ = 0;
  }
  released_.notify_all();
}

bool LoopbackCollector::WaitForHeldBatch(double seconds) {
  std::unique_lock lock(mutex_);
  return released_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return held_ > 0; });
}

bool LoopbackCollector::WaitForAnswered(int posts, const std::string& last, double seconds) {
  std::unique_lock lock(mutex_);
  // The condition is tested before sleeping, so posts answered before the call count as well.
  return released_.wait_for(lock, std::chrono::duration<double>(seconds),
                            [&] { return answered_ >= posts || answeredIds_.count(last) > 0; });
}

std::map<std::string, int> LoopbackCollector::CountsById() {
  std::lock_guard lock(mutex_);
  return counts_;
}

std::map<std::string, int> LoopbackCollector::CountsByUuid() {
  std::lock_guard lock(mutex_);
  return uuids_;
}

std::vector<std::string> LoopbackCollector::Events() {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<std::string> LoopbackCollector::Problems() {
  std::lock_guard lock(mutex_);
  return problems_;
}

std::vector<std::string> LoopbackCollector::Signatures() {
  std::lock_guard lock(mutex_);
  return signatures_;
}

ResettingServer::ResettingServer() {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(listener_, 8);
  socklen_t length = sizeof addr;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      // The 50 ms timeout lets an idle loop notice `stop_`; a blocking accept would keep the
      // destructor waiting in join.
      if (poll(&p, 1, 50) <= 0) continue;
      const int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      char buffer[512];
      pollfd c{connection, POLLIN, 0};
      // Waits up to a second for the client's first bytes, so the reset normally arrives after a
      // request has begun.
      if (poll(&c, 1, 1000) > 0) (void)!read(connection, buffer, sizeof buffer);
      // A zero linger time makes close send a reset instead of an orderly end.
      linger l{1, 0};
      setsockopt(connection, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      close(connection);
    }
  });
}

ResettingServer::~ResettingServer() {
  stop_ = true;
  // The loop uses the listener until it ends, so the socket is closed only after the join.
  thread_.join();
  close(listener_);
}

std::string ResettingServer::Endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }
