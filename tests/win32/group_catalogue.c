/* Group "catalogue": a buffer identified through slot 3, then from the first
 * song its albums (song slot 8), from the first album its tracks (album slot
 * 8), a verification on the first track (song slot 17), and the lifetime of
 * records the host keeps after releasing the client.
 * Args: session arguments. */
#include <stdio.h>
#include <stdlib.h>

#include "host_groups.h"
#include "host_report.h"
#include "host_session.h"
#include "raw_calls.h"
#include "record_dump.h"
#include "wine_signal.h"

static void report_outside(const char* name, void* record, int slot, int32_t count) {
  report_check(
      name, raw_object_at(record, slot, -1) == NULL && raw_object_at(record, slot, count) == NULL,
      "an index outside the list gave a record");
}

static void dump_albums(void* song) {
  char key[32];
  const int32_t count = raw_int(song, KLYRA_SONG_GET_ALBUM_COUNT);
  report_outside("albums.outside", song, KLYRA_SONG_GET_ALBUM, count);
  for (int32_t i = 0; i < count; ++i) {
    snprintf(key, sizeof(key), "album.%ld", (long)i);
    dump_album(key, raw_object_at(song, KLYRA_SONG_GET_ALBUM, i));
  }
}

static void dump_tracks(void* album) {
  char key[32];
  const int32_t count = raw_int(album, KLYRA_ALBUM_GET_TRACK_COUNT);
  report_outside("tracks.outside", album, KLYRA_ALBUM_GET_TRACK, count);
  for (int32_t i = 0; i < count; ++i) {
    snprintf(key, sizeof(key), "track.%ld", (long)i);
    dump_song(key, raw_object_at(album, KLYRA_ALBUM_GET_TRACK, i), 1);
  }
}

static void verify(void* track, const int16_t* samples, int32_t count) {
  int32_t matched = -7;
  int32_t position = -7;
  report_value_int("verify.result", raw_verify(track, KLYRA_SONG_VERIFY, samples, count,
                                               KLYRA_TEST_RATE, 0, 0, &matched, &position));
  report_value_int("verify.matched", matched);
  report_value_int("verify.position", position);
  report_value("verify.error", raw_text(track, KLYRA_SONG_GET_ERROR_MESSAGE));
}

/* The host keeps an album and a track, releases the client (which releases
 * the whole tree), and the kept records still answer; releasing the album
 * leaves the track, which the host then releases as the last owner. */
static void keep_after_client(void* client, void* album, void* track) {
  raw_void(album, KLYRA_ALBUM_ADD_REF);
  raw_void(track, KLYRA_SONG_ADD_REF);
  raw_void(client, KLYRA_CLIENT_RELEASE);
  dump_album("kept_album", album);
  raw_void(album, KLYRA_ALBUM_RELEASE);
  dump_song("kept_track", track, 1);
  raw_void(track, KLYRA_SONG_RELEASE);
}

void group_catalogue(const KlyraApi* api, int argc, char** argv) {
  void* client = open_session(api, argc, argv);
  if (client == NULL) return;
  const int32_t count = 10 * KLYRA_TEST_RATE;
  int16_t* samples = make_test_samples(0, count);
  report_value_int("identify.result", raw_identify_audio(client, KLYRA_CLIENT_IDENTIFY_AUDIO,
                                                         samples, count, KLYRA_TEST_RATE, 0, 0, 1));
  dump_results("result", client);

  void* song = raw_object_at(client, KLYRA_CLIENT_GET_RESULT, 0);
  void* album = NULL;
  void* track = NULL;
  if (song != NULL) {
    report_value_int("albums.result", raw_int(song, KLYRA_SONG_QUERY_ALBUMS));
    dump_albums(song);
    album = raw_object_at(song, KLYRA_SONG_GET_ALBUM, 0);
  }
  if (album != NULL) {
    report_value_int("tracks.result", raw_int(album, KLYRA_ALBUM_QUERY_TRACKS));
    dump_tracks(album);
    track = raw_object_at(album, KLYRA_ALBUM_GET_TRACK, 0);
  }
  if (track != NULL) verify(track, samples, 5 * KLYRA_TEST_RATE);
  report_check("catalogue.tree", track != NULL, "no song, album or track to follow");
  free(samples);

  if (track != NULL) {
    keep_after_client(client, album, track);
  } else {
    raw_void(client, KLYRA_CLIENT_RELEASE);
  }
}
