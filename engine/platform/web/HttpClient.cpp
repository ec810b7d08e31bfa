#include "engine/http/HttpClient.h"

#include <emscripten.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

namespace engine {
namespace {

// The request runs in the page as a fetch; its answer waits in `Module.herdHttp` under its number
// until a frame polls for it. A request cut off is aborted and its answer dropped.
EM_JS(void, HerdFetchStart, (int id, const char* url, const char* headers, const char* body, int bodyLength, int timeoutMs), {
  const http = Module.herdHttp || (Module.herdHttp = new Map());
  const abort = new AbortController();
  const entry = { abort, done : false, status : 0, body : new Uint8Array(0), error : "", timedOut : false };
  http.set(id, entry);
  const timer = setTimeout(() => { entry.timedOut = true; abort.abort(); }, timeoutMs);
  const init = { method : "POST", headers : JSON.parse(UTF8ToString(headers)), signal : abort.signal,
                 body : HEAPU8.slice(body, body + bodyLength), redirect : "manual", cache : "no-store" };
  fetch(UTF8ToString(url), init)
      .then((response) => response.arrayBuffer().then((bytes) => {
        entry.status = response.status;
        entry.body = new Uint8Array(bytes);
      }))
      .catch((error) => {
        entry.error = entry.timedOut ? "the request timed out" : "no answer: " + (error && error.name ? error.name : "a network error");
      })
      .finally(() => { clearTimeout(timer); entry.done = true; });
});

// 0 while the answer is not in; then the body's length plus one, the answer kept until taken.
EM_JS(int, HerdFetchReady, (int id), {
  const entry = Module.herdHttp && Module.herdHttp.get(id);
  return entry && entry.done ? entry.body.length + 1 : 0;
});

// The status (0: no answer) with the body copied out; the answer is forgotten.
EM_JS(int, HerdFetchTake, (int id, char* body, int* timedOut), {
  const entry = Module.herdHttp.get(id);
  Module.herdHttp.delete(id);
  HEAPU8.set(entry.body, body);
  HEAP32[timedOut >> 2] = entry.timedOut ? 1 : 0;
  return entry.status;
});

EM_JS(char*, HerdFetchError, (int id), {
  const entry = Module.herdHttp.get(id);
  return stringToNewUTF8(entry ? entry.error : "");
});

EM_JS(void, HerdFetchCancel, (int id), {
  const entry = Module.herdHttp && Module.herdHttp.get(id);
  if (!entry) return;
  Module.herdHttp.delete(id);
  entry.abort.abort();
});

/// HTTP through the browser's fetch: asynchronous, answered on a later frame. What may be
/// fetched, and how TLS is checked, is the browser's: it refuses plain http from an https page.
class FetchHttpClient final : public HttpClient {
 public:
  ~FetchHttpClient() override { Cancel(); }

  void Start(const HttpRequest& request) override {
    Cancel();
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : request.headers) headers[name] = value;
    id_ = next_++;
    HerdFetchStart(id_, request.url.c_str(), headers.dump().c_str(), request.body.data(), static_cast<int>(request.body.size()),
                   static_cast<int>(request.totalTimeout.count()));
  }

  std::optional<HttpResponse> Poll() override {
    if (id_ == 0) return std::nullopt;
    const int ready = HerdFetchReady(id_);
    if (ready == 0) return std::nullopt;
    char* error = HerdFetchError(id_);
    HttpResponse response;
    response.error = error;
    std::free(error);
    response.body.resize(static_cast<size_t>(ready - 1));
    int timedOut = 0;
    response.status = HerdFetchTake(id_, response.body.data(), &timedOut);
    response.timedOut = timedOut != 0;
    // A page is not told why a fetch failed (refused, DNS, TLS look alike to it).
    if (response.status == 0) response.fault = response.timedOut ? HttpFault::Timeout : HttpFault::Other;
    id_ = 0;
    return response;
  }

  // The page's thread never waits: a frame loop polls instead.
  void WaitUntil(std::chrono::steady_clock::time_point) override {}
  void Wake() override {}

  void Cancel() override {
    if (id_ != 0) HerdFetchCancel(id_);
    id_ = 0;
  }

 private:
  int id_ = 0;
  static inline int next_ = 1;
};

}  // namespace

std::unique_ptr<HttpClient> MakeHttpClient() { return std::make_unique<FetchHttpClient>(); }

}  // namespace engine
