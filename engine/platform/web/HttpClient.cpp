#include "engine/http/HttpClient.h"

namespace engine {
namespace {

/// A page's main thread must never wait on the network, and the web build has no other thread:
/// a blocking Post cannot be done there. It answers at once, as a refused connection would, so
/// the rows stay queued.
class NoBlockingHttpClient final : public HttpClient {
 public:
  HttpResponse Post(const HttpRequest&) override {
    return {.status = 0, .body = {}, .error = "a blocking request cannot run on the page's thread", .timedOut = false};
  }
};

}  // namespace

std::unique_ptr<HttpClient> MakeHttpClient() { return std::make_unique<NoBlockingHttpClient>(); }

}  // namespace engine
