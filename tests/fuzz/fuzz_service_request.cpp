// The server's request path from the POST body on: the form field, the markup
// bounds, the request document and its values, the fingerprint's base64 and
// its frames as the service reads them. An input without a request field is
// also read as the document itself, so that the fuzzer reaches the XML
// without having to learn form encoding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "server/match/fingerprint_frames.h"
#include "server/request/form_field.h"
#include "server/request/service_codes.h"
#include "server/request/service_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace klyra::server;
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> field = FormFieldValue(body, "request");
  try {
    const ServiceRequest request = ReadServiceRequest(field ? *field : body);
    if (request.fingerprint) {
      // Every band of every whole frame, as the matcher reads them.
      const FrameView frames(*request.fingerprint);
      unsigned sum = 0;
      for (size_t t = 0; t < frames.Frames(); ++t) {
        for (int b = 0; b < kFingerprintBands; ++b) sum += static_cast<unsigned>(frames.Band(t, b));
      }
      volatile unsigned read = sum;
      (void)read;
    }
  } catch (const ServiceFailure&) {
    // A refused request: the service answers its code and text.
  }
  return 0;
}
