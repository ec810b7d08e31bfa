/*
 * Checks the pieces that an HTTP upload is built from: signing and encoding, gzip packing, and the
 * curl client that posts the result. The first tests compare pure functions with fixed values,
 * while the last one talks to local servers that reset the connection or never answer. That last
 * test also joins the pieces, sending a packed body with a signature made over it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/http/Gzip.h"
#include "engine/http/HttpClient.h"
#include "engine/http/Signing.h"
#include "support/LoopbackCollector.h"

namespace {

TEST(Signing, HmacSha256MatchesRfc4231TestCase2) {
  EXPECT_EQ(engine::HexEncode(engine::HmacSha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Signing, Base64MatchesRfc4648Vectors) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The lengths 0 to 6 go through each remainder of three, and so through two, one and no padding
  // characters.
  constexpr Case kCases[] = {{"", ""},          {"f", "Zg=="},        {"fo", "Zm8="},     {"foo", "Zm9v"},
                             {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(engine::Base64Encode(c.in), c.out);
  }
  // The explicit length keeps the zero byte, at which a plain C string would end. The bits split
  // into 63, 63, 56 and 0, giving "//4A"; the URL-safe alphabet would give underscores instead of
  // slashes.
  EXPECT_EQ(engine::Base64Encode(std::string("\xff\xfe\x00", 3)), "//4A");
}

TEST(Gzip, RoundTripsAndIsDeterministic) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "{\"event_id\":\"Start:level_" + std::to_string(i) + "\"},";
  const std::string packed = engine::GzipCompress(text);
  // A gzip file has a 10-byte header and an 8-byte trailer, hence 18; the assertion also guards
  // the two indexed reads.
  ASSERT_GE(packed.size(), 18u);
  // The cast matters where char is signed: 0x8b would otherwise compare as a negative number.
  EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
  EXPECT_LT(packed.size(), text.size() / 4);
  // A gzip header has room for a modification time, so a packer that filled it in could give
  // different bytes for the same text.
  EXPECT_EQ(packed, engine::GzipCompress(text));
  EXPECT_EQ(engine::GzipDecompress(packed), text);
  EXPECT_EQ(engine::GzipDecompress(engine::GzipCompress("")), "");
}

TEST(Gzip, RefusesDamagedOrOversizedInput) {
  std::string packed = engine::GzipCompress(std::string(10000, 'a'));
  EXPECT_FALSE(engine::GzipDecompress("not gzip at all"));
  EXPECT_FALSE(engine::GzipDecompress(packed.substr(0, packed.size() / 2)));
  // The stream itself is intact. It is refused because its 10000 unpacked bytes exceed the limit
  // of 100, although the packed form is far smaller than that.
  EXPECT_FALSE(engine::GzipDecompress(packed, 100));
}

TEST(CurlHttpClient, SpeaksPlainHttpOnlyToLoopbackHosts) {
  struct Case {
    const char* url;
    bool allowed;
  };
  constexpr Case kCases[] = {
      {"https://collector.example.com/v2/x/events", true},
      {"http://collector.example.com/v2/x/events", false},
      {"http://127.0.0.1:8080/v2/x/init", true},
      {"http://localhost/v2", true},
      {"http://[::1]:9/v2", true},
      {"http://127.0.0.1.example.com/", false},
      {"ftp://127.0.0.1/", false},
      {"file:///etc/passwd", false},
      {"not a url", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(engine::CurlHttpClient::UrlAllowed(c.url), c.allowed);
  }
}

TEST(CurlHttpClient, RefusedUrlSendsNothing) {
  engine::CurlHttpClient client;
  engine::HttpRequest request;
  request.url = "http://collector.example.com/v2/x/events";
  const auto response = client.Post(request);
  // Status 0 stands for no HTTP answer, so callers have to look at the error text for the reason.
  EXPECT_EQ(response.status, 0);
  EXPECT_FALSE(response.error.empty());
}

TEST(CurlHttpClient, ReportsResetsAndTimeoutsAsNoAnswer) {
  ResettingServer resetting;
  engine::CurlHttpClient client;
  engine::HttpRequest request;
  request.url = resetting.Endpoint() + "/v2/x/events";
  request.body = "[]";
  auto response = client.Post(request);
  EXPECT_EQ(response.status, 0);
  // Both failures give status 0; only this flag tells a reset from a timeout.
  EXPECT_FALSE(response.timedOut);

  LoopbackCollector hanging(std::string(32, 'a'), std::string(40, 'b'));
  hanging.SetMode(LoopbackCollector::Mode::Hang);
  request.url = hanging.Endpoint() + "/v2/" + std::string(32, 'a') + "/events";
  request.body = engine::GzipCompress("[]");
  // The signature covers the compressed bytes, so the body has to be final before this line.
  request.headers = {{"Content-Encoding", "gzip"},
                     {"Authorization", engine::Base64Encode(engine::HmacSha256(std::string(40, 'b'), request.body))}};
  // The server never answers, so this limit is what ends the call and keeps the test short.
  request.totalTimeout = std::chrono::milliseconds(200);
  response = client.Post(request);
  EXPECT_EQ(response.status, 0);
  EXPECT_TRUE(response.timedOut);
}

}  // namespace
