#include "engine/http/HttpClient.h"

namespace engine {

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

HttpResponse HttpClient::Post(const HttpRequest& request) {
  Start(request);
  while (true) {
    if (auto response = Poll()) return *response;
    WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
  }
}

}  // namespace engine
