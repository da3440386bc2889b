/* The flat C interface as a Windows host reaches it: each function of
 * klyra.h looked up by name in the loaded SDKKlyra.dll with GetProcAddress,
 * typed from its declaration. Only the functions the wine groups call. */
#ifndef KLYRA_TESTS_WIN32_CAPI_FUNCTIONS_H
#define KLYRA_TESTS_WIN32_CAPI_FUNCTIONS_H

#include <windows.h>

#include "klyra.h"

// clang-format off
#define KLYRA_CAPI_FUNCTIONS(X) \
  X(klyra_free) \
  X(klyra_set_service_settings) \
  X(klyra_set_log_sink) \
  X(klyra_reset_log_sink) \
  X(klyra_client_create) \
  X(klyra_client_release) \
  X(klyra_client_register) \
  X(klyra_client_error_message) \
  X(klyra_client_set_progress) \
  X(klyra_client_identify_samples) \
  X(klyra_client_result_count) \
  X(klyra_client_result) \
  X(klyra_client_ping) \
  X(klyra_client_upload) \
  X(klyra_song_release) \
  X(klyra_song_title) \
  X(klyra_song_artist) \
  X(klyra_song_genre) \
  X(klyra_song_isrc) \
  X(klyra_song_duration) \
  X(klyra_song_confidence) \
  X(klyra_song_position) \
  X(klyra_song_number) \
  X(klyra_song_track_number) \
  X(klyra_song_media_index) \
  X(klyra_song_to_text) \
  X(klyra_song_error_message) \
  X(klyra_song_verify) \
  X(klyra_song_query_albums) \
  X(klyra_song_album_count) \
  X(klyra_song_album) \
  X(klyra_album_release) \
  X(klyra_album_title) \
  X(klyra_album_artist) \
  X(klyra_album_ean) \
  X(klyra_album_street_date) \
  X(klyra_album_country) \
  X(klyra_album_type) \
  X(klyra_album_media_index) \
  X(klyra_album_track_number) \
  X(klyra_album_to_text) \
  X(klyra_album_error_message) \
  X(klyra_album_query_tracks) \
  X(klyra_album_track_count) \
  X(klyra_album_track) \
  X(klyra_upload_release) \
  X(klyra_upload_set_title) \
  X(klyra_upload_set_artist) \
  X(klyra_upload_set_genre) \
  X(klyra_upload_set_album) \
  X(klyra_upload_set_release_date) \
  X(klyra_upload_set_track_number) \
  X(klyra_upload_set_media_index) \
  X(klyra_upload_start) \
  X(klyra_upload_feed) \
  X(klyra_upload_send) \
  X(klyra_upload_error_message)
// clang-format on

typedef struct KlyraCApi {
#define KLYRA_CAPI_MEMBER(name) __typeof__(name)* name;
  KLYRA_CAPI_FUNCTIONS(KLYRA_CAPI_MEMBER)
#undef KLYRA_CAPI_MEMBER
} KlyraCApi;

/* Fills api from module; 0 (with a FAIL line naming it) when a function is
 * not exported. */
int load_capi(HMODULE module, KlyraCApi* api);

#endif
