/* Calls through the COM tables from C, as a COM client built with any
 * compiler makes them: slot N of an interface is entry N of the table its
 * first word points to, called __stdcall with the interface pointer first.
 * In: an interface pointer from the DLL and a slot index (SDKKlyraCom.h);
 * out: the method's HRESULT (the count for AddRef and Release). */
#ifndef KLYRA_TESTS_WIN32_COM_CALLS_H
#define KLYRA_TESTS_WIN32_COM_CALLS_H

#include <stdint.h>

#include "SDKKlyraCom.h"

typedef HRESULT(__stdcall* ComNoArgs)(void*);
typedef HRESULT(__stdcall* ComInt)(void*, int32_t);
typedef HRESULT(__stdcall* ComPointer)(void*, void*);
typedef HRESULT(__stdcall* ComIntPointer)(void*, int32_t, void*);
typedef HRESULT(__stdcall* ComPointerInt)(void*, const void*, int32_t);
typedef HRESULT(__stdcall* ComSamples)(void*, const int16_t*, int32_t, int32_t, int32_t, int32_t,
                                       int32_t);
typedef HRESULT(__stdcall* ComVerify)(void*, const int16_t*, int32_t, int32_t, int32_t, int32_t,
                                      int32_t*, int32_t*);
typedef HRESULT(__stdcall* ComQuery)(void*, const GUID*, void**);
typedef HRESULT(__stdcall* ComCreate)(void*, void*, const GUID*, void**);
typedef ULONG(__stdcall* ComCount)(void*);

#define COM_SLOT(object, slot, type) ((type)KLYRA_COM_SLOT(object, slot))

static inline HRESULT com_none(void* object, int slot) {
  return COM_SLOT(object, slot, ComNoArgs)(object);
}
static inline HRESULT com_int(void* object, int slot, int32_t value) {
  return COM_SLOT(object, slot, ComInt)(object, value);
}
/* Any one address: an out place (BSTR*, int32_t*, interface**), a BSTR or a
 * callback. */
static inline HRESULT com_pointer(void* object, int slot, void* pointer) {
  return COM_SLOT(object, slot, ComPointer)(object, pointer);
}
static inline HRESULT com_int_pointer(void* object, int slot, int32_t value, void* pointer) {
  return COM_SLOT(object, slot, ComIntPointer)(object, value, pointer);
}
/* IdentifyAudioFile(path, action) and FeedSamples(samples, count). */
static inline HRESULT com_pointer_int(void* object, int slot, const void* pointer, int32_t value) {
  return COM_SLOT(object, slot, ComPointerInt)(object, pointer, value);
}
static inline HRESULT com_identify_audio(void* object, const int16_t* samples, int32_t count,
                                         int32_t rate, int32_t action) {
  return COM_SLOT(object, KLYRA_COM_CLIENT_IDENTIFY_AUDIO, ComSamples)(object, samples, count, rate,
                                                                       0, 0, action);
}
static inline HRESULT com_verify(void* song, const int16_t* samples, int32_t count, int32_t rate,
                                 int32_t* matched, int32_t* position) {
  return COM_SLOT(song, KLYRA_COM_SONG_VERIFY, ComVerify)(song, samples, count, rate, 0, 0, matched,
                                                          position);
}
static inline HRESULT com_query(void* object, const GUID* iid, void** out) {
  return COM_SLOT(object, KLYRA_COM_QUERY_INTERFACE, ComQuery)(object, iid, out);
}
static inline HRESULT com_create_instance(void* factory, void* outer, const GUID* iid, void** out) {
  return COM_SLOT(factory, KLYRA_COM_FACTORY_CREATE_INSTANCE, ComCreate)(factory, outer, iid, out);
}
static inline ULONG com_add_ref(void* object) {
  return COM_SLOT(object, KLYRA_COM_ADD_REF, ComCount)(object);
}
static inline ULONG com_release(void* object) {
  return COM_SLOT(object, KLYRA_COM_RELEASE, ComCount)(object);
}

#endif
