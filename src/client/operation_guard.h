// The one catch table around every entry point of the public tables. In: the
// operation's error text, its operation word and its body (returning a result
// code); out: the body's code, or the code and message of the first matching
// handler. Nothing leaves it: an exception of any other type gives code 1.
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
  } catch (NetworkException& e) {
    platform::WriteDiagnosticLine("catch(NetworkException& e) ");
    error.Format("network exception in %s:%s", word, e.Message());
    return kNetworkError;
  } catch (UsageError& e) {
    error.Format("usage error in %s:%s", word, e.Message());
    return kUsageError;
  } catch (KRTimeoutException&) {
    error.Format("timeout");
    return kTimeout;
  } catch (KRSerializationException& e) {
    error.Format("KRSerializationException in %s:%s", word, e.Message());
    return kNetworkError;
  } catch (std::exception& e) {
    error.Format("exception(XX284KR) in %s:%s", word, e.what());
    return kFailure;
  } catch (...) {
    error.Format("unknown exception in %s", word);
    return kFailure;
  }
}

// The same table for an entry point that returns no result code: its value,
// or fallback when the body stopped (the message is then in error).
template <typename T, typename Body>
T RunGuardedValue(ErrorText& error, const char* word, T fallback, Body&& body) {
  T value = fallback;
  RunGuarded(error, word, [&]() -> int32_t {
    value = body();
    return kSuccess;
  });
  return value;
}

// The same table for an entry point without a result: stops quietly, leaving
// the message in error.
template <typename Body>
void RunGuardedAction(ErrorText& error, const char* word, Body&& body) {
  RunGuarded(error, word, [&]() -> int32_t {
    body();
    return kSuccess;
  });
}

}  // namespace klyra
