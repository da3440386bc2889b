/*
 * Compares interface identifiers and gives the common QueryInterface reply, adding a reference
 * only when a table was found.
 */
#include "com/interface_query.h"

#include <cstring>

namespace klyra::com {

bool SameGuid(const KlyraGuid& a, const KlyraGuid& b) {
  return std::memcmp(&a, &b, sizeof(KlyraGuid)) == 0;
}

KlyraHResult AnswerQuery(KlyraUnknown* found, void** ppv) {
  if (ppv == nullptr) return KLYRA_E_POINTER;
  *ppv = found;
  if (found == nullptr) return KLYRA_E_NOINTERFACE;
  found->AddRef();
  return KLYRA_S_OK;
}

}  // namespace klyra::com
