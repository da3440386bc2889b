/*
 * Implements the callback as a plain struct whose constant table serves every instance;
 * com_callback_init must run first, since on_progress appends at count and com_callback_stages
 * reads up to it.
 */
#include "com_callback.h"

#include <stdio.h>

static HRESULT __stdcall query_interface(ComCallback* self, const GUID* iid, void** out) {
  (void)iid;
  ++self->unknown_calls;
  *out = NULL;
  return KLYRA_E_NOINTERFACE;
}

static ULONG __stdcall add_ref(ComCallback* self) { return (ULONG)++self->unknown_calls; }

static ULONG __stdcall release(ComCallback* self) { return (ULONG)++self->unknown_calls; }

static HRESULT __stdcall on_progress(ComCallback* self, int32_t stage, int32_t* proceed) {
  /* Only a 4 directly after a 4 is dropped: 1,2,4,4,5 is kept as 1,2,4,5. With the array full,
     stages are still answered but not recorded. */
  const int repeated_wait = stage == 4 && self->count > 0 && self->stages[self->count - 1] == 4;
  if (!repeated_wait && self->count < COM_CALLBACK_MAX_STAGES) self->stages[self->count++] = stage;
  *proceed = stage == self->stop_at ? 0 : 1;
  return KLYRA_E_UNEXPECTED; /* the library does not look at it */
}

static const ComCallbackTable kTable = {query_interface, add_ref, release, on_progress};

void com_callback_init(ComCallback* callback, int32_t stop_at) {
  callback->table = &kTable;
  callback->stop_at = stop_at;
  callback->unknown_calls = 0;
  callback->count = 0;
}

/* Needs room of at least 1. snprintf returns the untruncated length, so used can pass room; the
   loop test then stops before room - used turns negative. */
void com_callback_stages(const ComCallback* callback, char* text, int room) {
  int used = 0;
  text[0] = '\0';
  for (int32_t i = 0; i < callback->count && used < room; ++i) {
    used += snprintf(text + used, (size_t)(room - used), i == 0 ? "%ld" : ",%ld",
                     (long)callback->stages[i]);
  }
}
