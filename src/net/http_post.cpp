#include "net/http_post.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "base/number_text.h"
#include "base/result_code.h"

namespace klyra {
namespace {

// True when text starts, after blanks and one sign, with a decimal digit:
// atoi gives 0 both for "0" and for text without a number.
bool HasDecimalDigit(const char* text) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  if (*text == '+' || *text == '-') ++text;
  return *text >= '0' && *text <= '9';
}

}  // namespace

std::optional<size_t> ReadContentLength(const char* text) {
  if (!HasDecimalDigit(text)) return std::nullopt;
  const int32_t value = ReadDecimal(text);
  if (value < 0 || static_cast<size_t>(value) > kMaxBodyBytes) return std::nullopt;
  return static_cast<size_t>(value);
}

std::optional<size_t> ReadChunkSize(const char* text) {
  const std::optional<uint64_t> value = ReadHex(text);
  if (!value || *value > kMaxBodyBytes) return std::nullopt;
  return static_cast<size_t>(*value);
}

bool ReadLine(SocketConnection& connection, std::string& line) {
  line.clear();
  for (char byte; (byte = connection.ReadByte()) != '\r';) {
    if (line.size() == kMaxLineBytes) return false;
    line += byte;
  }
  if (connection.ReadByte() != '\n') line = "<NEWLINE_EXPECTED>";
  return true;
}

bool ReadHeaderLines(SocketConnection& connection, std::string& line,
                     const std::function<void(const std::string&)>& visit) {
  for (size_t lines = 1; !line.empty(); ++lines) {
    if (lines > kMaxHeaderLines) return false;
    visit(line);
    if (!ReadLine(connection, line)) return false;
  }
  return true;
}

void AppendBytes(SocketConnection& connection, size_t count, std::string& out) {
  for (size_t i = 0; i < count; ++i) out += connection.ReadByte();
}

StatusLine SplitStatusLine(const std::string& line) {
  const size_t firstBlank = line.find(' ');
  const size_t codeStart = firstBlank == std::string::npos ? 0 : firstBlank + 1;
  const size_t secondBlank = line.find(' ', codeStart);
  const size_t codeEnd = secondBlank == std::string::npos ? line.size() : secondBlank;
  const size_t reasonStart = secondBlank == std::string::npos ? codeStart : secondBlank + 1;
  size_t reasonEnd = line.size() > 0 ? line.find("HTTP", 1) : std::string::npos;
  if (reasonEnd == std::string::npos) reasonEnd = line.size();
  if (reasonEnd < reasonStart) reasonEnd = reasonStart;

  StatusLine status;
  status.codeText = line.substr(codeStart, codeEnd - codeStart);
  status.reasonText = line.substr(reasonStart, reasonEnd - reasonStart);
  status.code = ReadDecimal(status.codeText.c_str());
  return status;
}

namespace {

constexpr char kRequestHead[] =
    "POST /klyra HTTP/1.0\r\nContent-Type:application/x-www-form-urlencoded\r\nContent-Length:";
constexpr char kFieldName[] = "request=";
constexpr size_t kFieldNameLength = sizeof(kFieldName) - 1;

// "Content-Length" at the very start of the line, exact case.
constexpr char kLengthName[] = "Content-Length";
constexpr size_t kLengthNameLength = sizeof(kLengthName) - 1;

// Growth in steps for bodies that are announced large but may never arrive.
constexpr size_t kInitialBodyRoom = 64 * 1024;

std::string BuildRequest(const std::string& document) {
  const std::string encoded = UrlEncode(document.data(), document.size());
  std::string request = kRequestHead;
  request += std::to_string(encoded.size() + kFieldNameLength);
  request += "\r\n\r\n";
  request += kFieldName;
  request += encoded;
  return request;
}

void Send(SocketConnection& connection, const std::string& request) {
  for (char byte : request) connection.WriteByte(byte);
  connection.Flush();
}

// The value of a Content-Length line: the text after the name and the one
// character that follows it (normally the colon).
std::string LengthValue(const std::string& line) {
  return line.size() > kLengthNameLength + 1 ? line.substr(kLengthNameLength + 1) : std::string();
}

// Reads header lines up to the empty line, starting with the status line as
// the current line. The last Content-Length wins. False when a line or the
// block outgrows its bound.
bool ReadHeaders(SocketConnection& connection, std::string& line,
                 std::optional<std::string>& lengthText) {
  return ReadHeaderLines(connection, line, [&lengthText](const std::string& header) {
    if (header.compare(0, kLengthNameLength, kLengthName) == 0) lengthText = LengthValue(header);
  });
}

std::string ReadBody(SocketConnection& connection, size_t length) {
  std::string buffer;
  buffer.reserve(std::min(length, kInitialBodyRoom));
  AppendBytes(connection, length, buffer);
  // The body is a text: a zero byte ends it.
  return std::string(buffer.c_str());
}

}  // namespace

int32_t HttpPost(SocketConnection& connection, const std::string& document, std::string& body,
                 ErrorText& error) {
  Send(connection, BuildRequest(document));

  std::string line;
  if (!ReadLine(connection, line) || line.empty()) return kFailure;
  const StatusLine status = SplitStatusLine(line);

  std::optional<std::string> lengthText;
  if (!ReadHeaders(connection, line, lengthText) || !lengthText) return kFailure;
  const std::optional<size_t> length = ReadContentLength(lengthText->c_str());
  if (!length) return kFailure;

  body = ReadBody(connection, *length);
  if (status.code == 200) return kSuccess;
  error.Format("HTTP Error:%s Error Message:%s", status.codeText.c_str(),
               status.reasonText.c_str());
  return kHttpError;
}

}  // namespace klyra
