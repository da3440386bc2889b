#include "protocol/request_documents.h"

#include <cstdio>

#include "protocol/base64.h"
#include "protocol/wire_names.h"
#include "protocol/xml_escape.h"

namespace klyra {
namespace {

// "<TAG>text</TAG>\r\n" with the text escaped; nothing for a text not given.
void AppendTextElement(std::string& document, const char* tag, const char* text) {
  if (text == nullptr) return;
  document += '<';
  document += tag;
  document += '>';
  AppendXmlEscaped(document, text);
  document += "</";
  document += tag;
  document += ">\r\n";
}

void AppendNumberElement(std::string& document, const char* tag, int32_t number) {
  AppendTextElement(document, tag, std::to_string(number).c_str());
}

// The opening shared by Klyra, Verify and Upload, up to and including the
// line of Q7ACT.
void AppendTagsOpening(std::string& document, const char* method, const char* userIdentity,
                       const char* clientId, const std::string& actionText) {
  document += "<QELVOSDK>\r\n<METHOD>";
  document += method;
  document += "</METHOD><INPUT>\r\n<AFPTAGS>\r\n<Q7UID>";
  AppendXmlEscaped(document, userIdentity);
  document += "</Q7UID>\r\n<Q7CID>";
  AppendXmlEscaped(document, clientId);
  document += "</Q7CID>\r\n<Q7ACT>";
  document += actionText;
  document += "</Q7ACT>\r\n";
}

// The comment line and the song's length and excerpt offset of Klyra and
// Verify; a length or offset of 0 or less is not written.
void AppendTiming(std::string& document, int32_t durationMs, int32_t offsetMs) {
  document += "<!-- NICHT: <Q7SRC>WAV441</Q7SRC> -->\r\n";
  if (durationMs > 0) AppendNumberElement(document, wire::kDuration, durationMs);
  if (offsetMs > 0) AppendNumberElement(document, wire::kOffset, offsetMs);
}

// ACTIONID, the fingerprint in base64 and the closing tags.
void AppendFingerprintClosing(std::string& document, const std::string& actionText,
                              FingerprintBytes fingerprint) {
  document += "<ACTIONID>";
  document += actionText;
  document += "</ACTIONID>\r\n<ASEBUFFER>\r\n";
  if (fingerprint.bytes != nullptr && fingerprint.size > 0) {
    document += Base64Encode(fingerprint.bytes, static_cast<size_t>(fingerprint.size));
  }
  document += "\r\n</ASEBUFFER>\r\n</INPUT>\r\n</QELVOSDK>\r\n";
}

}  // namespace

std::string ActionText(int32_t action) {
  char text[9];  // eight hexadecimal digits at most
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(static_cast<uint32_t>(action)));
  return text;
}

std::string BuildKlyraRequest(const char* userIdentity, const char* clientId, int32_t action,
                              int32_t durationMs, int32_t offsetMs, FingerprintBytes fingerprint) {
  const std::string actionText = ActionText(action);
  std::string document;
  AppendTagsOpening(document, "Klyra", userIdentity, clientId, actionText);
  AppendTiming(document, durationMs, offsetMs);
  document += "</AFPTAGS>\r\n<MAXRESULTS>10</MAXRESULTS>\r\n";
  AppendFingerprintClosing(document, actionText, fingerprint);
  return document;
}

std::string BuildVerifyRequest(const char* userIdentity, const char* clientId, int32_t durationMs,
                               int32_t offsetMs, const char* songId, FingerprintBytes fingerprint) {
  const std::string actionText = ActionText(kVerifyAction);
  std::string document;
  AppendTagsOpening(document, "Verify", userIdentity, clientId, actionText);
  AppendTiming(document, durationMs, offsetMs);
  document += "</AFPTAGS>\r\n<OTHERSONGIDWCS>";
  AppendXmlEscaped(document, songId);
  document += "</OTHERSONGIDWCS>\r\n";
  AppendFingerprintClosing(document, actionText, fingerprint);
  return document;
}

std::string BuildUploadRequest(const char* userIdentity, const char* clientId, int32_t durationMs,
                               const UploadTags& tags, FingerprintBytes fingerprint) {
  const std::string actionText = ActionText(kUploadAction);
  std::string document;
  AppendTagsOpening(document, "Upload", userIdentity, clientId, actionText);
  AppendNumberElement(document, wire::kDuration, durationMs);
  AppendTextElement(document, wire::kTitle, tags.title);
  AppendTextElement(document, wire::kArtist, tags.artist);
  AppendTextElement(document, wire::kGenre, tags.genre);
  AppendTextElement(document, wire::kAlbum, tags.album);
  AppendTextElement(document, wire::kReleaseDate, tags.releaseDate);
  if (tags.trackNumber != -1) AppendNumberElement(document, wire::kTrackNumber, tags.trackNumber);
  if (tags.mediaIndex != -1) AppendNumberElement(document, wire::kMediaIndex, tags.mediaIndex);
  document += "</AFPTAGS>\r\n";
  AppendFingerprintClosing(document, actionText, fingerprint);
  return document;
}

std::string BuildPingRequest(const char* clientId) {
  std::string document = "<QELVOSDK>\r\n   <METHOD>Ping</METHOD>\r\n   <Q7CID>";
  AppendXmlEscaped(document, clientId);
  document += "</Q7CID>\r\n</QELVOSDK>\r\n";
  return document;
}

std::string BuildAlbumsRequest(const char* songId) {
  std::string document = "<QELVOSDK>   <METHOD>Albums</METHOD>   <INPUT>      <SONGIDWCS>";
  AppendXmlEscaped(document, songId);
  document += "</SONGIDWCS>   </INPUT></QELVOSDK>";
  return document;
}

std::string BuildSongsOfAlbumRequest(const char* userIdentity, const char* clientId,
                                     const char* albumId) {
  std::string document = "<QELVOSDK>\r\n   <METHOD>SongsOfAlbum</METHOD>\r\n   <Q7UID>";
  AppendXmlEscaped(document, userIdentity);
  document += "</Q7UID>\r\n   <Q7CID>";
  AppendXmlEscaped(document, clientId);
  document += "</Q7CID>\r\n   <INPUT>\r\n     <ALBUMIDWCS>";
  AppendXmlEscaped(document, albumId);
  document += "</ALBUMIDWCS>\r\n   </INPUT>\r\n</QELVOSDK>\r\n";
  return document;
}

}  // namespace klyra
