#include "analytics/CollectorClient.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/http/Gzip.h"
#include "engine/http/HttpClient.h"
#include "engine/http/Signing.h"

namespace {

bool AllHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

double SystemClock() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// How many of a batch's events a 400 answer reports as rejected.
int RejectedCount(const std::string& body, int batch) {
  const auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_array() && !json.empty()) return std::min(batch, static_cast<int>(json.size()));
  if (json.is_object() && json.contains("errors") && json["errors"].is_array() && !json["errors"].empty())
    return std::min(batch, static_cast<int>(json["errors"].size()));
  return batch;
}

}  // namespace

std::string CollectorKeys::Problem() const {
  if (gameKey.size() != 32 || !AllHex(gameKey)) return "game key";
  if (secretKey.size() != 40 || !AllHex(secretKey)) return "secret key";
  return {};
}

CollectorClient::CollectorClient(AnalyticsDatabase& database, CollectorOptions options)
    : db_(database), options_(std::move(options)), device_(CollectorEvent::Device::Current()) {
  if (!options_.clock) options_.clock = &SystemClock;
  random_.seed(options_.seed ? options_.seed : std::random_device{}() * 0x9E3779B97F4A7C15ull ^ std::random_device{}());
  options_.batchRows = std::clamp(options_.batchRows, 1, 500);
  batchRows_ = options_.batchRows;
  endpoint_ = options_.endpoint;
  db_.Cap(options_.queueCap);
  http_ = options_.makeHttp ? options_.makeHttp() : std::make_unique<engine::CurlHttpClient>();
}

CollectorClient::~CollectorClient() { Stop(std::chrono::milliseconds(0)); }

double CollectorClient::Now() const { return options_.clock(); }

uint64_t CollectorClient::NextRandom() {
  std::lock_guard lock(mutex_);
  return random_();
}

void CollectorClient::Keys(const CollectorKeys& keys) {
  {
    std::lock_guard lock(mutex_);
    if (keys == keys_) return;
    keys_ = keys;
    keysRefused_ = false;
    initialised_ = false;
    failures_ = 0;
    pending_ = true;
  }
  wake_.notify_all();
}

void CollectorClient::Endpoint(std::string endpoint) {
  std::lock_guard lock(mutex_);
  while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
  endpoint_ = std::move(endpoint);
  initialised_ = false;
}

std::string CollectorClient::Url(std::string_view path) const {
  return endpoint_ + "/v2/" + keys_.gameKey + "/" + std::string(path);
}

// --- tracking (game thread) ------------------------------------------------------------------

void CollectorClient::CloseCutOffSession() {
  const auto id = db_.State("session_id");
  if (!id) return;
  // A session left open by a crash ends at its last event.
  const double start = AnalyticsDatabase::StateNumber("session_start", db_.State("session_start"), Now());
  const double last = AnalyticsDatabase::StateNumber("session_last", db_.State("session_last"), start);
  CollectorEvent::Session cut = session_;
  cut.sessionId = *id;
  cut.sessionNum = static_cast<long long>(db_.Counter("session_num"));
  const long long length = std::max(0ll, std::llround(last - start));
  db_.Append(last, CollectorEvent::Body(device_, cut, "session_end", "\"length\":" + std::to_string(length)));
  db_.EraseState("session_id");
}

void CollectorClient::EnsureSession() {
  if (sessionOpen_) return;
  if (session_.userId.empty()) {
    auto user = db_.State("user_id");
    if (!user) {
      user = CollectorEvent::Uuid([this] { return NextRandom(); });
      db_.State("user_id", *user);
    }
    session_.userId = *user;
  }
  CloseCutOffSession();
  const double now = Now();
  db_.AddToCounter("session_num", 1);
  session_.sessionNum = static_cast<long long>(db_.Counter("session_num"));
  session_.sessionId = CollectorEvent::Uuid([this] { return NextRandom(); });
  sessionStart_ = now;
  sessionOpen_ = true;
  db_.State("session_start", std::to_string(now));
  db_.State("session_last", std::to_string(now));
  db_.State("session_id", session_.sessionId);
  db_.Append(now, CollectorEvent::Body(device_, session_, "user", {}));
}

void CollectorClient::EndSessionAt(double lastActivity) {
  if (!sessionOpen_) return;
  const long long length = std::max(0ll, std::llround(lastActivity - sessionStart_));
  db_.Append(lastActivity, CollectorEvent::Body(device_, session_, "session_end", "\"length\":" + std::to_string(length)));
  db_.EraseState("session_id");
  sessionOpen_ = false;
  {
    std::lock_guard lock(mutex_);
    pending_ = true;
  }
  wake_.notify_all();
}

void CollectorClient::EndSession() { EndSessionAt(pausedAt_ ? *pausedAt_ : Now()); }

void CollectorClient::Pause(bool paused) {
  if (paused) {
    if (!pausedAt_) pausedAt_ = Now();
    return;
  }
  if (!pausedAt_) return;
  const double pausedAt = *pausedAt_;
  pausedAt_.reset();
  if (sessionOpen_ && Now() - pausedAt > options_.sessionTimeout) {
    EndSessionAt(pausedAt);
    EnsureSession();
  }
}

bool CollectorClient::Enqueue(std::string_view category, std::string_view extra) {
  EnsureSession();
  const double now = Now();
  const int dropped = db_.Append(now, CollectorEvent::Body(device_, session_, category, extra), now);
  if (dropped > 0 && !capWarned_) {
    capWarned_ = true;
    engine::Log::Warning("analytics: the event queue is full (" + std::to_string(db_.Cap()) +
                         " events); the oldest are dropped to make room");
  }
  {
    std::lock_guard lock(mutex_);
    pending_ = true;
  }
  wake_.notify_all();
  return true;
}

bool CollectorClient::TrackProgression(std::string_view status, std::string_view level, std::optional<int> score) {
  std::string id = std::string(status) + ":" + std::string(level);
  if (!CollectorEvent::ValidName(level, 1) || !CollectorEvent::ValidName(id, 2)) {
    db_.AddToCounter("refused", 1);
    engine::Log::Warning("analytics: a progression event was refused: a level name must be 1 to 64 letters, digits, "
                         "spaces or -_.()!?");
    return false;
  }
  std::string extra = "\"event_id\":" + CollectorEvent::Quote(id);
  if (score) extra += ",\"score\":" + std::to_string(*score);
  return Enqueue("progression", extra);
}

bool CollectorClient::TrackDesign(std::string_view eventId, std::optional<double> value) {
  if (!CollectorEvent::ValidName(eventId, 5)) {
    db_.AddToCounter("refused", 1);
    engine::Log::Warning("analytics: a design event was refused: its name must be up to 5 ':'-separated parts of 1 to "
                         "64 letters, digits, spaces or -_.()!?");
    return false;
  }
  std::string extra = "\"event_id\":" + CollectorEvent::Quote(eventId);
  if (value && std::isfinite(*value)) extra += ",\"value\":" + nlohmann::json(*value).dump();
  return Enqueue("design", extra);
}

void CollectorClient::ClearQueue() { db_.Clear(); }

CollectorStats CollectorClient::Stats() {
  CollectorStats s;
  s.stored = db_.Count();
  s.sent = db_.Counter("sent");
  s.rejected = db_.Counter("rejected");
  s.dropped = db_.Counter("dropped");
  s.refused = db_.Counter("refused");
  std::lock_guard lock(mutex_);
  s.lastAnswer = lastAnswer_;
  return s;
}

std::optional<double> CollectorClient::ServerOffset() {
  std::lock_guard lock(mutex_);
  return offset_;
}

// --- delivery (sender thread) ----------------------------------------------------------------

CollectorClient::Step CollectorClient::Fail(std::string answer) {
  std::lock_guard lock(mutex_);
  lastAnswer_ = std::move(answer);
  ++failures_;
  const double delay = std::min(options_.backoffCap, options_.backoffBase * std::pow(2.0, std::min(failures_ - 1, 30)));
  // Jitter keeps many clients that failed together from retrying together.
  const double jitter = 0.5 + 0.5 * std::uniform_real_distribution<double>(0.0, 1.0)(random_);
  return {Outcome::Retry, 0, delay * jitter};
}

CollectorClient::Step CollectorClient::RefuseKeys() {
  {
    std::lock_guard lock(mutex_);
    keysRefused_ = true;
    lastAnswer_ = "401";
  }
  engine::Log::Error("analytics: the collector refused the keys (401); sending is paused until the keys change");
  if (onKeysRefused) onKeysRefused();
  return {Outcome::Unauthorized};
}

CollectorClient::Step CollectorClient::DeliverOnce() {
  CollectorKeys keys;
  std::string url;
  bool needInit = false;
  {
    std::lock_guard lock(mutex_);
    if (keys_.Empty() || !keys_.Problem().empty()) {
      if (keys_.Empty() && !keysMissingWarned_) {
        keysMissingWarned_ = true;
        engine::Log::Warning("analytics: no collector keys (set HERD_GA_GAME_KEY and HERD_GA_SECRET_KEY, or the "
                             "settings asset); events are stored and not sent");
      }
      return {};
    }
    if (keysRefused_) return {Outcome::Unauthorized};
    if (serverDisabled_) return {Outcome::Disabled};
    keys = keys_;
    needInit = !initialised_;
  }

  auto post = [&](std::string_view path, const std::string& json) {
    engine::HttpRequest request;
    {
      std::lock_guard lock(mutex_);
      request.url = Url(path);
    }
    request.body = engine::GzipCompress(json);
    request.headers = {{"Content-Type", "application/json"},
                       {"Content-Encoding", "gzip"},
                       {"Authorization", engine::Base64Encode(engine::HmacSha256(keys.secretKey, request.body))}};
    request.connectTimeout = options_.connectTimeout;
    request.totalTimeout = options_.totalTimeout;
    request.cancelled = [this] {
      if (cutOff_) return true;
      std::lock_guard lock(mutex_);
      if (stopping_ && std::chrono::steady_clock::now() >= stopDeadline_) cutOff_ = true;
      return cutOff_.load();
    };
    return http_->Post(request);
  };
  auto answerText = [](const engine::HttpResponse& r) {
    return r.status ? std::to_string(r.status) : r.timedOut ? std::string("timeout") : std::string("no answer");
  };

  if (needInit) {
    const std::string body = "{\"platform\":" + CollectorEvent::Quote(device_.platform) +
                             ",\"os_version\":" + CollectorEvent::Quote(device_.osVersion) +
                             ",\"sdk_version\":" + CollectorEvent::Quote(device_.sdkVersion) + "}";
    const double sentAt = Now();
    const engine::HttpResponse r = post("init", body);
    if (r.status == 401) return RefuseKeys();
    if (r.status != 200) return Fail(answerText(r));
    const auto json = nlohmann::json::parse(r.body, nullptr, false);
    std::lock_guard lock(mutex_);
    lastAnswer_ = "200";
    failures_ = 0;
    initialised_ = true;
    offset_ = 0.0;
    if (json.is_object() && json.contains("server_ts") && json["server_ts"].is_number())
      offset_ = json["server_ts"].get<double>() - (sentAt + Now()) / 2;
    if (json.is_object() && json.contains("enabled") && json["enabled"].is_boolean() && !json["enabled"].get<bool>()) {
      serverDisabled_ = true;
      engine::Log::Warning("analytics: the collector disabled sending for this game; events stay stored");
      return {Outcome::Disabled};
    }
  }

  int rowsLimit;
  double offset;
  {
    std::lock_guard lock(mutex_);
    rowsLimit = batchRows_;
    offset = offset_.value_or(0.0);
  }
  const auto rows = db_.Oldest(rowsLimit, options_.batchBytes);
  if (rows.empty()) return {};
  std::string json = "[";
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) json += ',';
    json += CollectorEvent::WithTimestamp(rows[i].body, std::llround(rows[i].clientTime + offset));
  }
  json += ']';
  std::vector<int64_t> ids;
  ids.reserve(rows.size());
  for (const auto& row : rows) ids.push_back(row.id);
  const int n = static_cast<int>(rows.size());

  const engine::HttpResponse r = post("events", json);
  switch (r.status) {
    case 200: {
      db_.Delete(ids);
      db_.AddToCounter("sent", n);
      std::lock_guard lock(mutex_);
      lastAnswer_ = "200";
      failures_ = 0;
      batchRows_ = options_.batchRows;
      return {Outcome::Delivered, n};
    }
    case 400: {
      // The collector processed the batch: what it rejected would be rejected again.
      const int rejected = RejectedCount(r.body, n);
      db_.Delete(ids);
      db_.AddToCounter("rejected", rejected);
      db_.AddToCounter("sent", n - rejected);
      engine::Log::Warning("analytics: the collector rejected " + std::to_string(rejected) + " of " + std::to_string(n) +
                           " events (400)");
      std::lock_guard lock(mutex_);
      lastAnswer_ = "400";
      failures_ = 0;
      return {Outcome::Rejected, n};
    }
    case 401:
      return RefuseKeys();
    case 413: {
      if (n == 1) {
        // One event alone is too large: it can never be delivered.
        db_.Delete(ids);
        db_.AddToCounter("rejected", 1);
        engine::Log::Warning("analytics: the collector refused an event as too large (413); it is dropped");
        std::lock_guard lock(mutex_);
        lastAnswer_ = "413";
        return {Outcome::Rejected, 1};
      }
      std::lock_guard lock(mutex_);
      batchRows_ = std::max(1, n / 2);
      lastAnswer_ = "413";
      return {Outcome::Split, 0};
    }
    default:
      return Fail(answerText(r));
  }
}

// --- the sender thread -----------------------------------------------------------------------

void CollectorClient::Start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
    cutOff_ = false;
    pending_ = true;
  }
  thread_ = std::thread([this] { Loop(); });
}

void CollectorClient::Loop() {
  using Clock = std::chrono::steady_clock;
  // A retry time, or none (time_point::max()) while waiting for events.
  Clock::time_point retryAt = Clock::time_point::max();
  bool draining = false;
  std::unique_lock lock(mutex_);
  while (true) {
    const bool retrying = retryAt != Clock::time_point::max();
    if (retrying)
      wake_.wait_until(lock, retryAt, [&] { return stopping_ || Clock::now() >= retryAt; });
    else
      wake_.wait(lock, [&] { return stopping_ || pending_; });
    if (stopping_) break;
    if (!retrying && !draining && options_.gatherDelay > 0) {
      const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.gatherDelay));
      wake_.wait_until(lock, until, [&] { return stopping_; });
      if (stopping_) break;
    }
    pending_ = false;
    retryAt = Clock::time_point::max();
    lock.unlock();
    const Step step = DeliverOnce();
    lock.lock();
    draining = step.outcome == Outcome::Delivered || step.outcome == Outcome::Rejected || step.outcome == Outcome::Split;
    if (draining)
      pending_ = true;  // more may be waiting
    else if (step.outcome == Outcome::Retry)
      retryAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(step.retryIn));
  }
  // The last delivery: whatever fits in the grace; the rest stays stored for the next run.
  while (!cutOff_ && Clock::now() < stopDeadline_) {
    lock.unlock();
    const Step step = DeliverOnce();
    lock.lock();
    if (step.outcome != Outcome::Delivered && step.outcome != Outcome::Rejected && step.outcome != Outcome::Split) break;
  }
}

void CollectorClient::Stop(std::chrono::milliseconds grace) {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    stopDeadline_ = std::chrono::steady_clock::now() + grace;
    if (grace.count() <= 0) cutOff_ = true;
  }
  wake_.notify_all();
  thread_.join();
}
