// Catching what a call raises, for tests: the class name and message of the
// connection's exceptions or of a NetworkException. In: a callable; out:
// "Class:message", or "<nothing raised>".
#pragma once

#include <string>

#include "base/exceptions.h"

namespace klyra::test {

template <typename Call>
std::string RaisedMessage(Call&& call) {
  using namespace qelvo_klyra;
  try {
    call();
  } catch (KRSerializationException& e) {
    return std::string("KRSerializationException:") + e.Message();
  } catch (KRTimeoutException& e) {
    return std::string("KRTimeoutException:") + e.Message();
  } catch (NetworkException& e) {
    return std::string("NetworkException:") + e.Message();
  }
  return "<nothing raised>";
}

}  // namespace klyra::test
