/* Group "capi": the flat C interface of klyra.h, its functions looked up by
 * name. The same session runs twice, first through the raw tables, then
 * through the C functions (with stereo buffers, of which the left channel is
 * the tables' mono buffer): identification, verify, albums, tracks, ping and
 * an upload with tags. Values are reported under "tables." and "capi." with
 * the same keys, so that the driver compares them and the two halves'
 * requests. Then what only the C interface has: cancellation through a C
 * callback, the refusal of three channels, and the log sink, which collects
 * every diagnostic line of the run. Args: session arguments. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "capi_functions.h"
#include "host_groups.h"
#include "host_report.h"
#include "host_session.h"
#include "raw_calls.h"
#include "record_dump.h"
#include "wine_signal.h"

#define FRAMES (KLYRA_TEST_RATE * 3)

typedef struct Audio {
  int16_t* left;
  int16_t* stereo; /* left, then another stretch of the signal on the right */
} Audio;

static void report_named(const char* prefix, const char* name, int32_t value) {
  char key[128];
  snprintf(key, sizeof(key), "%s.%s", prefix, name);
  report_value_int(key, value);
}

static void report_named_text(const char* prefix, const char* name, const char* text) {
  char key[128];
  snprintf(key, sizeof(key), "%s.%s", prefix, name);
  report_value(key, text);
}

/* A text of the C interface, reported and freed with klyra_free. */
static void report_taken(const KlyraCApi* c, const char* prefix, const char* name, char* text) {
  report_named_text(prefix, name, text);
  c->klyra_free(text);
}

static void tables_upload(void* job) {
  raw_void_text(job, KLYRA_UPLOAD_SET_TITLE, "Fish & <Chips>");
  raw_void_text(job, KLYRA_UPLOAD_SET_ARTIST, "The Testers");
  raw_void_text(job, KLYRA_UPLOAD_SET_ALBUM, "Loopback");
  raw_void_int(job, KLYRA_UPLOAD_SET_TRACK_NUMBER, 7);
  raw_void_int(job, KLYRA_UPLOAD_START_FINGERPRINT, KLYRA_TEST_RATE);
}

static void run_tables(const KlyraApi* api, const char* client_id, const Audio* audio) {
  const char* p = "tables";
  void* client = api->factory();
  raw_void_text(client, KLYRA_CLIENT_REGISTER, client_id);
  report_named(p, "identify",
               raw_identify_audio(client, KLYRA_CLIENT_IDENTIFY_AUDIO, audio->left, FRAMES,
                                  KLYRA_TEST_RATE, 1500, 200000, 1));
  dump_results("tables.results", client);
  void* song = raw_object_at(client, KLYRA_CLIENT_GET_RESULT, 0);
  if (song != NULL) {
    int32_t matched = -5, position = -5;
    report_named(p, "verify",
                 raw_verify(song, KLYRA_SONG_VERIFY, audio->left, FRAMES, KLYRA_TEST_RATE, 100,
                            9000, &matched, &position));
    report_named(p, "verify.matched", matched);
    report_named(p, "verify.position", position);
    report_named(p, "albums", raw_int(song, KLYRA_SONG_QUERY_ALBUMS));
    void* album = raw_object_at(song, KLYRA_SONG_GET_ALBUM, 0);
    if (album != NULL) {
      report_named(p, "tracks", raw_int(album, KLYRA_ALBUM_QUERY_TRACKS));
      dump_album("tables.album", album);
      for (int32_t i = 0; i < raw_int(album, KLYRA_ALBUM_GET_TRACK_COUNT); ++i) {
        char prefix[64];
        snprintf(prefix, sizeof(prefix), "tables.track.%ld", (long)i);
        dump_song(prefix, raw_object_at(album, KLYRA_ALBUM_GET_TRACK, i), 1);
      }
    }
  }
  report_named(p, "ping", raw_int(client, KLYRA_CLIENT_PING));
  report_named_text(p, "ping.error", raw_text(client, KLYRA_CLIENT_GET_ERROR_MESSAGE));
  void* job = raw_object(client, KLYRA_CLIENT_CREATE_UPLOAD);
  tables_upload(job);
  raw_feed(job, KLYRA_UPLOAD_FEED_SAMPLES, audio->left, FRAMES / 2);
  raw_feed(job, KLYRA_UPLOAD_FEED_SAMPLES, audio->left + FRAMES / 2, FRAMES - FRAMES / 2);
  report_named(p, "upload", raw_int(job, KLYRA_UPLOAD_UPLOAD));
  report_named_text(p, "upload.error", raw_text(job, KLYRA_UPLOAD_GET_ERROR_MESSAGE));
  raw_void(client, KLYRA_CLIENT_RELEASE);
}

/* The keys of record_dump.c, read through the C functions. */
static void capi_dump_song(const KlyraCApi* c, const char* p, klyra_song_t* song, int is_track) {
  report_taken(c, p, "title", c->klyra_song_title(song));
  report_taken(c, p, "artist", c->klyra_song_artist(song));
  report_taken(c, p, "genre", c->klyra_song_genre(song));
  report_taken(c, p, "isrc", c->klyra_song_isrc(song));
  report_taken(c, p, "error", c->klyra_song_error_message(song));
  report_named(p, "confidence", c->klyra_song_confidence(song));
  report_named(p, "duration", c->klyra_song_duration(song));
  report_named(p, "album_count", c->klyra_song_album_count(song));
  report_named(p, "song_number", c->klyra_song_number(song));
  report_named(p, "position", c->klyra_song_position(song));
  if (is_track) {
    report_named(p, "track_number", c->klyra_song_track_number(song));
    report_named(p, "media_index", c->klyra_song_media_index(song));
  }
  report_taken(c, p, "text", c->klyra_song_to_text(song));
}

static void capi_dump_album(const KlyraCApi* c, const char* p, klyra_album_t* album) {
  report_taken(c, p, "title", c->klyra_album_title(album));
  report_taken(c, p, "artist", c->klyra_album_artist(album));
  report_taken(c, p, "ean", c->klyra_album_ean(album));
  report_taken(c, p, "street_date", c->klyra_album_street_date(album));
  report_taken(c, p, "country", c->klyra_album_country(album));
  report_taken(c, p, "album_type", c->klyra_album_type(album));
  report_taken(c, p, "error", c->klyra_album_error_message(album));
  report_named(p, "media_index", c->klyra_album_media_index(album));
  report_named(p, "track_number", c->klyra_album_track_number(album));
  report_named(p, "track_count", c->klyra_album_track_count(album));
  report_taken(c, p, "text", c->klyra_album_to_text(album));
}

static void capi_albums(const KlyraCApi* c, klyra_song_t* song) {
  report_named("capi", "albums", c->klyra_song_query_albums(song));
  klyra_album_t* album = c->klyra_song_album(song, 0);
  if (album == NULL) return;
  report_named("capi", "tracks", c->klyra_album_query_tracks(album));
  capi_dump_album(c, "capi.album", album);
  for (int32_t i = 0; i < c->klyra_album_track_count(album); ++i) {
    char prefix[64];
    snprintf(prefix, sizeof(prefix), "capi.track.%ld", (long)i);
    klyra_song_t* track = c->klyra_album_track(album, i);
    capi_dump_song(c, prefix, track, 1);
    c->klyra_song_release(track);
  }
  c->klyra_album_release(album);
}

static void run_capi(const KlyraCApi* c, const char* client_id, const Audio* audio) {
  const char* p = "capi";
  klyra_client_t* client = c->klyra_client_create();
  c->klyra_client_register(client, client_id);
  report_named(p, "identify",
               c->klyra_client_identify_samples(client, audio->stereo, FRAMES, 2, KLYRA_TEST_RATE,
                                                1500, 200000, 1));
  const int32_t count = c->klyra_client_result_count(client);
  report_named(p, "results.count", count);
  for (int32_t i = 0; i < count; ++i) {
    char prefix[64];
    snprintf(prefix, sizeof(prefix), "capi.results.%ld", (long)i);
    klyra_song_t* result = c->klyra_client_result(client, i);
    capi_dump_song(c, prefix, result, 0);
    c->klyra_song_release(result);
  }
  klyra_song_t* song = c->klyra_client_result(client, 0);
  if (song != NULL) {
    int32_t matched = -5, position = -5;
    report_named(p, "verify",
                 c->klyra_song_verify(song, audio->stereo, FRAMES, 2, KLYRA_TEST_RATE, 100, 9000,
                                      &matched, &position));
    report_named(p, "verify.matched", matched);
    report_named(p, "verify.position", position);
    capi_albums(c, song);
    c->klyra_song_release(song);
  }
  report_named(p, "ping", c->klyra_client_ping(client));
  report_taken(c, p, "ping.error", c->klyra_client_error_message(client));
  klyra_upload_t* job = c->klyra_client_upload(client);
  c->klyra_upload_set_title(job, "Fish & <Chips>");
  c->klyra_upload_set_artist(job, "The Testers");
  c->klyra_upload_set_album(job, "Loopback");
  c->klyra_upload_set_track_number(job, 7);
  c->klyra_upload_start(job, KLYRA_TEST_RATE);
  c->klyra_upload_feed(job, audio->stereo, FRAMES / 2, 2);
  c->klyra_upload_feed(job, audio->stereo + FRAMES / 2 * 2, FRAMES - FRAMES / 2, 2);
  report_named(p, "upload", c->klyra_upload_send(job));
  report_taken(c, p, "upload.error", c->klyra_upload_error_message(job));
  c->klyra_upload_release(job);
  c->klyra_client_release(client);
}

typedef struct Stages {
  char text[64];
} Stages;

static int32_t KLYRA_C_CALL stop_at_two(void* user, int32_t stage) {
  Stages* stages = (Stages*)user;
  const size_t used = strlen(stages->text);
  snprintf(stages->text + used, sizeof(stages->text) - used, "%s%ld", used > 0 ? "," : "",
           (long)stage);
  return stage == KLYRA_STAGE_FINGERPRINTED ? 0 : 1;
}

static void run_capi_only(const KlyraCApi* c, const char* client_id, const Audio* audio) {
  klyra_client_t* client = c->klyra_client_create();
  c->klyra_client_register(client, client_id);
  Stages stages = {""};
  c->klyra_client_set_progress(client, stop_at_two, &stages);
  report_value_int("cancel.result", c->klyra_client_identify_samples(client, audio->left, FRAMES, 1,
                                                                     KLYRA_TEST_RATE, 0, 0, 1));
  report_value("cancel.stages", stages.text);
  report_value_int("channels.result", c->klyra_client_identify_samples(client, audio->stereo, 10, 3,
                                                                       KLYRA_TEST_RATE, 0, 0, 1));
  char* error = c->klyra_client_error_message(client);
  report_value("channels.error", error);
  c->klyra_free(error);
  c->klyra_client_release(client);
}

typedef struct LogLines {
  int32_t count;
  int32_t warnings;
  char first[128];
} LogLines;

static void KLYRA_C_CALL collect_line(void* user, int32_t level, const char* line) {
  LogLines* lines = (LogLines*)user;
  if (lines->count++ == 0) snprintf(lines->first, sizeof(lines->first), "%s", line);
  if (level == KLYRA_LOG_WARNING) ++lines->warnings;
}

void group_capi(const KlyraApi* api, int argc, char** argv) {
  if (argc < SESSION_ARGUMENTS) {
    report_check("capi.arguments", 0, "expected %d arguments, got %d", SESSION_ARGUMENTS, argc);
    return;
  }
  KlyraCApi c;
  if (!load_capi(api->module, &c)) return;
  report_int("capi.settings",
             c.klyra_set_service_settings("127.0.0.1", atoi(argv[0]), "127.0.0.1", atoi(argv[1]),
                                          "127.0.0.1", atoi(argv[2]), 3000),
             KLYRA_OK);
  LogLines lines = {0, 0, ""};
  c.klyra_set_log_sink(collect_line, KLYRA_LOG_INFO, &lines);

  Audio audio;
  audio.left = make_test_samples(0, FRAMES);
  int16_t* right = make_test_samples(777777, FRAMES);
  audio.stereo = (int16_t*)malloc(sizeof(int16_t) * FRAMES * 2);
  for (int32_t i = 0; i < FRAMES; ++i) {
    audio.stereo[2 * i] = audio.left[i];
    audio.stereo[2 * i + 1] = right[i];
  }
  free(right);

  run_tables(api, argv[3], &audio);
  run_capi(&c, argv[3], &audio);
  run_capi_only(&c, argv[3], &audio);
  c.klyra_reset_log_sink();
  report_value_int("log.lines", lines.count);
  report_value_int("log.warnings", lines.warnings);
  report_value("log.first", lines.first);
  free(audio.left);
  free(audio.stereo);
}
