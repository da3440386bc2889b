/*
 * Keeps two process-wide texts in function-local statics, built on first use, so they are ready
 * even for callers that run during static initialisation. A pointer from a getter is no longer
 * valid once the same value is set again.
 */
#include "base/process_values.h"

#include "base/owned_text.h"

namespace klyra {
namespace {

OwnedText& ClientIdValue() {
  static OwnedText value;
  return value;
}

OwnedText& OverrideValue() {
  static OwnedText value;
  return value;
}

}  // namespace

const char* ClientId() { return ClientIdValue().Get(); }
void SetClientId(const char* text) { ClientIdValue().Set(text); }
const char* UserIdOverride() { return OverrideValue().Get(); }
void SetUserIdOverride(const char* text) { OverrideValue().Set(text); }

}  // namespace klyra
