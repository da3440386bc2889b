#include "server/request/service_request.h"

#include <tinyxml.h>

#include <cstring>
#include <limits>

#include "protocol/base64.h"
#include "protocol/wire_names.h"
#include "server/request/markup_bounds.h"
#include "server/request/service_codes.h"

namespace klyra::server {
namespace {

// Requests are small; a document nested deeper than this is refused rather
// than walked, so that no input can exhaust the stack.
constexpr int kMaxDepth = 16;

struct MethodName {
  const char* name;
  Method method;
};
constexpr MethodName kMethods[] = {
    {"Klyra", Method::kKlyra}, {"Verify", Method::kVerify}, {"Upload", Method::kUpload},
    {"Ping", Method::kPing},   {"Albums", Method::kAlbums}, {"SongsOfAlbum", Method::kSongsOfAlbum},
};

// The first element called name anywhere below parent, depth first, in
// document order. The documents put values at different depths (Ping carries
// Q7CID under the root, Klyra under INPUT/AFPTAGS), so values are looked up
// by name wherever they are.
const TiXmlElement* FindElement(const TiXmlElement* parent, const char* name, int depth) {
  if (depth > kMaxDepth) {
    throw ServiceFailure(ServiceCode::kBadRequest, "request document nested too deeply");
  }
  for (const TiXmlElement* child = parent->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (std::strcmp(child->Value(), name) == 0) return child;
    if (const TiXmlElement* found = FindElement(child, name, depth + 1)) return found;
  }
  return nullptr;
}

std::optional<std::string> TextOf(const TiXmlElement* root, const char* name) {
  const TiXmlElement* element = FindElement(root, name, 0);
  if (element == nullptr) return std::nullopt;
  const char* text = element->GetText();
  return std::string(text != nullptr ? text : "");
}

// A decimal number as the documents write it: optional "-", digits, nothing
// else, within the 32-bit range.
std::optional<int32_t> NumberOf(const TiXmlElement* root, const char* name) {
  const std::optional<std::string> text = TextOf(root, name);
  if (!text) return std::nullopt;
  const std::string& digits = *text;
  size_t i = digits.empty() || digits[0] != '-' ? 0 : 1;
  if (i == digits.size()) {
    throw ServiceFailure(ServiceCode::kBadRequest, std::string(name) + " is not a number");
  }
  int64_t value = 0;
  for (; i < digits.size(); ++i) {
    if (digits[i] < '0' || digits[i] > '9') {
      throw ServiceFailure(ServiceCode::kBadRequest, std::string(name) + " is not a number");
    }
    value = value * 10 + (digits[i] - '0');
    if (value > std::numeric_limits<int32_t>::max()) {
      throw ServiceFailure(ServiceCode::kBadRequest, std::string(name) + " is out of range");
    }
  }
  return static_cast<int32_t>(digits[0] == '-' ? -value : value);
}

Method MethodOf(const TiXmlElement* root) {
  const std::optional<std::string> name = TextOf(root, wire::kMethod);
  if (!name) throw ServiceFailure(ServiceCode::kBadRequest, "request has no METHOD");
  for (const MethodName& entry : kMethods) {
    if (*name == entry.name) return entry.method;
  }
  throw ServiceFailure(ServiceCode::kUnknownMethod, "unknown METHOD " + name->substr(0, 64));
}

}  // namespace

ServiceRequest ReadServiceRequest(const std::string& document) {
  CheckMarkupBounds(document);
  TiXmlDocument xml;
  // Texts are bytes in the client's code page, whatever a declaration or a
  // byte order mark says. Read as UTF-8, a lead byte before the text's end
  // made the parser step over the terminating zero and read beyond it.
  xml.Parse(document.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  if (xml.Error()) {
    throw ServiceFailure(ServiceCode::kBadRequest, std::string("request is not XML: ") +
                                                       xml.ErrorDesc() + " at row " +
                                                       std::to_string(xml.ErrorRow()) + " col " +
                                                       std::to_string(xml.ErrorCol()));
  }
  const TiXmlElement* root = xml.FirstChildElement(wire::kRoot);
  if (root == nullptr)
    throw ServiceFailure(ServiceCode::kBadRequest, "request has no QELVOSDK root");

  ServiceRequest request;
  request.method = MethodOf(root);
  request.clientId = TextOf(root, wire::kClientId).value_or("");
  request.userIdentity = TextOf(root, wire::kUserId).value_or("");
  request.durationMs = NumberOf(root, wire::kDuration);
  request.offsetMs = NumberOf(root, wire::kOffset);
  request.maxResults = NumberOf(root, wire::kMaxResults).value_or(request.maxResults);
  request.songId =
      TextOf(root, request.method == Method::kVerify ? wire::kOtherSongId : wire::kSongId)
          .value_or("");
  request.albumId = TextOf(root, wire::kAlbumId).value_or("");

  UploadTagValues& tags = request.tags;
  tags.title = TextOf(root, wire::kTitle);
  tags.artist = TextOf(root, wire::kArtist);
  tags.genre = TextOf(root, wire::kGenre);
  tags.album = TextOf(root, wire::kAlbum);
  tags.releaseDate = TextOf(root, wire::kReleaseDate);
  tags.trackNumber = NumberOf(root, wire::kTrackNumber);
  tags.mediaIndex = NumberOf(root, wire::kMediaIndex);

  // Decoded from the parsed text itself: the largest value of a request is
  // not copied once more.
  if (const TiXmlElement* buffer = FindElement(root, wire::kFingerprint, 0)) {
    const char* text = buffer->GetText();
    request.fingerprint = Base64Decode(text != nullptr ? text : "");
    if (!request.fingerprint) {
      throw ServiceFailure(ServiceCode::kBadFingerprint, "ASEBUFFER is not base64");
    }
  }
  return request;
}

}  // namespace klyra::server
