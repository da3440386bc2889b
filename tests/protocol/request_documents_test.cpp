#include "protocol/request_documents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace klyra {
namespace {

const uint8_t kFoo[] = {'f', 'o', 'o'};                    // base64 "Zm9v"
const uint8_t kFoobar[] = {'f', 'o', 'o', 'b', 'a', 'r'};  // "Zm9vYmFy"
const uint8_t kTen[10] = {};                               // "AAAAAAAAAAAAAA=="
const FingerprintBytes kNoFingerprint{nullptr, 0};
const UploadTags kNoTags{nullptr, nullptr, nullptr, nullptr, nullptr, -1, -1};

struct DocumentCase {
  const char* name;
  std::function<std::string()> build;
  std::string expected;
};

void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class RequestDocumentTest : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(RequestDocumentTest, WritesDocumentByteForByte) {
  EXPECT_EQ(GetParam().build(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Klyra, RequestDocumentTest,
    ::testing::Values(
        DocumentCase{"Full",
                     [] {
                       return BuildKlyraRequest("11ABC", "client-1", 1, 215000, 65000, {kFoo, 3});
                     },
                     "<QELVOSDK>\r\n<METHOD>Klyra</METHOD><INPUT>\r\n<AFPTAGS>\r\n"
                     "<Q7UID>11ABC</Q7UID>\r\n<Q7CID>client-1</Q7CID>\r\n<Q7ACT>1</Q7ACT>\r\n"
                     "<!-- NICHT: <Q7SRC>WAV441</Q7SRC> -->\r\n"
                     "<TLEN>215000</TLEN>\r\n<TOFFS>65000</TOFFS>\r\n"
                     "</AFPTAGS>\r\n<MAXRESULTS>10</MAXRESULTS>\r\n<ACTIONID>1</ACTIONID>\r\n"
                     "<ASEBUFFER>\r\nZm9v\r\n</ASEBUFFER>\r\n</INPUT>\r\n</QELVOSDK>\r\n"},
        DocumentCase{
            "NoTimingMinusOneEmptyFingerprint",
            [] { return BuildKlyraRequest("u", "c", -1, 0, 0, kNoFingerprint); },
            "<QELVOSDK>\r\n<METHOD>Klyra</METHOD><INPUT>\r\n<AFPTAGS>\r\n"
            "<Q7UID>u</Q7UID>\r\n<Q7CID>c</Q7CID>\r\n<Q7ACT>ffffffff</Q7ACT>\r\n"
            "<!-- NICHT: <Q7SRC>WAV441</Q7SRC> -->\r\n"
            "</AFPTAGS>\r\n<MAXRESULTS>10</MAXRESULTS>\r\n<ACTIONID>ffffffff</ACTIONID>\r\n"
            "<ASEBUFFER>\r\n\r\n</ASEBUFFER>\r\n</INPUT>\r\n</QELVOSDK>\r\n"},
        DocumentCase{
            "NegativeLengthOffsetOnlyAction17",
            [] {
              return BuildKlyraRequest("u", "c", 17, -5, 3000, {kTen, 10});
            },
            "<QELVOSDK>\r\n<METHOD>Klyra</METHOD><INPUT>\r\n<AFPTAGS>\r\n"
            "<Q7UID>u</Q7UID>\r\n<Q7CID>c</Q7CID>\r\n<Q7ACT>11</Q7ACT>\r\n"
            "<!-- NICHT: <Q7SRC>WAV441</Q7SRC> -->\r\n<TOFFS>3000</TOFFS>\r\n"
            "</AFPTAGS>\r\n<MAXRESULTS>10</MAXRESULTS>\r\n<ACTIONID>11</ACTIONID>\r\n"
            "<ASEBUFFER>\r\nAAAAAAAAAAAAAA==\r\n</ASEBUFFER>\r\n</INPUT>\r\n</QELVOSDK>\r\n"},
        DocumentCase{"EscapedTextsNegativeSizeFingerprint",
                     [] {
                       return BuildKlyraRequest("a<b", "x&y>", 2, 1, -1, {kFoo, -3});
                     },
                     "<QELVOSDK>\r\n<METHOD>Klyra</METHOD><INPUT>\r\n<AFPTAGS>\r\n"
                     "<Q7UID>a&lt;b</Q7UID>\r\n<Q7CID>x&amp;y&gt;</Q7CID>\r\n<Q7ACT>2</Q7ACT>\r\n"
                     "<!-- NICHT: <Q7SRC>WAV441</Q7SRC> -->\r\n<TLEN>1</TLEN>\r\n"
                     "</AFPTAGS>\r\n<MAXRESULTS>10</MAXRESULTS>\r\n<ACTIONID>2</ACTIONID>\r\n"
                     "<ASEBUFFER>\r\n\r\n</ASEBUFFER>\r\n</INPUT>\r\n</QELVOSDK>\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Verify, RequestDocumentTest,
    ::testing::Values(
        DocumentCase{
            "Full",
            [] {
              return BuildVerifyRequest("11ABC", "cid", 30000, 1500, "123-456", {kFoobar, 6});
            },
            "<QELVOSDK>\r\n<METHOD>Verify</METHOD><INPUT>\r\n<AFPTAGS>\r\n"
            "<Q7UID>11ABC</Q7UID>\r\n<Q7CID>cid</Q7CID>\r\n<Q7ACT>2001</Q7ACT>\r\n"
            "<!-- NICHT: <Q7SRC>WAV441</Q7SRC> -->\r\n<TLEN>30000</TLEN>\r\n<TOFFS>1500</TOFFS>\r\n"
            "</AFPTAGS>\r\n<OTHERSONGIDWCS>123-456</OTHERSONGIDWCS>\r\n<ACTIONID>2001</"
            "ACTIONID>\r\n"
            "<ASEBUFFER>\r\nZm9vYmFy\r\n</ASEBUFFER>\r\n</INPUT>\r\n</QELVOSDK>\r\n"},
        DocumentCase{"NoTimingEscapedSongId",
                     [] { return BuildVerifyRequest("u", "c", 0, 0, "<1&2>", kNoFingerprint); },
                     "<QELVOSDK>\r\n<METHOD>Verify</METHOD><INPUT>\r\n<AFPTAGS>\r\n"
                     "<Q7UID>u</Q7UID>\r\n<Q7CID>c</Q7CID>\r\n<Q7ACT>2001</Q7ACT>\r\n"
                     "<!-- NICHT: <Q7SRC>WAV441</Q7SRC> -->\r\n"
                     "</AFPTAGS>\r\n<OTHERSONGIDWCS>&lt;1&amp;2&gt;</OTHERSONGIDWCS>\r\n"
                     "<ACTIONID>2001</ACTIONID>\r\n"
                     "<ASEBUFFER>\r\n\r\n</ASEBUFFER>\r\n</INPUT>\r\n</QELVOSDK>\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Upload, RequestDocumentTest,
    ::testing::Values(
        DocumentCase{"AllTagsEscapedTitle",
                     [] {
                       const UploadTags tags{"Rock & <Roll>", "Artist", "Pop", "Album",
                                             "2001",          3,        0};
                       return BuildUploadRequest("11ABC", "cid", 9990, tags, {kFoo, 3});
                     },
                     "<QELVOSDK>\r\n<METHOD>Upload</METHOD><INPUT>\r\n<AFPTAGS>\r\n"
                     "<Q7UID>11ABC</Q7UID>\r\n<Q7CID>cid</Q7CID>\r\n<Q7ACT>1001</Q7ACT>\r\n"
                     "<TLEN>9990</TLEN>\r\n<TIT2>Rock &amp; &lt;Roll&gt;</TIT2>\r\n"
                     "<TPE1>Artist</TPE1>\r\n<TCON>Pop</TCON>\r\n<TALB>Album</TALB>\r\n"
                     "<TDOR>2001</TDOR>\r\n<TRCK>3</TRCK>\r\n<MEDIAINDEX>0</MEDIAINDEX>\r\n"
                     "</AFPTAGS>\r\n<ACTIONID>1001</ACTIONID>\r\n"
                     "<ASEBUFFER>\r\nZm9v\r\n</ASEBUFFER>\r\n</INPUT>\r\n</QELVOSDK>\r\n"},
        DocumentCase{"NoTagsZeroLength",
                     [] { return BuildUploadRequest("u", "c", 0, kNoTags, kNoFingerprint); },
                     "<QELVOSDK>\r\n<METHOD>Upload</METHOD><INPUT>\r\n<AFPTAGS>\r\n"
                     "<Q7UID>u</Q7UID>\r\n<Q7CID>c</Q7CID>\r\n<Q7ACT>1001</Q7ACT>\r\n"
                     "<TLEN>0</TLEN>\r\n</AFPTAGS>\r\n<ACTIONID>1001</ACTIONID>\r\n"
                     "<ASEBUFFER>\r\n\r\n</ASEBUFFER>\r\n</INPUT>\r\n</QELVOSDK>\r\n"},
        DocumentCase{"SomeTagsNegativeNumbers",
                     [] {
                       const UploadTags tags{"Plain title", nullptr, "", nullptr, nullptr, -2, -1};
                       return BuildUploadRequest("u", "c", -7, tags, kNoFingerprint);
                     },
                     "<QELVOSDK>\r\n<METHOD>Upload</METHOD><INPUT>\r\n<AFPTAGS>\r\n"
                     "<Q7UID>u</Q7UID>\r\n<Q7CID>c</Q7CID>\r\n<Q7ACT>1001</Q7ACT>\r\n"
                     "<TLEN>-7</TLEN>\r\n<TIT2>Plain title</TIT2>\r\n<TCON></TCON>\r\n"
                     "<TRCK>-2</TRCK>\r\n</AFPTAGS>\r\n<ACTIONID>1001</ACTIONID>\r\n"
                     "<ASEBUFFER>\r\n\r\n</ASEBUFFER>\r\n</INPUT>\r\n</QELVOSDK>\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Queries, RequestDocumentTest,
    ::testing::Values(
        DocumentCase{"Ping", [] { return BuildPingRequest("client&1"); },
                     "<QELVOSDK>\r\n   <METHOD>Ping</METHOD>\r\n   <Q7CID>client&amp;1</Q7CID>\r\n"
                     "</QELVOSDK>\r\n"},
        DocumentCase{"Albums", [] { return BuildAlbumsRequest("123-456"); },
                     "<QELVOSDK>   <METHOD>Albums</METHOD>   <INPUT>      "
                     "<SONGIDWCS>123-456</SONGIDWCS>   </INPUT></QELVOSDK>"},
        DocumentCase{"AlbumsEscaped", [] { return BuildAlbumsRequest("a>b"); },
                     "<QELVOSDK>   <METHOD>Albums</METHOD>   <INPUT>      "
                     "<SONGIDWCS>a&gt;b</SONGIDWCS>   </INPUT></QELVOSDK>"},
        DocumentCase{
            "SongsOfAlbum", [] { return BuildSongsOfAlbumRequest("11ABC", "cid", "A&7"); },
            "<QELVOSDK>\r\n   <METHOD>SongsOfAlbum</METHOD>\r\n   <Q7UID>11ABC</Q7UID>\r\n"
            "   <Q7CID>cid</Q7CID>\r\n   <INPUT>\r\n     <ALBUMIDWCS>A&amp;7</ALBUMIDWCS>\r\n"
            "   </INPUT>\r\n</QELVOSDK>\r\n"},
        DocumentCase{"TextsNotGivenAreEmpty",
                     [] { return BuildSongsOfAlbumRequest(nullptr, nullptr, nullptr); },
                     "<QELVOSDK>\r\n   <METHOD>SongsOfAlbum</METHOD>\r\n   <Q7UID></Q7UID>\r\n"
                     "   <Q7CID></Q7CID>\r\n   <INPUT>\r\n     <ALBUMIDWCS></ALBUMIDWCS>\r\n"
                     "   </INPUT>\r\n</QELVOSDK>\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestDocumentTest, AlbumsDocumentIs104BytesWithoutLineBreak) {
  const std::string document = BuildAlbumsRequest("123-456");
  EXPECT_EQ(document.size(), 104u);
  EXPECT_EQ(document.find_first_of("\r\n"), std::string::npos);
}

TEST(RequestDocumentTest, ZeroTimingLeavesCommentFollowedByClosingTags) {
  const std::string document = BuildKlyraRequest("u", "c", 1, 0, 0, kNoFingerprint);
  EXPECT_NE(document.find("<!-- NICHT: <Q7SRC>WAV441</Q7SRC> -->\r\n</AFPTAGS>\r\n"
                          "<MAXRESULTS>10</MAXRESULTS>\r\n<ACTIONID>"),
            std::string::npos);
}

TEST(RequestDocumentTest, ActionTextIsLowerCaseHexOfTheWord) {
  const struct {
    int32_t action;
    const char* text;
  } cases[] = {
      {-1, "ffffffff"},
      {0, "0"},
      {1, "1"},
      {2, "2"},
      {3, "3"},
      {17, "11"},
      {18, "12"},
      {255, "ff"},
      {4097, "1001"},
      {8193, "2001"},
      {INT32_MIN, "80000000"},
      {INT32_MAX, "7fffffff"},
  };
  for (const auto& c : cases) EXPECT_EQ(ActionText(c.action), c.text) << c.action;
  EXPECT_EQ(ActionText(kVerifyAction), "2001");
  EXPECT_EQ(ActionText(kUploadAction), "1001");
}

TEST(RequestDocumentTest, LongFingerprintStaysOnOneLine) {
  const std::vector<uint8_t> bytes(3000, 0x5A);
  const std::string document =
      BuildKlyraRequest("u", "c", 1, 0, 0, {bytes.data(), static_cast<int32_t>(bytes.size())});
  const std::string opening = "<ASEBUFFER>\r\n";
  const size_t start = document.find(opening) + opening.size();
  EXPECT_EQ(document.find("\r\n", start) - start, 4000u);
}

}  // namespace
}  // namespace klyra
