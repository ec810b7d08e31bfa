#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  /// The exact bytes sent as the POST body.
  std::string body;
  std::chrono::milliseconds connectTimeout{5000};
  /// The whole exchange, connection included.
  std::chrono::milliseconds totalTimeout{15000};
  /// Polled while the request runs (from the sending thread); true cuts it off.
  std::function<bool()> cancelled;
};

/// Why no answer arrived, as far as the caller can act on it.
enum class HttpFault { None, Dns, Refused, Tls, Policy, Timeout, Reset, Cancelled, Other };

/// A short name of `fault` for log lines ("dns", "refused", ...).
const char* HttpFaultName(HttpFault fault);

struct HttpResponse {
  /// The HTTP status, or 0 when no answer arrived (refused, reset, timed out, TLS failure).
  int status = 0;
  std::string body;
  /// Why no answer arrived (empty when one did); never contains request headers or body.
  std::string error;
  bool timedOut = false;
  HttpFault fault = HttpFault::None;
};

/// Sends one POST at a time without waiting for it: `Start` it, then `Poll` for its answer, from a
/// thread that may wait (`WaitUntil`) or from a frame loop that never does. A browser build
/// answers from a fetch on a later frame. Implementations are used from one thread at a time,
/// except `Wake`, which any thread may call; separate instances may run on separate threads.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  /// Starts `request` (copied); a request still running is cut off first.
  virtual void Start(const HttpRequest& request) = 0;
  /// The started request's answer once it is in, reported once; never waits.
  virtual std::optional<HttpResponse> Poll() = 0;
  /// Waits until the answer may be in, `until` has passed, or `Wake` is called. Only where the
  /// caller may block (a thread of its own).
  virtual void WaitUntil(std::chrono::steady_clock::time_point until) = 0;
  /// Ends a WaitUntil early; callable from any thread.
  virtual void Wake() = 0;
  /// Cuts the running request off at once; its answer is never reported.
  virtual void Cancel() = 0;
  /// Starts `request` and waits for its answer.
  HttpResponse Post(const HttpRequest& request);
};

/// HTTP over libcurl: TLS peers and host names are verified, only https is spoken except to a
/// loopback host (127.0.0.0/8, ::1, localhost), where plain http is allowed for local test
/// servers. Redirects are not followed. Requests run on a curl multi handle, so a wait can be
/// woken and a request cut off at once.
class CurlHttpClient : public HttpClient {
 public:
  CurlHttpClient();
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  void Start(const HttpRequest& request) override;
  std::optional<HttpResponse> Poll() override;
  void WaitUntil(std::chrono::steady_clock::time_point until) override;
  void Wake() override;
  void Cancel() override;

  /// True when `url` may be fetched: https anywhere, http only to a loopback host.
  static bool UrlAllowed(const std::string& url);

 private:
  struct Exchange;
  void Finish();
  std::unique_ptr<Exchange> exchange_;
};

}  // namespace engine
