// One request and one answer with an identification server. In: the server's
// host and port, a request document and the operation's wait callback; out:
// the answer body and the HTTP exchange's result. Connects on construction and
// closes the socket when the call object goes away, on every path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error_text.h"
#include "base/progress.h"
#include "base/server_address.h"
#include "client/records.h"
#include "net/connect.h"
#include "protocol/answer_document.h"
#include "protocol/wire_names.h"

namespace klyra {

class ServiceCall {
 public:
  // Raises NetworkException when the server cannot be reached.
  explicit ServiceCall(const ServerAddress& server);

  // Sends document over a new connection whose send and receive time-outs
  // ask wait (or, with none, are waited through) and reads the answer body;
  // returns the exchange's result (0, 1 or 6), which most operations do not
  // consult.
  int32_t Post(const std::string& document, WaitCallback* wait, ErrorText& error);
  const std::string& Body() const { return body_; }

 private:
  ScopedSocket socket_;
  std::string body_;
};

// Parses an answer body into document and reads its envelope. Nothing when
// the answer is unreadable (code 5): the syntax-error message is written, or
// none when the root is missing. Missing envelope elements raise ParseError.
std::optional<AnswerEnvelope> ReadAnswer(AnswerDocument& document, const std::string& body,
                                         SyntaxErrorWord word, ErrorText& error);

// Replaces list with one new Record (built with the server that answered)
// per child element called name of the answer's RESULTLIST. A missing
// RESULTLIST raises ParseError; the list is released before the lookup when
// releaseFirst is set, else it stays as it was.
template <class Record, class Base>
void ReplaceWithRecords(std::vector<Base*>& list, const AnswerEnvelope& envelope, const char* name,
                        const ServerAddress& server, bool releaseFirst) {
  if (releaseFirst) ReleaseAll(list);
  const AnswerElement resultList = envelope.result.Required(wire::kResultList);
  ReleaseAll(list);
  for (const AnswerElement& element : resultList.Children(name)) {
    list.push_back(new Record(element, server));
  }
}

// Raises UsageError "client id not set" when no client id is registered.
const char* RequireClientId();

}  // namespace klyra
