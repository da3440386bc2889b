/*
 * Implements the listener's callback, its shared constant table, its setup and a text form of the
 * stages recorded.
 */
#include "c_listener.h"

#include <stdio.h>

#include "SDKKlyra.h"

static void __attribute__((thiscall))
on_progress(CListener* self, int32_t stage, int32_t* proceed) {
  if (stage == KLYRA_STAGE_WAITING) ++self->waits;
  const int repeated_wait = stage == KLYRA_STAGE_WAITING && self->count > 0 &&
                            self->stages[self->count - 1] == KLYRA_STAGE_WAITING;
  /* Stages 3, 4, 4, 5 are stored as 3, 4, 5 with waits at 2. Once the array is full, stages are
     dropped but still answered. */
  if (!repeated_wait && self->count < C_LISTENER_MAX_STAGES) self->stages[self->count++] = stage;
  *proceed = (self->stop_at != 0 && stage >= self->stop_at) ? 0 : 1;
}

static const CListenerTable kTable = {on_progress};

void c_listener_init(CListener* listener, int32_t stop_at) {
  listener->table = &kTable;
  listener->stop_at = stop_at;
  listener->count = 0;
  listener->waits = 0;
}

void c_listener_stages(const CListener* listener, char* text, int room) {
  int used = 0;
  text[0] = '\0';
  for (int i = 0; i < listener->count && used < room; ++i) {
    /* snprintf returns the length it wanted, so after a cut used reaches room or more and the loop
       ends. */
    used += snprintf(text + used, (size_t)(room - used), i == 0 ? "%ld" : ",%ld",
                     (long)listener->stages[i]);
  }
}
