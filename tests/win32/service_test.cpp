// From wine: a ping, and the client's upload job with tags, a fingerprint
// fed in uneven blocks and two uploads, the first refused by the service;
// CreateUpload when the redirector breaks the connection.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/operation_fixture.h"
#include "wine_session.h"
#include "wine_signal.h"

namespace klyra::test {
namespace {

class WineService : public WineSessionTest {};

TEST_F(WineService, PingAndUploadWithTags) {
  StartServer({Script().Send(Ok(Envelope("0"))), Script().Send(Ok(Envelope("2"))),
               Script().Send(Ok(Envelope("0")))});
  const HostOutput output = RunSession("service");

  // The host set the title twice, the genre and then none, the media index
  // and then -1; 3.5 s were fed, sent as 3000 ms.
  UploadTags tags{"Fish & <Chips>", "The Testers", nullptr, "Loopback", "2024-05-01", 7, -1};
  const std::vector<uint8_t> fed = FingerprintOf(WineSamples(0, KLYRA_TEST_RATE * 7 / 2));
  const std::string upload =
      Post(BuildUploadRequest(kBuiltInIdentity, kWineClientId, 3000, tags, View(fed)));
  EXPECT_EQ(server_->Requests(3),
            (std::vector<std::string>{Post(BuildPingRequest(kWineClientId)), upload, upload}));
  EXPECT_NE(upload.find(UrlEncodeText("<TIT2>Fish &amp; &lt;Chips&gt;</TIT2>")), std::string::npos);

  ExpectValues(output, {{"ping.result", "0"},
                        {"ping.error", ""},
                        {"upload.result", "7"},
                        {"upload.error", "server returned error code 2"},
                        {"upload_again.result", "0"},
                        {"upload_again.error", "server returned error code 2"}});
  // Server selection ran for the ping and for the first CreateUpload only.
  EXPECT_EQ(std::count(output.otherLines.begin(), output.otherLines.end(),
                       "all redirectors failed, using default server"),
            2);
}

// A redirector that reads the request and closes: the read error stays
// inside the DLL, CreateUpload gives no job and says why.
TEST_F(WineService, CreateUploadWithRedirectorClosingTheConnection) {
  LoopbackServer redirector({Script(), Script()});
  StartServer({});
  const HostOutput output = RunSession("service", {"create-upload"}, SharedWinePrefix(),
                                       redirector.Port(), redirector.Port());
  ExpectValues(output, {{"create_upload.null", "1"},
                        {"create_upload.error",
                         "KRSerializationException in CreateUpload:Socket read error"}});
}

}  // namespace
}  // namespace klyra::test
