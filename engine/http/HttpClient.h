#pragma once
#include <chrono>
#include <functional>
#include <memory>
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

struct HttpResponse {
  /// The HTTP status, or 0 when no answer arrived (refused, reset, timed out, TLS failure).
  int status = 0;
  std::string body;
  /// Why no answer arrived (empty when one did); never contains request headers or body.
  std::string error;
  bool timedOut = false;
};

/// Sends one POST and waits for its answer. Implementations are used from one thread at a time;
/// separate instances may run on separate threads.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResponse Post(const HttpRequest& request) = 0;
};

/// The platform's client: libcurl natively, the browser's fetch on the web.
std::unique_ptr<HttpClient> MakeHttpClient();

/// HTTP over libcurl: TLS peers and host names are verified, only https is spoken except to a
/// loopback host (127.0.0.0/8, ::1, localhost), where plain http is allowed for local test
/// servers. Redirects are not followed.
class CurlHttpClient : public HttpClient {
 public:
  CurlHttpClient();
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  HttpResponse Post(const HttpRequest& request) override;

  /// True when `url` may be fetched: https anywhere, http only to a loopback host.
  static bool UrlAllowed(const std::string& url);

 private:
  void* curl_ = nullptr;
};

}  // namespace engine
