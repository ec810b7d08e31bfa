/*
 * Sends one POST at a time over libcurl and turns the outcome into an HttpResponse. Start checks
 * the URL, copies the request into the Exchange and attaches the easy handle to the multi handle;
 * Poll then drives the transfer and collects its result. WaitUntil only sleeps until there may be
 * something to do, so a caller has to keep calling Poll for the request to advance. Failures
 * inside Start are not returned but parked in `ready`, where the next Poll finds them.
 */
#include "engine/http/HttpClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace engine {
namespace {

// Clients may be constructed on separate threads, so call_once gives them a single shared
// initialisation.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// curl delivers the body in pieces and treats a return value other than the size it passed as a
// write error.
size_t Append(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Scheme and host of a URL, lower-cased scheme; empty when the URL does not parse.
bool SchemeAndHost(const std::string& url, std::string& scheme, std::string& host) {
  CURLU* u = curl_url();
  if (!u) return false;
  bool ok = false;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* s = nullptr;
    char* h = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK && curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK) {
      scheme = s;
      host = h;
      ok = true;
    }
    // Both strings are allocated by curl and have to be released by it; curl_free accepts the null
    // left by a failed get.
    curl_free(s);
    curl_free(h);
  }
  curl_url_cleanup(u);
  return ok;
}

// A non-zero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, which FaultOf reports as
// Cancelled.
int Progress(void* request, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& cancelled = static_cast<const HttpRequest*>(request)->cancelled;
  return cancelled && cancelled() ? 1 : 0;
}

bool IsLoopback(const std::string& host) {
  if (host == "localhost" || host == "[::1]" || host == "::1") return true;
  in_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

HttpFault FaultOf(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpFault::Dns;
    case CURLE_COULDNT_CONNECT: return HttpFault::Refused;
    case CURLE_OPERATION_TIMEDOUT: return HttpFault::Timeout;
    case CURLE_ABORTED_BY_CALLBACK: return HttpFault::Cancelled;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return HttpFault::Tls;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return HttpFault::Policy;
    // The connection was made but broke off before a whole answer came through.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return HttpFault::Reset;
    default: return HttpFault::Other;
  }
}

}  // namespace

const char* HttpFaultName(HttpFault fault) {
  switch (fault) {
    case HttpFault::None: return "none";
    case HttpFault::Dns: return "dns";
    case HttpFault::Refused: return "refused";
    case HttpFault::Tls: return "tls";
    case HttpFault::Policy: return "policy";
    case HttpFault::Timeout: return "timeout";
    case HttpFault::Reset: return "reset";
    case HttpFault::Cancelled: return "cancelled";
    case HttpFault::Other: break;
  }
  return "other";
}

// Each wait lasts at most 100 ms before Poll runs again. When Start has already parked a failure,
// the first Poll returns it without waiting.
HttpResponse HttpClient::Post(const HttpRequest& request) {
  Start(request);
  while (true) {
    if (auto response = Poll()) return *response;
    WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
  }
}

// The running request: curl keeps pointers into it until the transfer ends.
struct CurlHttpClient::Exchange {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  HttpRequest request;
  HttpResponse response;
  curl_slist* headers = nullptr;
  char errorText[CURL_ERROR_SIZE] = {};
  bool running = false;
  // An answer produced without a transfer; Poll hands it over before it looks at curl.
  std::optional<HttpResponse> ready;

  // The easy handle must leave the multi handle before either is cleaned up.
  ~Exchange() {
    EndTransfer();
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }
  // Can be called repeatedly, since it resets `running` and `headers`; the easy handle is kept for
  // the next request.
  void EndTransfer() {
    if (running) curl_multi_remove_handle(multi, easy);
    running = false;
    // The header list holds the Authorization value: it is freed here and never logged.
    if (easy) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    headers = nullptr;
  }
};

CurlHttpClient::CurlHttpClient() : exchange_(std::make_unique<Exchange>()) {
  GlobalInit();
  exchange_->easy = curl_easy_init();
  exchange_->multi = curl_multi_init();
}

CurlHttpClient::~CurlHttpClient() = default;

bool CurlHttpClient::UrlAllowed(const std::string& url) {
  std::string scheme, host;
  if (!SchemeAndHost(url, scheme, host)) return false;
  if (scheme == "https") return true;
  return scheme == "http" && IsLoopback(host);
}

void CurlHttpClient::Start(const HttpRequest& request) {
  Exchange& x = *exchange_;
  // Must come before the request is overwritten, because a running transfer still reads the old
  // body.
  Cancel();
  x.ready.reset();
  if (!x.easy || !x.multi) {
    x.ready = HttpResponse{0, {}, "the HTTP library could not start", false, HttpFault::Other};
    return;
  }
  if (!UrlAllowed(request.url)) {
    x.ready = HttpResponse{0, {}, "refused: only https, or http to a loopback host", false, HttpFault::Policy};
    return;
  }
  // curl does not copy the POST body, so it has to point into this copy rather than the caller's
  // object.
  x.request = request;
  x.response = {};
  x.errorText[0] = 0;
  CURL* curl = x.easy;
  // Clears the previous request's options, including a progress callback that this request may not
  // set.
  curl_easy_reset(curl);
  for (const auto& [name, value] : x.request.headers) x.headers = curl_slist_append(x.headers, (name + ": " + value).c_str());
  // An empty Expect keeps curl from waiting for "100 Continue" on larger bodies.
  x.headers = curl_slist_append(x.headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, x.request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect could lead to a URL that UrlAllowed never checked; a 302 is reported as an ordinary
  // answer with that status.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps curl from using signals for its timeouts, which matters when requests run on several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(x.request.connectTimeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(x.request.totalTimeout.count()));
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, x.request.body.data());
  // The explicit size lets a body contain zero bytes without being cut short.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(x.request.body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, x.headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &x.response.body);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, x.errorText);
  if (x.request.cancelled) {
    // curl leaves progress callbacks off by default, so without this `cancelled` would not be
    // polled.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &x.request);
  }
  if (curl_multi_add_handle(x.multi, curl) != CURLM_OK) {
    // Nothing was attached, but the header list built above still has to be freed.
    x.EndTransfer();
    x.ready = HttpResponse{0, {}, "the HTTP library could not start the request", false, HttpFault::Other};
    return;
  }
  x.running = true;
}

std::optional<HttpResponse> CurlHttpClient::Poll() {
  Exchange& x = *exchange_;
  if (x.ready) {
    std::optional<HttpResponse> out = std::move(x.ready);
    // Moving out of an optional leaves it engaged, so without the reset the answer would be
    // reported again.
    x.ready.reset();
    return out;
  }
  if (!x.running) return std::nullopt;
  int still = 0;
  curl_multi_perform(x.multi, &still);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(x.multi, &left)) {
    if (message->msg != CURLMSG_DONE || message->easy_handle != x.easy) continue;
    // Copied out because the message does not survive the removal of the handle in EndTransfer.
    const CURLcode rc = message->data.result;
    HttpResponse response = std::move(x.response);
    // CURLE_OK means an answer arrived, whatever its status: a 404 or 500 also ends here with
    // fault None.
    if (rc == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(x.easy, CURLINFO_RESPONSE_CODE, &status);
      response.status = static_cast<int>(status);
    } else {
      response.fault = FaultOf(rc);
      response.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
      response.error = x.errorText[0] ? x.errorText : curl_easy_strerror(rc);
      // Drops a partly received body, so a failure carries only its error text.
      response.body.clear();
    }
    x.EndTransfer();
    return response;
  }
  return std::nullopt;
}

void CurlHttpClient::WaitUntil(std::chrono::steady_clock::time_point until) {
  Exchange& x = *exchange_;
  if (x.ready || !x.running) return;
  // Rounded down to whole milliseconds, so less than 1 ms left returns at once. With 5000 ms left
  // the wait below is capped at 1000, so it may return before `until`.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  if (left.count() <= 0) return;
  // curl wakes before its own timers run out, and on Wake.
  curl_multi_poll(x.multi, nullptr, 0, static_cast<int>(std::min<long long>(left.count(), 1000)), nullptr);
}

void CurlHttpClient::Wake() {
  // Touches only the multi handle, which stays the same from constructor to destructor; curl
  // allows this call from another thread during a poll.
  if (exchange_->multi) curl_multi_wakeup(exchange_->multi);
}

void CurlHttpClient::Cancel() {
  exchange_->EndTransfer();
  exchange_->ready.reset();
}

}  // namespace engine
