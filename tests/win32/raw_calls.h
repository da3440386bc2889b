/* C calls through the SDK's tables as any 32-bit Windows host makes them:
 * slot N is entry N of the table the object's first word points at, called
 * with thiscall (object in ECX, callee pops). In: an object from the DLL and
 * a slot; texts returned are the DLL's, valid while the object lives. */
#ifndef KLYRA_TESTS_WIN32_RAW_CALLS_H
#define KLYRA_TESTS_WIN32_RAW_CALLS_H

#include <stdint.h>

/* The callee pops its own stack arguments, so a cast below whose parameters differ from the slot's
   real ones would leave the host's stack pointer wrong after the call. */
#define KLYRA_THISCALL __attribute__((thiscall))

static inline void* raw_slot(const void* object, int slot) {
  /* Two loads: the object's first word gives the table, then the entry gives the function address.
     With 4-byte pointers, slot 8 lies at byte 32 of the table. The object must be live and the
     slot must exist in its table. */
  return (*(void* const* const*)object)[slot];
}

/* The object serves twice here and below: raw_slot finds the function through it, and the call
   passes it as the hidden first argument. */
static inline void raw_void(void* object, int slot) {
  ((void(KLYRA_THISCALL*)(void*))raw_slot(object, slot))(object);
}

static inline void raw_void_text(void* object, int slot, const char* text) {
  ((void(KLYRA_THISCALL*)(void*, const char*))raw_slot(object, slot))(object, text);
}

static inline void raw_void_int(void* object, int slot, int32_t value) {
  ((void(KLYRA_THISCALL*)(void*, int32_t))raw_slot(object, slot))(object, value);
}

/* The argument goes through unchanged, so null can be passed, as when a listener is taken away. */
static inline void raw_void_object(void* object, int slot, void* argument) {
  ((void(KLYRA_THISCALL*)(void*, void*))raw_slot(object, slot))(object, argument);
}

/* Hands on the DLL's pointer without copying it. For a slot that returns an allocated text, such
   as ToText, the caller casts the const away and frees it. */
static inline const char* raw_text(void* object, int slot) {
  return ((const char*(KLYRA_THISCALL*)(void*))raw_slot(object, slot))(object);
}

static inline int32_t raw_int(void* object, int slot) {
  return ((int32_t(KLYRA_THISCALL*)(void*))raw_slot(object, slot))(object);
}

static inline void* raw_object(void* object, int slot) {
  return ((void*(KLYRA_THISCALL*)(void*))raw_slot(object, slot))(object);
}

/* The index travels on the stack beside the object in ECX; dump_results keeps it from 0 to one
   below the count read through raw_int. */
static inline void* raw_object_at(void* object, int slot, int32_t index) {
  return ((void*(KLYRA_THISCALL*)(void*, int32_t))raw_slot(object, slot))(object, index);
}

static inline int32_t raw_identify_file(void* object, int slot, const char* path, int32_t action) {
  return ((int32_t(KLYRA_THISCALL*)(void*, const char*, int32_t))raw_slot(object, slot))(
      object, path, action);
}

/* Six four-byte values go on the stack, so the callee pops 24 bytes. */
static inline int32_t raw_identify_audio(void* object, int slot, const int16_t* samples,
                                         int32_t count, int32_t rate, int32_t offsetMs,
                                         int32_t durationMs, int32_t action) {
  return ((int32_t(KLYRA_THISCALL*)(void*, const int16_t*, int32_t, int32_t, int32_t, int32_t,
                                    int32_t))raw_slot(object, slot))(object, samples, count, rate,
                                                                     offsetMs, durationMs, action);
}

static inline void raw_feed(void* object, int slot, const int16_t* samples, int32_t count) {
  ((void(KLYRA_THISCALL*)(void*, const int16_t*, int32_t))raw_slot(object, slot))(object, samples,
                                                                                  count);
}

/* As raw_identify_audio, but two int32_t addresses replace the action: seven stack values, 28
   bytes popped. */
static inline int32_t raw_verify(void* object, int slot, const int16_t* samples, int32_t count,
                                 int32_t rate, int32_t offsetMs, int32_t durationMs,
                                 int32_t* matched, int32_t* position) {
  return ((int32_t(KLYRA_THISCALL*)(void*, const int16_t*, int32_t, int32_t, int32_t, int32_t,
                                    int32_t*, int32_t*))raw_slot(object, slot))(
      object, samples, count, rate, offsetMs, durationMs, matched, position);
}

#endif
