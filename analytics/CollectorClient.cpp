/*
 * Stores tracked events in the analytics database on the game's thread and delivers them in
 * gzipped, signed batches from the sender's side, which is a thread of its own or a frame loop
 * calling Pump. A tracked event opens a session if none is open, is appended to the queue, and
 * sets a pending flag that gives the sender a due time. The sender's state machine goes from Begin
 * through an HTTP exchange to Finish, whose outcome Schedule turns into the next due time; an
 * /init exchange must succeed before event batches go out. Keys, endpoint, back-off state, the
 * pending flag and the random generators are shared between both sides under mutex_, while the
 * running exchange and the due time belong to the sender alone.
 */
#include "analytics/CollectorClient.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <cmath>

#include "engine/Log.h"
#include "engine/http/Gzip.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/Platform.h"
#include "engine/http/Signing.h"

namespace {

// An empty text passes, so callers check the length as well. The ranges are spelled out so that
// the result does not depend on the locale.
bool AllHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// Seconds since 1970 with their fraction, the unit of the database's client times.
double SystemClock() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// How many of a batch's events a 400 answer reports as rejected.
int RejectedCount(const std::string& body, int batch) {
  // With exceptions switched off, an unreadable body gives a discarded value that is neither array
  // nor object, so it falls through to the last return and counts the whole batch.
  const auto json = nlohmann::json::parse(body, nullptr, false);
  // Capped at the batch, because the caller subtracts the result from the batch size to get the
  // accepted events: for 20 events, an array of 3 gives 3 and an array of 25 gives 20.
  if (json.is_array() && !json.empty()) return std::min(batch, static_cast<int>(json.size()));
  if (json.is_object() && json.contains("errors") && json["errors"].is_array() && !json["errors"].empty())
    return std::min(batch, static_cast<int>(json["errors"].size()));
  return batch;
}

}  // namespace

// Names the first key with a wrong length or a character that is not hexadecimal; an empty result
// means both have the right form. Begin sends nothing while this is not empty.
std::string CollectorKeys::Problem() const {
  if (gameKey.size() != 32 || !AllHex(gameKey)) return "game key";
  if (secretKey.size() != 40 || !AllHex(secretKey)) return "secret key";
  return {};
}

// Works on a copy, so the original keeps its letter case. The characters pass through unsigned
// char because tolower is undefined for negative values.
CollectorKeys CollectorKeys::Normalised() const {
  CollectorKeys keys = *this;
  for (std::string* key : {&keys.gameKey, &keys.secretKey})
    std::transform(key->begin(), key->end(), key->begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return keys;
}

CollectorClient::CollectorClient(AnalyticsDatabase& database, CollectorOptions options)
    : db_(database), options_(std::move(options)), device_(CollectorEvent::Device::Current()) {
  if (!options_.clock) options_.clock = &SystemClock;
  // random_device yields 32 bits at a time, so two draws are mixed into a 64-bit seed. A seed from
  // the options makes user ids, session ids and back-off jitter repeatable.
  random_.seed(options_.seed ? options_.seed : std::random_device{}() * 0x9E3779B97F4A7C15ull ^ std::random_device{}());
  // Event uuids have their own generator that ignores the seed option: a fixed seed must not
  // produce the same event_uuids in two runs, since the collector tells duplicates by them.
  eventIds_.seed(std::random_device{}() * 0x9E3779B97F4A7C15ull ^ std::random_device{}());
  // At least one row, or a batch could never make progress. batchRows_ starts at this value,
  // shrinks after a 413 and returns to it after a 200.
  options_.batchRows = std::clamp(options_.batchRows, 1, 500);
  batchRows_ = options_.batchRows;
  endpoint_ = options_.endpoint;
  db_.Cap(options_.queueCap);
  http_ = options_.makeHttp ? options_.makeHttp() : engine::MakeHttpClient();
}

// The thread must be joined before the members go, as destroying a joinable std::thread ends the
// program. With no grace the deadline has passed at once, so no last delivery is tried.
CollectorClient::~CollectorClient() { Stop(std::chrono::milliseconds(0)); }

double CollectorClient::Now() const { return options_.clock(); }

// Called from the game's thread for new events and from the sender for request ids, hence the
// lock. The lambda draws from eventIds_ directly, since the lock is already held for the whole
// uuid.
std::string CollectorClient::EventUuid() {
  std::lock_guard lock(mutex_);
  return CollectorEvent::Uuid([this] { return eventIds_(); });
}

// Locks for each draw, because Fail uses the same generator for its jitter on the sender's side.
uint64_t CollectorClient::NextRandom() {
  std::lock_guard lock(mutex_);
  return random_();
}

void CollectorClient::Keys(const CollectorKeys& keys) {
  {
    std::lock_guard lock(mutex_);
    // Setting the same keys again changes nothing, so it neither lifts a refusal nor resets the
    // back-off.
    if (keys == keys_) return;
    keys_ = keys;
    keysRefused_ = false;
    initialised_ = false;
    failures_ = 0;
    // After a 401 the sender has no due time of its own; the pending flag gives it one, so the new
    // keys are tried without waiting for another event.
    pending_ = true;
  }
  wake_.notify_all();
}

// Trailing slashes go because Url adds its own before "v2". The new endpoint has to answer /init
// before it gets events.
void CollectorClient::Endpoint(std::string endpoint) {
  std::lock_guard lock(mutex_);
  while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
  endpoint_ = std::move(endpoint);
  initialised_ = false;
}

// Reads the endpoint and the game key, both guarded by mutex_, so the caller must hold the lock,
// as StartRequest does.
std::string CollectorClient::Url(std::string_view path) const {
  return endpoint_ + "/v2/" + keys_.gameKey + "/" + std::string(path);
}

// --- tracking (game thread) ------------------------------------------------------------------

void CollectorClient::WarnStoreFailure(const engine::Result<void>& stored) {
  // One warning for each run of failures: a success re-arms it, so a disk that fills up, recovers
  // and fills up again is reported twice.
  if (stored) {
    storeFailing_ = false;
    return;
  }
  if (storeFailing_) return;
  storeFailing_ = true;
  engine::Log::Warning("analytics: events cannot be stored (" + stored.Error() +
                       "); they are kept in memory and sent from there until quit");
}

// A stored "session_id" is the sign of an unclosed session, as closing one erases it. The copy of
// session_ supplies the user id, so that must be set before this runs.
void CollectorClient::CloseCutOffSession() {
  const auto id = db_.State("session_id");
  if (!id) return;
  // A session left open by a crash ends at its last event.
  const double start = AnalyticsDatabase::StateNumber("session_start", db_.State("session_start"), Now());
  // Without a stored last activity the session ends at its start, with length 0.
  const double last = AnalyticsDatabase::StateNumber("session_last", db_.State("session_last"), start);
  CollectorEvent::Session cut = session_;
  cut.sessionId = *id;
  cut.sessionNum = static_cast<long long>(db_.Counter("session_num"));
  // Clamped because the device's clock can be set back between the two times. A start of 1000.0
  // and a last activity of 1090.6 give a length of 91.
  const long long length = std::max(0ll, std::llround(last - start));
  WarnStoreFailure(db_.CloseSession(last, EventUuid(),
                                    CollectorEvent::Body(device_, cut, "session_end", {{"length", length}})));
}

// Opens a session unless one is open. The order matters: the user id first, since every event body
// carries it, then the end of a cut-off session, then the new one.
void CollectorClient::EnsureSession() {
  if (sessionOpen_) return;
  if (session_.userId.empty()) {
    auto user = db_.State("user_id");
    if (!user) {
      user = CollectorEvent::Uuid([this] { return NextRandom(); });
      // Unstored, the id still serves this run; the failure shows with the session's event.
      (void)db_.State("user_id", *user);
    }
    session_.userId = *user;
  }
  // Must come before the new session is stored, since it reads the old session's id, number and
  // times from the same state keys that OpenSession overwrites.
  CloseCutOffSession();
  const double now = Now();
  session_.sessionNum = static_cast<long long>(db_.Counter("session_num")) + 1;
  session_.sessionId = CollectorEvent::Uuid([this] { return NextRandom(); });
  sessionStart_ = now;
  // Set whatever the outcome of the write below: a failed write leaves the event in memory, and
  // the session goes on.
  sessionOpen_ = true;
  WarnStoreFailure(db_.OpenSession(now, session_.sessionNum, session_.sessionId,
                                   EventUuid(),
                                   CollectorEvent::Body(device_, session_, "user")));
}

// Takes the time of the last activity instead of the current one, so that time spent paused does
// not lengthen the session.
void CollectorClient::EndSessionAt(double lastActivity) {
  if (!sessionOpen_) return;
  const long long length = std::max(0ll, std::llround(lastActivity - sessionStart_));
  WarnStoreFailure(db_.CloseSession(lastActivity, EventUuid(),
                                    CollectorEvent::Body(device_, session_, "session_end", {{"length", length}})));
  sessionOpen_ = false;
  {
    std::lock_guard lock(mutex_);
    // Keeps the time of the first waiting event. Moving it with each new one would let a steady
    // stream of events put off sending without end.
    if (!pending_) pendingSince_ = std::chrono::steady_clock::now();
    pending_ = true;
  }
  wake_.notify_all();
}

void CollectorClient::EndSession() { EndSessionAt(pausedAt_ ? *pausedAt_ : Now()); }

void CollectorClient::Pause(bool paused) {
  if (paused) {
    // A repeated pause keeps the first time, so the whole absence counts.
    if (!pausedAt_) pausedAt_ = Now();
    return;
  }
  if (!pausedAt_) return;
  const double pausedAt = *pausedAt_;
  pausedAt_.reset();
  // With a timeout of 30, a pause at 100 and a return at 140 end the session at 100 and open a new
  // one; a return at 130 continues the old one, as the limit itself does not count.
  if (sessionOpen_ && Now() - pausedAt > options_.sessionTimeout) {
    EndSessionAt(pausedAt);
    EnsureSession();
  }
}

// Reports true even when the write failed, because the database then keeps the event in memory and
// it is still delivered. Only the Track functions refuse events, before they get here.
bool CollectorClient::Enqueue(std::string_view category, const nlohmann::ordered_json& extra) {
  EnsureSession();
  // Read after EnsureSession, which may store a session start first. The same time is stored as
  // the session's last activity, from which a cut-off session is closed in the next run.
  const double now = Now();
  const engine::Result<int> stored =
      db_.Append(now, EventUuid(),
                 CollectorEvent::Body(device_, session_, category, extra), now);
  WarnStoreFailure(stored ? engine::Result<void>() : engine::Result<void>(engine::Failure{stored.Error()}));
  if (stored && *stored > 0 && !capWarned_) {
    capWarned_ = true;
    engine::Log::Warning("analytics: the event queue is full (" + std::to_string(db_.Cap()) +
                         " events); the oldest are dropped to make room");
  }
  {
    std::lock_guard lock(mutex_);
    if (!pending_) pendingSince_ = std::chrono::steady_clock::now();
    pending_ = true;
  }
  wake_.notify_all();
  return true;
}

bool CollectorClient::TrackProgression(std::string_view status, std::string_view level, std::optional<int> score) {
  std::string id = std::string(status) + ":" + std::string(level);
  // The level is checked as a single name and then the joined id as two parts, such as "Start:12".
  // A refused event never reaches Enqueue, so it opens no session.
  if (!CollectorEvent::ValidName(level, 1) || !CollectorEvent::ValidName(id, 2)) {
    (void)db_.AddToCounter("refused", 1);  // a count for the diagnostics screen only
    engine::Log::Warning("analytics: a progression event was refused: a level name must be 1 to 64 letters, digits, "
                         "spaces or -_.()!?");
    return false;
  }
  nlohmann::ordered_json extra = {{"event_id", id}};
  if (score) extra["score"] = *score;
  return Enqueue("progression", extra);
}

bool CollectorClient::TrackDesign(std::string_view eventId, std::optional<double> value) {
  if (!CollectorEvent::ValidName(eventId, 5)) {
    (void)db_.AddToCounter("refused", 1);  // a count for the diagnostics screen only
    engine::Log::Warning("analytics: a design event was refused: its name must be up to 5 ':'-separated parts of 1 to "
                         "64 letters, digits, spaces or -_.()!?");
    return false;
  }
  nlohmann::ordered_json extra = {{"event_id", eventId}};
  // JSON has no NaN or infinity, so such a value is left out and the event goes without it.
  if (value && std::isfinite(*value)) extra["value"] = *value;
  return Enqueue("design", extra);
}

void CollectorClient::ClearQueue() {
  if (engine::Result<void> cleared = db_.Clear(); !cleared)
    engine::Log::Warning("analytics: the queue cannot be cleared (" + cleared.Error() + ")");
}

// The database figures are read one by one under its own lock, before mutex_ is taken. They are
// not one snapshot: a delivery in between can show in some and not in others.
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

// Seconds to add to the client's clock to get the collector's. Empty until an /init has succeeded,
// and 0 when its answer held no usable time.
std::optional<double> CollectorClient::ServerOffset() {
  std::lock_guard lock(mutex_);
  return offset_;
}

// --- delivery (the sender's side: its thread, Pump or DeliverOnce) ----------------------------

namespace {

using Clock = std::chrono::steady_clock;

// [Units: s since 1970] 2020-01-01: no collector answers with an earlier clock.
constexpr double kEarliestServerTime = 1577836800.0;
constexpr double kTenYears = 10 * 365.25 * 86400;

// The steady clock counts in whole ticks, so a floating-point duration needs an explicit cast; the
// fraction of a tick is cut off.
Clock::duration Seconds(double seconds) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The fields a 400 answer names ("path", else "error_type" of each error), sorted and unique.
std::string RejectedFields(const std::string& body) {
  const auto json = nlohmann::json::parse(body, nullptr, false);
  std::vector<std::string> fields;
  auto collect = [&](const nlohmann::json& errors) {
    if (!errors.is_array()) return;
    for (const auto& error : errors) {
      if (!error.is_object()) continue;
      // Only the first of these keys that holds a string is taken, so an error adds at most one
      // name and the most precise one wins.
      for (const char* key : {"path", "field", "error_type"})
        if (error.contains(key) && error[key].is_string()) {
          fields.push_back(error[key].get<std::string>());
          break;
        }
    }
  };
  if (json.is_array())
    for (const auto& entry : json)
      if (entry.is_object() && entry.contains("errors")) collect(entry["errors"]);
  if (json.is_object() && json.contains("errors")) collect(json["errors"]);
  // unique removes only neighbours that are equal, so the sort has to come first: "b", "a", "b"
  // becomes "a, b".
  std::sort(fields.begin(), fields.end());
  fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
  std::string text;
  for (const auto& field : fields) text += (text.empty() ? "" : ", ") + field;
  return text.empty() ? std::string("none named") : text;
}

}  // namespace

// Counts a failure and works out the wait before the next try. It takes mutex_ itself, so no
// caller may hold the lock.
CollectorClient::Step CollectorClient::Fail(std::string answer) {
  std::lock_guard lock(mutex_);
  lastAnswer_ = std::move(answer);
  ++failures_;
  // The first failure waits the base delay, the second twice and the third four times that, up to
  // the cap. Jitter then scales the wait to between half and all of it, so the third lies between
  // 2 and 4 base delays. The limit of 30 keeps the power within bounds.
  const double delay = std::min(options_.backoffCap, options_.backoffBase * std::pow(2.0, std::min(failures_ - 1, 30)));
  // Jitter keeps many clients that failed together from retrying together.
  const double jitter = 0.5 + 0.5 * std::uniform_real_distribution<double>(0.0, 1.0)(random_);
  return {Outcome::Retry, 0, delay * jitter};
}

// Logs once per kind in each interval, so a long outage does not fill the log while a new kind of
// failure still shows at once. The back-off applies whether or not a line is written.
CollectorClient::Step CollectorClient::Failed(const std::string& kind, const std::string& answer, const std::string& line) {
  const double now = Now();
  auto logged = failureLogged_.find(kind);
  if (logged == failureLogged_.end() || now - logged->second >= kFailureLogInterval) {
    failureLogged_[kind] = now;
    engine::Log::Warning("analytics: " + line + "; the events stay queued and sending backs off");
  }
  return Fail(answer);
}

CollectorClient::Step CollectorClient::RefuseKeys() {
  {
    std::lock_guard lock(mutex_);
    keysRefused_ = true;
    lastAnswer_ = "401";
  }
  engine::Log::Error("analytics: the collector refused the keys (401); sending is paused until the keys change");
  // Called after the lock is released, so that the handler can call Keys, which takes it. It runs
  // on whichever thread drives the sender.
  if (onKeysRefused) onKeysRefused();
  return {Outcome::Unauthorized};
}

// Copies what it needs under the lock and compresses and signs outside it, so the game's thread is
// not held up by a large batch.
void CollectorClient::StartRequest(std::string_view path, const std::string& json) {
  engine::HttpRequest request;
  std::string secret;
  {
    std::lock_guard lock(mutex_);
    request.url = Url(path);
    secret = keys_.secretKey;
  }
  // Compression comes before signing, because the signature covers the compressed bytes exactly as
  // they are sent.
  request.body = engine::GzipCompress(json);
  request.headers = {{"Content-Type", "application/json"},
                     {"Content-Encoding", "gzip"},
                     {"Authorization", engine::Base64Encode(engine::HmacSha256(secret, request.body))}};
  request.connectTimeout = options_.connectTimeout;
  request.totalTimeout = options_.totalTimeout;
  http_->Start(request);
}

// Starts the next exchange: an /init when one is needed, otherwise a batch. Sending means that
// exchange_ is set and an answer is awaited; each other outcome means that nothing was started.
CollectorClient::Step CollectorClient::Begin() {
  // What grows with the queue runs here, never on the game's thread.
  if (!checked_) {
    // Set before the result is known, so a failed check is reported once and not repeated on each
    // delivery.
    checked_ = true;
    if (engine::Result<void> checked = db_.CheckAndTrim(); !checked)
      engine::Log::Warning("analytics: the queue could not be checked (" + checked.Error() + ")");
  }
  // Delivered rows whose delete failed hold back the file's rows, never the events kept in
  // memory: those still go, so that the session loses nothing before it quits.
  bool held = false;
  if (!undeleted_.empty()) {
    // Tries the postponed delete again with the counts that belong to it. While it fails, Oldest
    // is asked for memory rows only, or the delivered rows would be sent again.
    held = !db_.Delete(undeleted_, undeletedSent_, undeletedRejected_);
    if (!held) undeleted_.clear();
  }
  bool needInit = false;
  int rowsLimit = 0;
  double offset = 0;
  {
    std::lock_guard lock(mutex_);
    if (keys_.Empty() || !keys_.Problem().empty()) {
      if (keys_.Empty() && !keysMissingWarned_) {
        keysMissingWarned_ = true;
        // A build without keys is the usual case for a player: the log has it, not the console.
        engine::Log::Info("analytics: no collector keys (set HERD_GA_GAME_KEY and HERD_GA_SECRET_KEY, or the "
                             "settings asset); events are stored and not sent");
      }
      return {};
    }
    if (keysRefused_) return {Outcome::Unauthorized};
    if (serverDisabled_) return {Outcome::Disabled};
    needInit = !initialised_;
    rowsLimit = batchRows_;
    offset = offset_.value_or(0.0);
  }

  if (needInit) {
    const std::string body = CollectorEvent::Compact(
        {{"platform", device_.platform}, {"os_version", device_.osVersion}, {"sdk_version", device_.sdkVersion}});
    // The send time is kept because FinishInit needs both ends of the exchange to estimate the
    // clock offset.
    exchange_ = Exchange{true, {}, Now()};
    StartRequest("init", body);
    return {Outcome::Sending};
  }

  auto rows = db_.Oldest(rowsLimit, options_.batchBytes, held);
  // With a delete still outstanding, an empty result has to schedule a retry; otherwise the delete
  // would wait for the next new event.
  if (rows.empty()) return held ? Fail("held") : Step{};
  // Marked before it goes: after a kill, this batch is the one sent first, with the same uuids.
  const std::string requestId = EventUuid();
  // A failed mark does not stop the batch. Rows from an older queue may then still lack a uuid and
  // get one here, as the request needs one for each event.
  if (!db_.MarkSending(rows, requestId)) {
    for (auto& row : rows)
      if (row.uuid.empty()) row.uuid = EventUuid();
  }
  std::string json = "[";
  Exchange exchange{false, {}, Now()};
  exchange.ids.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) json += ',';
    // The offset is applied on sending, so events queued before the collector's time was known are
    // corrected too. A client time of 1000.4 with an offset of 2.3 is sent as 1003.
    json += CollectorEvent::WithTimestamp(rows[i].body, std::llround(rows[i].clientTime + offset), rows[i].uuid);
    exchange.ids.push_back(rows[i].id);
  }
  json += ']';
  exchange_ = std::move(exchange);
  StartRequest("events", json);
  return {Outcome::Sending};
}

// Needs a running exchange, whose kind decides how the answer is read.
CollectorClient::Step CollectorClient::Finish(const engine::HttpResponse& response) {
  const bool init = exchange_ && exchange_->init;
  Step step = init ? FinishInit(response) : FinishEvents(response);
  // A successful /init goes straight on to a batch, so exchange_ already describes that new
  // request and must not be reset.
  if (step.outcome == Outcome::Sending) return step;
  exchange_.reset();
  return step;
}

// Any 200 counts as initialised, even with an unreadable body; the offset is then 0. Other answers
// leave initialised_ false, so the next Begin sends /init again.
CollectorClient::Step CollectorClient::FinishInit(const engine::HttpResponse& r) {
  const double sentAt = exchange_->sentAt;
  exchange_.reset();
  if (r.status == 401) return RefuseKeys();
  if (r.status != 200) {
    if (r.status) return Failed(r.status >= 500 ? "5xx" : std::to_string(r.status), std::to_string(r.status),
                                "the collector answered " + std::to_string(r.status) + " to /init");
    const std::string kind = engine::HttpFaultName(r.fault);
    return Failed(kind, r.timedOut ? "timeout" : "no answer", "no answer from the collector's /init (" + kind + ": " + r.error + ")");
  }
  const auto json = nlohmann::json::parse(r.body, nullptr, false);
  const double now = Now();
  std::optional<double> serverTime;
  if (json.is_object() && json.contains("server_ts") && json["server_ts"].is_number())
    serverTime = json["server_ts"].get<double>();
  // A clock outside any sane window would stamp every event wrongly: the client's own is kept.
  const bool sane = serverTime && *serverTime >= kEarliestServerTime && *serverTime <= now + kTenYears;
  if (serverTime && !sane && !serverTimeWarned_) {
    serverTimeWarned_ = true;
    engine::Log::Warning("analytics: the collector's server_ts " + nlohmann::json(*serverTime).dump() +
                         " is outside 2020 to 10 years from now; the device's clock is used");
  }
  {
    std::lock_guard lock(mutex_);
    lastAnswer_ = "200";
    failures_ = 0;
    initialised_ = true;
    // The collector's time is compared with the middle of the exchange, taking both directions as
    // equally long. Sent at 100, answered at 104 and a server time of 112 give 112 - 102 = 10.
    offset_ = sane ? *serverTime - (sentAt + now) / 2 : 0.0;
    if (json.is_object() && json.contains("enabled") && json["enabled"].is_boolean() && !json["enabled"].get<bool>())
      serverDisabled_ = true;
  }
  if (serverDisabled_) {
    engine::Log::Warning("analytics: the collector disabled sending for this game; events stay stored");
    return {Outcome::Disabled};
  }
  // Returns Sending when a batch was started, which keeps the caller waiting for that answer.
  return Begin();
}

// Settles a batch by the answer's status: 200 and 400 remove its rows, a 413 shrinks the next
// batch, and everything else leaves the rows queued.
CollectorClient::Step CollectorClient::FinishEvents(const engine::HttpResponse& r) {
  const std::vector<int64_t> ids = std::move(exchange_->ids);
  exchange_.reset();
  const int n = static_cast<int>(ids.size());
  auto deleted = [&](int64_t sent, int64_t rejected) {
    engine::Result<void> done = db_.Delete(ids, sent, rejected);
    if (done) return true;
    // Delivered but still in the file: the file's rows wait until the delete goes through.
    undeleted_.clear();
    // Events kept in memory have negative ids and are no rows of the file, so they take no part in
    // the later delete.
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(undeleted_), [](int64_t id) { return id > 0; });
    undeletedSent_ = sent;
    undeletedRejected_ = rejected;
    engine::Log::Warning("analytics: delivered events cannot be deleted from the queue (" + done.Error() +
                         "); sending waits until they can be");
    return false;
  };
  switch (r.status) {
    case 200: {
      // Fail takes mutex_, so the lock below comes only after this path has returned.
      if (!deleted(n, 0)) return Fail("200");
      std::lock_guard lock(mutex_);
      lastAnswer_ = "200";
      failures_ = 0;
      batchRows_ = options_.batchRows;
      return {Outcome::Delivered, n};
    }
    case 400: {
      // The collector processed the batch: what it rejected would be rejected again.
      const int rejected = RejectedCount(r.body, n);
      // The two counts add up to the batch: 20 events with 3 rejected add 17 to "sent" and 3 to
      // "rejected".
      const bool gone = deleted(n - rejected, rejected);
      if (!rejectWarned_) {
        rejectWarned_ = true;
        engine::Log::Warning("analytics: the collector rejected " + std::to_string(rejected) + " of " + std::to_string(n) +
                             " events (400; fields: " + RejectedFields(r.body) + "); further rejects are only counted");
      }
      // Fail is called for its back-off even though the rows are gone, so a client whose events
      // are rejected again and again slows down. The outcome stays Retry when the delete failed.
      Step step = Fail("400");
      if (gone) step = {Outcome::Rejected, n, step.retryIn};
      return step;
    }
    case 401:
      return RefuseKeys();
    case 413: {
      // Warns once per batch size, so each halving shows in the log but repeats of the same size
      // do not.
      if (!tooLargeWarned_[n]) {
        tooLargeWarned_[n] = true;
        engine::Log::Warning(n > 1 ? "analytics: the collector refused a batch of " + std::to_string(n) +
                                         " events as too large (413); sending " + std::to_string(n / 2) + " at a time"
                                   : std::string("analytics: the collector refused a single event as too large (413); it "
                                                 "stays queued and is retried with back-off"));
      }
      if (n == 1) return Fail("413");
      std::lock_guard lock(mutex_);
      // Halves from the size just refused: 100, 50, 25, 12 and so on down to 1. A split counts as
      // no failure, so the smaller batch goes without a wait.
      batchRows_ = std::max(1, n / 2);
      lastAnswer_ = "413";
      return {Outcome::Split, 0};
    }
    default:
      break;
  }
  // A status of 0 means that no answer came. All server errors share the kind "5xx", so a
  // collector that alternates between 500 and 503 is logged as one failure.
  if (r.status) {
    const std::string kind = r.status >= 500 ? "5xx" : std::to_string(r.status);
    return Failed(kind, std::to_string(r.status), "the collector answered " + std::to_string(r.status));
  }
  const std::string kind = engine::HttpFaultName(r.fault);
  return Failed(kind, r.timedOut ? "timeout" : "no answer", "no answer from the collector (" + kind + ": " + r.error + ")");
}

// Blocks until one exchange has settled, first finishing one that already runs. An /init and the
// batch after it count as one call. It uses exchange_ without a lock, so it must not run beside
// the sender's thread.
CollectorClient::Step CollectorClient::DeliverOnce() {
  Step step = exchange_ ? Step{Outcome::Sending} : Begin();
  while (step.outcome == Outcome::Sending) {
    if (auto response = http_->Poll()) {
      step = Finish(*response);
      continue;
    }
    http_->WaitUntil(Clock::now() + std::chrono::milliseconds(200));
  }
  return step;
}

// --- driving the sender ------------------------------------------------------------------------

void CollectorClient::Schedule(const Step& step, Clock::time_point now) {
  switch (step.outcome) {
    case Outcome::Delivered:
    case Outcome::Split:
      dueAt_ = now;  // more may be waiting
      break;
    case Outcome::Rejected:
    case Outcome::Retry:
      dueAt_ = now + Seconds(step.retryIn);
      break;
    case Outcome::Sending:
      break;
    default:
      dueAt_ = Clock::time_point::max();  // until new events come
      break;
  }
}

// A due time that is set wins over waiting events, so new events cannot cut a back-off short. The
// caller holds mutex_, which guards the pending flag and its time.
Clock::time_point CollectorClient::NextDueLocked() const {
  if (dueAt_ != Clock::time_point::max()) return dueAt_;
  if (!pending_) return Clock::time_point::max();
  // A burst of events goes in one request: the sender gathers after the first.
  return pendingSince_ + Seconds(std::max(0.0, options_.gatherDelay));
}

// One step that never waits for the network: takes an answer if there is one, then starts the next
// exchange if it is due. Both Pump and Loop run on it.
void CollectorClient::Advance(Clock::time_point now) {
  if (exchange_) {
    auto response = http_->Poll();
    if (!response) return;
    Schedule(Finish(*response), now);
    // An /init was answered and its batch is already under way.
    if (exchange_) return;
  }
  {
    std::lock_guard lock(mutex_);
    if (NextDueLocked() > now) return;
    // Cleared before Begin reads the queue: an event stored during Begin sets it again and gets
    // its own round, where clearing it afterwards could lose that signal.
    pending_ = false;
  }
  // Reset first, as Schedule leaves the due time alone for Sending; the old one would otherwise
  // still stand.
  dueAt_ = Clock::time_point::max();
  Schedule(Begin(), now);
}

void CollectorClient::Pump() {
  // Two drivers would use exchange_ and the HTTP client at the same time without a lock.
  if (thread_.joinable()) return;  // the thread drives it
  Advance(Clock::now());
}

void CollectorClient::Start() {
  // Without threads (the browser build) the events stay queued in the database until a
  // delivery that runs from the frame loop sends them.
  if constexpr (!engine::platform::kThreads) return;
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
    // Counts as pending from the start, so events left from an earlier run go out without a new
    // one being tracked.
    pending_ = true;
    pendingSince_ = Clock::now();
  }
  if (options_.senderThread) thread_ = std::thread([this] { Loop(); });
}

// Holds mutex_ only to read the shared flags and to sleep; Advance takes the same lock itself, so
// it must run unlocked.
void CollectorClient::Loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    Advance(Clock::now());
    if (exchange_) {
      // Woken by the answer, or by Stop.
      http_->WaitUntil(Clock::now() + std::chrono::seconds(1));
      lock.lock();
      continue;
    }
    lock.lock();
    // Sleeps until the next step falls due, or until new events or Stop move that time.
    const Clock::time_point next = NextDueLocked();
    // Compares with the due time read before the sleep, so a spurious wake goes back to sleep
    // while a new event, Stop or the passing of that time ends it.
    auto moved = [&] { return stopping_ || NextDueLocked() != next || next <= Clock::now(); };
    if (next == Clock::time_point::max())
      wake_.wait(lock, moved);
    else
      wake_.wait_until(lock, next, moved);
  }
  const Clock::time_point deadline = stopDeadline_;
  lock.unlock();
  // The last delivery: whatever fits in the grace; the rest stays stored for the next run. The
  // request running at the deadline is cut off there.
  bool more = true;
  // Ignores a running back-off: quitting gets one try even while sending is paused after failures.
  // It goes on only as long as batches are delivered or split.
  while (Clock::now() < deadline) {
    if (exchange_) {
      if (auto response = http_->Poll()) {
        const Step step = Finish(*response);
        // An /init that went on to a batch gives Sending, which sets this to false, but exchange_
        // is then set and the loop polls it before looking at the flag.
        more = step.outcome == Outcome::Delivered || step.outcome == Outcome::Split;
        continue;
      }
      http_->WaitUntil(deadline);
      continue;
    }
    if (!more) break;
    const Step step = Begin();
    more = step.outcome == Outcome::Delivered || step.outcome == Outcome::Split;
    if (step.outcome != Outcome::Sending && !more) break;
  }
  // The rows of the cut-off request were not deleted, so they stay in the queue.
  if (exchange_) {
    http_->Cancel();
    exchange_.reset();
  }
}

// Blocks for about the grace at most while the thread makes its last delivery. A second call finds
// no joinable thread and takes the short path.
void CollectorClient::Stop(std::chrono::milliseconds grace) {
  if (!thread_.joinable()) {
    // Pumped: nothing may wait here; a request still running is cut off, its rows kept.
    if (exchange_) http_->Cancel();
    exchange_.reset();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    stopDeadline_ = Clock::now() + grace;
  }
  wake_.notify_all();
  // The thread may be asleep in either of two places, on the condition variable or inside the HTTP
  // client's wait, so both are woken before the join.
  http_->Wake();
  thread_.join();
}
