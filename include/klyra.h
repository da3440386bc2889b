/* klyra.h - the flat C interface of the Klyra audio identification SDK.
 * In: WAV files or 16-bit samples, tags, callbacks; out: result codes, match
 * records as opaque handles, texts. The same objects as SDKKlyra.h's tables
 * behind plain functions, exported by name from libSDKKlyra.so and
 * SDKKlyra.dll (ordinals 7 and up, see src/SDKKlyra.def).
 *
 * Conventions:
 *
 * (1) Handles. klyra_client_t, klyra_song_t (a match or a track of an album),
 *     klyra_album_t and klyra_upload_t are opaque. Every handle a function
 *     returns belongs to the caller, who gives it back with the matching
 *     klyra_*_release exactly once. A handle holds its own reference to the
 *     record behind it: a song stays usable after the next identification, an
 *     album after its song is released. Releasing null does nothing.
 *
 * (2) Texts. Every char* a function returns is a new copy that the caller
 *     frees with klyra_free (never with another runtime's free: the DLL has
 *     its own). A text the service did not give comes back as null. Texts
 *     passed in are copied; the caller keeps its own. A null text argument
 *     means "not given" (it clears a tag, removes the user-id override).
 *
 * (3) Numbers the service may omit come back as -1 (duration, confidence,
 *     position, song number, track number, media index).
 *
 * (4) Null pointers. Handle arguments must not be null, except in the
 *     klyra_*_release functions and klyra_free. Callback arguments may be null
 *     (see 7 and 8). Out pointers of klyra_song_verify may be null.
 *
 * (5) Errors. Operations that can fail return the SDK's result code
 *     (enum KlyraResultCode of SDKKlyra.h: 0 success, 1, 5 to 11) and leave a
 *     message in the error text of the handle they ran on, read with
 *     klyra_*_error_message. The text keeps the last message written; success
 *     does not clear it. Codes, messages and the bytes sent to the service are
 *     those of the tables of SDKKlyra.h, except that a connection that failed
 *     ("connect() failed", "could not resolve host") is followed by the
 *     address tried: "network exception in Ping:connect() failed
 *     (192.0.2.7:8090)". Nothing is thrown across this interface.
 *
 * (6) Samples are signed 16-bit, channels interleaved (left, right, ...).
 *     Counts are in frames: samples per channel. One or two channels are
 *     accepted; of two, the left channel is used (as the SDK does for stereo
 *     WAV files), so a stereo buffer and its left channel alone give the same
 *     request. Other channel counts return KLYRA_USAGE_ERROR with the message
 *     "usage error in FUNCTION:channels must be 1 or 2". A negative frame
 *     count, or null samples with frames above 0, return KLYRA_USAGE_ERROR too.
 *
 * (7) Progress and cancellation. A klyra_progress_fn is called on the
 *     operation's thread, inside the operation, with the stage (enum
 *     KlyraProgressStage) and the user pointer given with it; it returns
 *     non-zero to go on, 0 to stop the operation, which then returns
 *     KLYRA_CANCELLED (or KLYRA_TIMEOUT when it stopped the wait for the
 *     answer, stage 4). The user pointer must stay valid while the callback is
 *     set. A null callback restores the SDK's default (always go on).
 *     Besides, every operation that talks to the service is bounded by its
 *     client's wait (klyra_client_set_max_wait, 30 s by default): once that
 *     long has passed since the operation began, a wait for the server to take
 *     the request or to answer ends with KLYRA_TIMEOUT. Songs, albums and
 *     upload jobs follow the wait of the client they came from.
 *
 * (8) Diagnostic lines. The SDK writes a few lines on failures it works around
 *     or turns into a result code ("all redirectors failed, using default
 *     server"). Through this interface they go to standard error by default
 *     (from the first klyra_client_create on), not into the host's standard
 *     output, which may carry its own data. klyra_set_log_sink sends them to a
 *     callback instead, or drops them (null callback); klyra_reset_log_sink
 *     puts them on standard output, where the tables of SDKKlyra.h write them
 *     (and where this interface wrote them by default before it had its own
 *     default). Once the host has called either, its choice stays. The
 *     callback runs on the thread of the operation that writes the line, so
 *     clients on several threads may call it at the same time.
 *
 * (9) Threads. The SDK starts no thread and takes no lock. A client and every
 *     handle obtained from it are used by one thread at a time. Distinct
 *     clients may run operations on distinct threads, but the process-wide
 *     values (client id, user-id override, service settings, log sink) are
 *     plain variables: change them only while no other thread is inside the
 *     library, typically once at start-up.
 *
 * (10) Calling convention: every function and callback is __cdecl on 32-bit
 *     Windows (KLYRA_C_CALL), the platform's C convention elsewhere. */
#ifndef KLYRA_H
#define KLYRA_H

#include <stdint.h>

#include "SDKKlyra.h"

#if defined(_WIN32)
#define KLYRA_C_CALL __cdecl
#else
#define KLYRA_C_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct klyra_client_t klyra_client_t;
typedef struct klyra_song_t klyra_song_t;
typedef struct klyra_album_t klyra_album_t;
typedef struct klyra_upload_t klyra_upload_t;

/* Returns non-zero to go on, 0 to stop (convention 7). */
typedef int32_t(KLYRA_C_CALL* klyra_progress_fn)(void* user, int32_t stage);

/* Levels of diagnostic lines. Every line the SDK writes today is a warning. */
enum KlyraLogLevel { KLYRA_LOG_INFO = 1, KLYRA_LOG_WARNING = 2, KLYRA_LOG_ERROR = 3 };

/* One diagnostic line, without its line end; line is valid during the call. */
typedef void(KLYRA_C_CALL* klyra_log_fn)(void* user, int32_t level, const char* line);

/* ---- Process-wide ---------------------------------------------------- */

/* Frees a text returned by this interface; null does nothing. */
void KLYRA_C_CALL klyra_free(void* text);

/* The service settings of KlyraSetServiceSettings as plain arguments: a null
 * host or a port or wait of 0 or less keeps the value in force. Returns 0, or
 * KLYRA_USAGE_ERROR (nothing changed) when a host is longer than 127 or a
 * port above 65535. */
int32_t KLYRA_C_CALL klyra_set_service_settings(const char* redirector_host1,
                                                int32_t redirector_port1,
                                                const char* redirector_host2,
                                                int32_t redirector_port2, const char* server_host,
                                                int32_t server_port, int32_t redirector_wait_ms);

/* Sends diagnostic lines of at least min_level to sink, with user; a null
 * sink drops every line. Not thread-safe (convention 9); sink must not call
 * klyra_set_log_sink or klyra_reset_log_sink. */
void KLYRA_C_CALL klyra_set_log_sink(klyra_log_fn sink, int32_t min_level, void* user);
/* Every line on standard output, as the tables write them. */
void KLYRA_C_CALL klyra_reset_log_sink(void);

/* ---- Client ---------------------------------------------------------- */

/* A new client (DllFactory2), or null when memory ran out. */
klyra_client_t* KLYRA_C_CALL klyra_client_create(void);
void KLYRA_C_CALL klyra_client_release(klyra_client_t* client);

/* The client id and user-id override are process-wide: they serve every
 * client (convention 9). */
void KLYRA_C_CALL klyra_client_register(klyra_client_t* client, const char* client_id);
void KLYRA_C_CALL klyra_client_set_user_id_override(klyra_client_t* client, const char* text);
char* KLYRA_C_CALL klyra_client_version(klyra_client_t* client);
char* KLYRA_C_CALL klyra_client_error_message(klyra_client_t* client);
/* Progress of identifications and of the ping (convention 7). */
void KLYRA_C_CALL klyra_client_set_progress(klyra_client_t* client, klyra_progress_fn progress,
                                            void* user);

/* The wait a client starts with: 30 s, as the klyra tool's --max-wait. */
#define KLYRA_DEFAULT_MAX_WAIT_MS 30000

/* Bounds each operation of the client and of the songs, albums and upload
 * jobs got from it (handles already made included) to max_wait_ms
 * milliseconds of waiting on the service (convention 7); 0 waits without
 * bound. Returns 0, or KLYRA_USAGE_ERROR (nothing changed) when max_wait_ms is
 * negative. The bound ends a wait for a server that has taken the connection;
 * the connection itself is waited for as long as the platform's connect
 * waits. */
int32_t KLYRA_C_CALL klyra_client_set_max_wait(klyra_client_t* client, int32_t max_wait_ms);

/* An excerpt of at most ten seconds of the file's left channel (from 65 s on
 * for songs of 86 s or more); action as in IdentifyAudioFile (1: identify).
 * A null path returns KLYRA_USAGE_ERROR ("path is null"). */
int32_t KLYRA_C_CALL klyra_client_identify_file(klyra_client_t* client, const char* path,
                                                int32_t action);
/* frames frames of channels channels at rate Hz, used whole (convention 6).
 * offset_ms and duration_ms tell the service where the excerpt lies in its
 * song and how long the song is (0 when unknown). */
int32_t KLYRA_C_CALL klyra_client_identify_samples(klyra_client_t* client, const int16_t* samples,
                                                   int32_t frames, int32_t channels, int32_t rate,
                                                   int32_t offset_ms, int32_t duration_ms,
                                                   int32_t action);
/* The matches of the last successful identification. */
int32_t KLYRA_C_CALL klyra_client_result_count(klyra_client_t* client);
/* A new handle on match index, or null outside the list. */
klyra_song_t* KLYRA_C_CALL klyra_client_result(klyra_client_t* client, int32_t index);

int32_t KLYRA_C_CALL klyra_client_ping(klyra_client_t* client);

/* A new handle on the client's one upload job (made on first use, after
 * asking the redirector for the server), or null when memory ran out. */
klyra_upload_t* KLYRA_C_CALL klyra_client_upload(klyra_client_t* client);

/* ---- Songs (matches and tracks) -------------------------------------- */

void KLYRA_C_CALL klyra_song_release(klyra_song_t* song);
char* KLYRA_C_CALL klyra_song_title(klyra_song_t* song);
char* KLYRA_C_CALL klyra_song_artist(klyra_song_t* song);
char* KLYRA_C_CALL klyra_song_genre(klyra_song_t* song);
char* KLYRA_C_CALL klyra_song_isrc(klyra_song_t* song);
/* Milliseconds. */
int32_t KLYRA_C_CALL klyra_song_duration(klyra_song_t* song);
int32_t KLYRA_C_CALL klyra_song_confidence(klyra_song_t* song);
/* Where the excerpt matched in the song, in milliseconds. */
int32_t KLYRA_C_CALL klyra_song_position(klyra_song_t* song);
/* The number at the head of the song id (before its first "-"). */
int32_t KLYRA_C_CALL klyra_song_number(klyra_song_t* song);
/* Of a track of an album; -1 for a match of an identification. */
int32_t KLYRA_C_CALL klyra_song_track_number(klyra_song_t* song);
int32_t KLYRA_C_CALL klyra_song_media_index(klyra_song_t* song);
/* The record as one line of text (ToText). */
char* KLYRA_C_CALL klyra_song_to_text(klyra_song_t* song);
char* KLYRA_C_CALL klyra_song_error_message(klyra_song_t* song);
/* Progress of album queries (convention 7). */
void KLYRA_C_CALL klyra_song_set_progress(klyra_song_t* song, klyra_progress_fn progress,
                                          void* user);

/* Asks the song's server whether the samples (convention 6) are this song;
 * *matched (0 or 1) and *position (ms) are written only on success. */
int32_t KLYRA_C_CALL klyra_song_verify(klyra_song_t* song, const int16_t* samples, int32_t frames,
                                       int32_t channels, int32_t rate, int32_t offset_ms,
                                       int32_t duration_ms, int32_t* matched, int32_t* position);

/* Fetches the albums that contain the song; then count and a new handle on
 * album index (null outside the list). */
int32_t KLYRA_C_CALL klyra_song_query_albums(klyra_song_t* song);
int32_t KLYRA_C_CALL klyra_song_album_count(klyra_song_t* song);
klyra_album_t* KLYRA_C_CALL klyra_song_album(klyra_song_t* song, int32_t index);

/* ---- Albums ---------------------------------------------------------- */

void KLYRA_C_CALL klyra_album_release(klyra_album_t* album);
char* KLYRA_C_CALL klyra_album_title(klyra_album_t* album);
char* KLYRA_C_CALL klyra_album_artist(klyra_album_t* album);
char* KLYRA_C_CALL klyra_album_ean(klyra_album_t* album);
char* KLYRA_C_CALL klyra_album_street_date(klyra_album_t* album);
char* KLYRA_C_CALL klyra_album_country(klyra_album_t* album);
char* KLYRA_C_CALL klyra_album_type(klyra_album_t* album);
/* The song's place on the album. */
int32_t KLYRA_C_CALL klyra_album_media_index(klyra_album_t* album);
int32_t KLYRA_C_CALL klyra_album_track_number(klyra_album_t* album);
char* KLYRA_C_CALL klyra_album_to_text(klyra_album_t* album);
char* KLYRA_C_CALL klyra_album_error_message(klyra_album_t* album);

/* Fetches the album's tracks; then count and a new handle on track index
 * (null outside the list). */
int32_t KLYRA_C_CALL klyra_album_query_tracks(klyra_album_t* album);
int32_t KLYRA_C_CALL klyra_album_track_count(klyra_album_t* album);
klyra_song_t* KLYRA_C_CALL klyra_album_track(klyra_album_t* album, int32_t index);

/* ---- Upload job ------------------------------------------------------ */

void KLYRA_C_CALL klyra_upload_release(klyra_upload_t* upload);
/* Tags sent with the upload; null clears one, -1 a number. */
void KLYRA_C_CALL klyra_upload_set_title(klyra_upload_t* upload, const char* text);
void KLYRA_C_CALL klyra_upload_set_artist(klyra_upload_t* upload, const char* text);
void KLYRA_C_CALL klyra_upload_set_genre(klyra_upload_t* upload, const char* text);
void KLYRA_C_CALL klyra_upload_set_album(klyra_upload_t* upload, const char* text);
void KLYRA_C_CALL klyra_upload_set_release_date(klyra_upload_t* upload, const char* text);
void KLYRA_C_CALL klyra_upload_set_track_number(klyra_upload_t* upload, int32_t number);
void KLYRA_C_CALL klyra_upload_set_media_index(klyra_upload_t* upload, int32_t number);
/* Starts a new fingerprint at rate Hz; then feed the samples in blocks of any
 * size (convention 6; KLYRA_USAGE_ERROR for other channel counts, a negative
 * count or null samples, else 0). */
void KLYRA_C_CALL klyra_upload_start(klyra_upload_t* upload, int32_t rate);
int32_t KLYRA_C_CALL klyra_upload_feed(klyra_upload_t* upload, const int16_t* samples,
                                       int32_t frames, int32_t channels);
/* Sends the fingerprint with the tags; the job keeps both. */
int32_t KLYRA_C_CALL klyra_upload_send(klyra_upload_t* upload);
char* KLYRA_C_CALL klyra_upload_error_message(klyra_upload_t* upload);
/* The id the service gave the song of the last successful klyra_upload_send
 * (its answer's SONGIDWCS), or null when that answer named none or no send
 * succeeded yet; a failed send leaves it as it was. */
char* KLYRA_C_CALL klyra_upload_song_id(klyra_upload_t* upload);
/* The TEXT of the last klyra_upload_send's answer, whatever its CODE: why
 * the service refused the upload (the error message says only "server
 * returned error code N"), or its note on one it took; null when the answer
 * had none or none was read. */
char* KLYRA_C_CALL klyra_upload_service_text(klyra_upload_t* upload);

#ifdef __cplusplus
}
#endif

#endif /* KLYRA_H */
