/* Prints every getter of a record as KEY=VALUE lines, each read through its
 * raw slot, so that the driver can compare them with the answer it served:
 * PREFIX.title=..., PREFIX.text=... (ToText, freed with free()). The records
 * stay owned by their lists; nothing here adds or drops a reference. */
#ifndef KLYRA_TESTS_WIN32_RECORD_DUMP_H
#define KLYRA_TESTS_WIN32_RECORD_DUMP_H

/* A Song, or with is_track also the two CPPTrack slots. */
void dump_song(const char* prefix, void* song, int is_track);

void dump_album(const char* prefix, void* album);

/* The client's result count and every result as PREFIX.N. */
void dump_results(const char* prefix, void* client);

#endif
