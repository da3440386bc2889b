/*
 * Prints records by walking tables that pair a key ending with a slot number. One helper reads
 * slots that return texts, another those that return numbers, and a third prints and frees the
 * allocated ToText result. Songs and albums run through the helpers in that order, and the
 * client's results are dumped as numbered songs, each prefix growing by one part per level.
 */
#include "record_dump.h"

#include <stdio.h>
#include <stdlib.h>

#include "SDKKlyra.h"
#include "host_report.h"
#include "raw_calls.h"

/* A row must stand in a table whose helper fits the getter's return type: a number read through
   raw_text would be printed as if it were a string's address. */
typedef struct NamedSlot {
  const char* name;
  int slot;
} NamedSlot;

/* The names become the key endings the driver looks up, such as 0.isrc, so renaming one means
   changing the expected values too. */
static const NamedSlot kSongTexts[] = {{"title", KLYRA_SONG_GET_TITLE},
                                       {"artist", KLYRA_SONG_GET_ARTIST},
                                       {"genre", KLYRA_SONG_GET_GENRE},
                                       {"isrc", KLYRA_SONG_GET_ISRC},
                                       {"error", KLYRA_SONG_GET_ERROR_MESSAGE}};

static const NamedSlot kSongNumbers[] = {{"confidence", KLYRA_SONG_GET_CONFIDENCE},
                                         {"duration", KLYRA_SONG_GET_DURATION},
                                         {"album_count", KLYRA_SONG_GET_ALBUM_COUNT},
                                         {"song_number", KLYRA_SONG_GET_SONG_NUMBER},
                                         {"position", KLYRA_SONG_GET_POSITION}};

/* Read only when is_track is set, because these slots belong to a track and a plain song need not
   have them. */
static const NamedSlot kTrackNumbers[] = {{"track_number", KLYRA_TRACK_GET_TRACK_NUMBER},
                                          {"media_index", KLYRA_TRACK_GET_MEDIA_INDEX}};

static const NamedSlot kAlbumTexts[] = {{"title", KLYRA_ALBUM_GET_TITLE},
                                        {"artist", KLYRA_ALBUM_GET_ARTIST},
                                        {"ean", KLYRA_ALBUM_GET_EAN},
                                        {"street_date", KLYRA_ALBUM_GET_STREET_DATE},
                                        {"country", KLYRA_ALBUM_GET_COUNTRY},
                                        {"album_type", KLYRA_ALBUM_GET_ALBUM_TYPE},
                                        {"error", KLYRA_ALBUM_GET_ERROR_MESSAGE}};

/* Two of these names also occur in kTrackNumbers, so a track and its album need different prefixes
   to keep their keys apart. */
static const NamedSlot kAlbumNumbers[] = {{"media_index", KLYRA_ALBUM_GET_MEDIA_INDEX},
                                          {"track_number", KLYRA_ALBUM_GET_TRACK_NUMBER},
                                          {"track_count", KLYRA_ALBUM_GET_TRACK_COUNT}};

/* Works on the array itself, not on a pointer parameter, which is why the helpers take the count
   as an argument. */
#define COUNT(table) (sizeof(table) / sizeof((table)[0]))

static void dump_texts(const char* prefix, void* record, const NamedSlot* slots, size_t count) {
  char key[128];
  for (size_t i = 0; i < count; ++i) {
    /* A longer key would be cut to 127 characters, the buffer's size less the terminator. */
    snprintf(key, sizeof(key), "%s.%s", prefix, slots[i].name);
    /* A getter may give null for a field the answer left out; report_value prints it as (null). */
    report_value(key, raw_text(record, slots[i].slot));
  }
}

static void dump_numbers(const char* prefix, void* record, const NamedSlot* slots, size_t count) {
  char key[128];
  for (size_t i = 0; i < count; ++i) {
    snprintf(key, sizeof(key), "%s.%s", prefix, slots[i].name);
    report_value_int(key, raw_int(record, slots[i].slot));
  }
}

/* ToText hands over a malloc'd text; the host frees it with the C runtime's
 * free(), which is the one the DLL allocated it with (msvcrt.dll). */
static void dump_owned_text(const char* prefix, void* record, int slot) {
  char key[128];
  snprintf(key, sizeof(key), "%s.text", prefix);
  char* text = (char*)raw_text(record, slot);
  /* The text is printed in place, so the free has to come after it. */
  report_value(key, text);
  free(text);
}

void dump_song(const char* prefix, void* song, int is_track) {
  dump_texts(prefix, song, kSongTexts, COUNT(kSongTexts));
  dump_numbers(prefix, song, kSongNumbers, COUNT(kSongNumbers));
  if (is_track) dump_numbers(prefix, song, kTrackNumbers, COUNT(kTrackNumbers));
  dump_owned_text(prefix, song, KLYRA_SONG_TO_TEXT);
}

void dump_album(const char* prefix, void* album) {
  dump_texts(prefix, album, kAlbumTexts, COUNT(kAlbumTexts));
  dump_numbers(prefix, album, kAlbumNumbers, COUNT(kAlbumNumbers));
  dump_owned_text(prefix, album, KLYRA_ALBUM_TO_TEXT);
}

void dump_results(const char* prefix, void* client) {
  char key[128];
  const int32_t count = raw_int(client, KLYRA_CLIENT_GET_RESULT_COUNT);
  snprintf(key, sizeof(key), "%s.count", prefix);
  report_value_int(key, count);
  /* The count is read once, before the loop; a count of zero or less prints the count line and no
     records. */
  for (int32_t i = 0; i < count; ++i) {
    snprintf(key, sizeof(key), "%s.%ld", prefix, (long)i);
    /* With prefix "result" and i 0 the key is "result.0", and dump_texts extends it to
       "result.0.title". The helpers build their keys in buffers of their own, so this one is never
       both source and target. */
    dump_song(key, raw_object_at(client, KLYRA_CLIENT_GET_RESULT, i), 0);
  }
}
