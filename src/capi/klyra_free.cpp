// klyra_free: gives back a text the C interface handed out (base/owned_copy.h),
// and the ToText results of the tables, which are malloc'd alike.
#include <cstdlib>

#include "capi/c_export.h"

KLYRA_C_EXPORT void KLYRA_C_CALL klyra_free(void* text) { std::free(text); }
