// Catching what a call raises, for tests: the message of a pointer-raised
// exception (deleted here), of a family exception, or a plain string. In: a
// callable; out: the message, or "<nothing raised>".
#pragma once

#include <string>

#include "base/exceptions.h"

namespace klyra::test {

template <typename Call>
std::string RaisedMessage(Call&& call) {
  using namespace qelvo_klyra;
  try {
    call();
  } catch (KRSerializationException* e) {
    const std::string message = std::string("KRSerializationException:") + e->GetMessage();
    delete e;
    return message;
  } catch (KRTimeoutException* e) {
    const std::string message = std::string("KRTimeoutException:") + e->Message();
    delete e;
    return message;
  } catch (NetworkException& e) {
    return std::string("NetworkException:") + e.Message();
  } catch (const char* text) {
    return std::string("string:") + text;
  }
  return "<nothing raised>";
}

}  // namespace klyra::test
