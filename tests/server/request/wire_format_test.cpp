// The server's reading of what the SDK sends: form fields and the six
// request documents, built here by the SDK's own document builders.
#include <gtest/gtest.h>

#include <chrono>

#include "protocol/request_documents.h"
#include "server/request/form_field.h"
#include "server/request/markup_bounds.h"
#include "server/request/service_codes.h"
#include "server/request/service_request.h"

namespace klyra::server {
namespace {

// A nullopt request means the field is absent or its escapes are malformed, while an empty string
// means the field is there with no value. The table has a case for each, so a reader must not fold
// the two together.
struct FormCase {
  const char* body;
  std::optional<std::string> request;
};

TEST(FormField, DecodesTheRequestField) {
  // A plus sign decodes to a space and %2B to a literal plus, so x%2By must give x+y and not "x
  // y". The field is found after another one and an ampersand, and its name must match whole:
  // "requests" does not count as "request".
  const std::vector<FormCase> cases = {
      {"request=A+B", "A B"},           {"request=%3CQ%3E%0D%0A", "<Q>\r\n"},
      {"other=1&request=x%2By", "x+y"}, {"request=", ""},
      {"request=%3", std::nullopt},   // truncated escape
      {"request=%zz", std::nullopt},  // not hexadecimal
      {"requests=1", std::nullopt},     {"", std::nullopt},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(FormFieldValue(c.body, "request"), c.request) << c.body;
  }
}

// Twenty different byte values, so a dropped, repeated or reordered byte in the fingerprint's
// round trip shows up in the comparison.
const uint8_t kRows[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

TEST(ServiceRequest, ReadsEveryMethodAsTheSdkWritesIt) {
  const FingerprintBytes rows{kRows, 20};
  // The angle brackets and the ampersand would break the markup if they went in raw, so equal
  // strings here prove that escaping and unescaping undo each other. The -1 goes in as the third
  // argument and the request reads back with maxResults 10.
  const ServiceRequest klyra =
      ReadServiceRequest(BuildKlyraRequest("user<1>", "client&1", -1, 200000, 65000, rows));
  EXPECT_EQ(klyra.method, Method::kKlyra);
  EXPECT_EQ(klyra.userIdentity, "user<1>");
  EXPECT_EQ(klyra.clientId, "client&1");
  EXPECT_EQ(klyra.durationMs, 200000);
  EXPECT_EQ(klyra.offsetMs, 65000);
  EXPECT_EQ(klyra.maxResults, 10);
  EXPECT_EQ(klyra.fingerprint, std::vector<uint8_t>(kRows, kRows + 20));

  // A duration and an offset of 0 come back as empty optionals, not as the number 0.
  const ServiceRequest verify =
      ReadServiceRequest(BuildVerifyRequest("u", "c", 0, 0, "42-1", rows));
  EXPECT_EQ(verify.method, Method::kVerify);
  EXPECT_EQ(verify.songId, "42-1");
  EXPECT_FALSE(verify.durationMs);
  EXPECT_FALSE(verify.offsetMs);

  // Null strings and -1 stand for tags that are not given. Genre and mediaIndex must therefore
  // read back empty, while the track number 3 survives as a value.
  const UploadTags tags{"Title & Co", "Artist", nullptr, "Album", "2001", 3, -1};
  const ServiceRequest upload = ReadServiceRequest(BuildUploadRequest("u", "c", 3000, tags, rows));
  EXPECT_EQ(upload.method, Method::kUpload);
  EXPECT_EQ(upload.durationMs, 3000);
  EXPECT_EQ(upload.tags.title, "Title & Co");
  EXPECT_EQ(upload.tags.artist, "Artist");
  EXPECT_FALSE(upload.tags.genre);
  EXPECT_EQ(upload.tags.album, "Album");
  EXPECT_EQ(upload.tags.releaseDate, "2001");
  EXPECT_EQ(upload.tags.trackNumber, 3);
  EXPECT_FALSE(upload.tags.mediaIndex);

  const ServiceRequest ping = ReadServiceRequest(BuildPingRequest("c"));
  EXPECT_EQ(ping.method, Method::kPing);
  EXPECT_EQ(ping.clientId, "c");
  EXPECT_FALSE(ping.fingerprint);

  // The song and album ids are compared as strings: "123-456" keeps its dash and is not read as a
  // number.
  const ServiceRequest albums = ReadServiceRequest(BuildAlbumsRequest("123-456"));
  EXPECT_EQ(albums.method, Method::kAlbums);
  EXPECT_EQ(albums.songId, "123-456");

  const ServiceRequest tracks = ReadServiceRequest(BuildSongsOfAlbumRequest("u", "c", "7"));
  EXPECT_EQ(tracks.method, Method::kSongsOfAlbum);
  EXPECT_EQ(tracks.albumId, "7");
  EXPECT_EQ(tracks.clientId, "c");
}

struct MalformedCase {
  std::string document;
  ServiceCode code;
};

// A Ping document whose root carries count attributes "a0", "a1", ...
std::string PingWithAttributes(size_t count) {
  // The attribute names are numbered because XML forbids the same name twice on one element. The
  // document stays well formed at any count, so a refusal can only come from how many there are.
  std::string document = "<QELVOSDK";
  for (size_t i = 0; i < count; ++i) document += " a" + std::to_string(i) + "=\"\"";
  return document + "><METHOD>Ping</METHOD><Q7CID>c</Q7CID></QELVOSDK>";
}

TEST(ServiceRequest, ReadsDocumentsWithinTheMarkupBounds) {
  // The XML declaration has two name="value" pairs of its own. With the bound at n, the root
  // carries n - 3, and the total is n - 1 even when those two are counted, just inside the limit.
  const std::string padded = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                             PingWithAttributes(kRequestBounds.attributes - 3);
  EXPECT_EQ(ReadServiceRequest(padded).clientId, "c");
  // Equals signs in text are ordinary characters. The six in this title and the one in the artist
  // must neither get the document refused nor be lost from the value, although a run of 600 is
  // refused in the next test.
  const std::string titled = BuildUploadRequest(
      "u", "c", 1000, {"=== Best of ===", "A=B", nullptr, nullptr, nullptr, -1, -1}, {kRows, 20});
  EXPECT_EQ(ReadServiceRequest(titled).tags.title, "=== Best of ===");
}

TEST(ServiceRequest, RefusesMalformedDocumentsWithTheirCode) {
  // The expected codes separate three failures: a document or number that can't be read, a method
  // name that isn't known, and a fingerprint that doesn't decode. Numbers must be digits to the
  // end, so 12x fails, and must fit their type: 99999999999 is beyond the 32-bit maximum of
  // 2147483647.
  const std::vector<MalformedCase> cases = {
      {"", ServiceCode::kBadRequest},
      {"not xml at all", ServiceCode::kBadRequest},
      {"<QELVOSDK><METHOD>Ping</METHOD>", ServiceCode::kBadRequest},  // unclosed
      {"<qelvosdk><METHOD>Ping</METHOD></qelvosdk>", ServiceCode::kBadRequest},
      {"<QELVOSDK><Q7CID>c</Q7CID></QELVOSDK>", ServiceCode::kBadRequest},  // no METHOD
      {"<QELVOSDK><METHOD>Delete</METHOD></QELVOSDK>", ServiceCode::kUnknownMethod},
      {"<QELVOSDK><METHOD>Klyra</METHOD><TLEN>12x</TLEN></QELVOSDK>", ServiceCode::kBadRequest},
      {"<QELVOSDK><METHOD>Klyra</METHOD><TOFFS>99999999999</TOFFS></QELVOSDK>",
       ServiceCode::kBadRequest},
      {"<QELVOSDK><METHOD>Klyra</METHOD><ASEBUFFER>@@@@</ASEBUFFER></QELVOSDK>",
       ServiceCode::kBadFingerprint},
      {std::string(100000, '<'), ServiceCode::kBadRequest},  // nesting bomb
      {"<QELVOSDK>" + std::string(400, 'x') + std::string(600, '<'), ServiceCode::kBadRequest},
      // The parser compares each attribute with those before it: 160,000
      // attributes on one element (1.4 MB) cost it about a minute.
      {PingWithAttributes(160000), ServiceCode::kBadRequest},
      {PingWithAttributes(kRequestBounds.attributes + 1), ServiceCode::kBadRequest},
      {"<QELVOSDK><METHOD>Ping</METHOD>" + std::string(600, '=') + "</QELVOSDK>",
       ServiceCode::kBadRequest},
  };
  // The clock starts after the table is built, so the time spent assembling the megabyte-sized
  // documents is not charged to the reader.
  const auto started = std::chrono::steady_clock::now();
  for (const MalformedCase& c : cases) {
    // Reaching the line after the call means the document was accepted, which is a failure. Only
    // ServiceFailure is caught, so an exception of another type leaves the loop and fails the test
    // as well. Messages quote just the first 60 characters because some documents are huge.
    try {
      ReadServiceRequest(c.document);
      ADD_FAILURE() << "accepted: " << c.document.substr(0, 60);
    } catch (const ServiceFailure& failure) {
      EXPECT_EQ(failure.Code(), c.code) << c.document.substr(0, 60) << ": " << failure.what();
    }
  }
  // Refused before parsing, in one pass over each document.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace klyra::server
