// The answer reader: XML parsing, the envelope's required elements and the
// song, track and album records built from a RESULTLIST.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/exceptions.h"
#include "client/records.h"
#include "protocol/answer_document.h"

namespace {

// ToText hands over a malloc'd string, hence free. The record itself is given up through Release,
// not delete.
template <class Record>
void BuildAll(const klyra::AnswerElement& list, const char* name) {
  for (const klyra::AnswerElement& element : list.Children(name)) {
    Record* record = new Record(element, "host.example", 80);
    std::free(record->ToText());
    record->Release();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  klyra::ErrorText error;
  klyra::AnswerDocument document;
  const auto root = document.Parse(body, klyra::SyntaxErrorWord::kParser, error);
  // Text that is not well-formed XML ends here without an exception; only the steps below report
  // through ParseError.
  if (!root) return 0;
  try {
    const klyra::AnswerEnvelope envelope = klyra::ReadEnvelope(*root);
    const klyra::AnswerElement list = envelope.result.Required("RESULTLIST");
    BuildAll<klyra::SongRecord>(list, "SONG");
    // The same SONG elements are read a second time, because a track record is built from them
    // too. A ParseError in the first pass skips this one.
    BuildAll<klyra::TrackRecord>(list, "SONG");
    BuildAll<klyra::AlbumRecord>(list, "ALBUM");
  } catch (qelvo_klyra::ParseError&) {
  }
  return 0;
}
