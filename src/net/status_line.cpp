#include "net/status_line.h"

#include "base/number_text.h"

namespace klyra {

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

}  // namespace klyra
