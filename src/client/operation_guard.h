// The one catch table around every guarded operation. In: the operation's
// error text, its operation word and its body (returning a result code); out:
// the body's code, or the code and message of the first matching handler.
// Exceptions of other types (plain strings for internal argument errors) pass.
#pragma once

#include <cstdint>
#include <exception>

#include "base/error_text.h"
#include "base/exceptions.h"
#include "base/result_code.h"
#include "platform/console.h"

namespace klyra {

template <typename Body>
int32_t RunGuarded(ErrorText& error, const char* word, Body&& body) {
  using namespace qelvo_klyra;
  try {
    return body();
  } catch (ParseError& e) {
    error.Format("parse error in %s:%s", word, e.Message());
    return kParseError;
  } catch (HTTPException& e) {
    error.Format("HTTP error in %s:%s", word, e.Message());
    return kHttpError;
  } catch (ServerError& e) {
    error.Format("server error in %s:%s", word, e.Message());
    return kServerError;
  } catch (NetworkException& e) {
    platform::WriteDiagnosticLine("catch(NetworkException& e) ");
    error.Format("network exception in %s:%s", word, e.Message());
    return kNetworkError;
  } catch (UsageError& e) {
    error.Format("usage error in %s:%s", word, e.Message());
    return kUsageError;
  } catch (KRTimeoutException* e) {
    error.Format("timeout");
    delete e;
    return kTimeout;
  } catch (KRSerializationException* e) {
    error.Format("KRSerializationException in %s:%s", word, e->GetMessage());
    delete e;
    return kNetworkError;
  } catch (std::exception& e) {
    error.Format("exception(XX284KR) in %s:%s", word, e.what());
    return kFailure;
  }
}

}  // namespace klyra
