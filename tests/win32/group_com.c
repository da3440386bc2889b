/* Groups "com" and "com-unregister": the library as a COM in-process server,
 * driven by a plain C COM client through raw slot indices (com_calls.h).
 * "com": CoInitialize, the class factory from DllGetClassObject (found by
 * name), the object made with IIdentificationClient's identifier, then every
 * interface: register, version, a WAV identification, songs, albums, tracks,
 * verify, upload, a callback stopping each stage, and DllCanUnloadNow as
 * objects come and go. Values the driver compares are printed as KEY=VALUE,
 * texts in UTF-8. Args: session arguments, WAV_PATH (Windows path).
 * "com-unregister": DllUnregisterServer twice, each result printed. No args. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "com_callback.h"
#include "com_calls.h"
#include "host_groups.h"
#include "host_report.h"
#include "host_session.h"
#include "raw_calls.h"
#include "wine_signal.h"

typedef HRESULT(__stdcall* GetClassObjectFunction)(const GUID*, const GUID*, void**);
typedef HRESULT(__stdcall* ModuleFunction)(void);

/* The identifier that registration writes, which the library does not serve. */
static const GUID kRegisteredClsid = {
    0x2A9C4E71, 0x6D3B, 0x4F85, {0xB2, 0xA6, 0x7E, 0x1C, 0x9D, 0x0F, 0x3B, 0x48}};

typedef struct ComSession {
  GetClassObjectFunction get_class_object;
  ModuleFunction can_unload_now;
  int16_t* samples; /* two seconds of wine_signal.h */
  int32_t count;
} ComSession;

static void report_hresult(const char* name, HRESULT actual, HRESULT expected) {
  report_check(name, actual == expected, "got 0x%08lx, expected 0x%08lx", (unsigned long)actual,
               (unsigned long)expected);
}

/* Prints key=TEXT (UTF-8) and checks that a text came back; frees it. */
static void report_bstr(const char* key, BSTR text) {
  char utf8[1024] = "";
  const int length = (int)SysStringLen(text);
  if (length > 0) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text, length, utf8, sizeof(utf8) - 1, NULL, NULL);
    utf8[size > 0 ? size : 0] = '\0';
  }
  report_check(key, text != NULL, "a null BSTR came back");
  report_value(key, utf8);
  SysFreeString(text);
}

/* A text getter's result and text: key.hr and key. */
static void report_getter(const char* key, void* object, int slot) {
  char name[96];
  BSTR text = NULL;
  snprintf(name, sizeof(name), "%s.hr", key);
  report_value_int(name, com_pointer(object, slot, &text));
  report_bstr(key, text);
}

static void report_number(const char* key, void* object, int slot) {
  char name[96];
  int32_t value = -12345;
  snprintf(name, sizeof(name), "%s.hr", key);
  report_value_int(name, com_pointer(object, slot, &value));
  report_value_int(key, value);
}

static void report_call(const char* key, HRESULT result) { report_value_int(key, result); }

static BSTR bstr_from_ansi(const char* text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0);
  BSTR made = SysAllocStringLen(NULL, (UINT)(length > 0 ? length - 1 : 0));
  if (made != NULL && length > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, made, length);
  return made;
}

static void check_unload(const ComSession* session, const char* name, HRESULT expected) {
  report_hresult(name, session->can_unload_now(), expected);
}

static void* get_factory(const ComSession* session) {
  void* factory = NULL;
  report_hresult("factory.get",
                 session->get_class_object(&CLSID_KlyraIdentificationClient,
                                           &KLYRA_IID_IClassFactory, &factory),
                 S_OK);
  return factory;
}

/* The factory's rules; returns the client object (one reference) or null. */
static void* make_client(const ComSession* session) {
  check_unload(session, "module.unused-at-start", S_OK);
  void* out = &out;
  report_hresult("factory.registered-clsid-refused",
                 session->get_class_object(&kRegisteredClsid, &KLYRA_IID_IClassFactory, &out),
                 KLYRA_CLASS_E_CLASSNOTAVAILABLE);
  void* factory = get_factory(session);
  if (factory == NULL) return NULL;
  check_unload(session, "module.used-by-factory", S_FALSE);
  report_hresult("factory.aggregation-refused",
                 com_create_instance(factory, factory, &IID_IIdentificationClient, &out),
                 KLYRA_CLASS_E_NOAGGREGATION);
  out = &out;
  report_hresult("factory.iunknown-refused",
                 com_create_instance(factory, NULL, &KLYRA_IID_IUnknown, &out),
                 KLYRA_E_NOINTERFACE);
  report_check("factory.iunknown-out-null", out == NULL, "out is %p", out);
  void* client = NULL;
  report_hresult("factory.create",
                 com_create_instance(factory, NULL, &IID_IIdentificationClient, &client), S_OK);
  report_hresult("factory.lock", com_int(factory, KLYRA_COM_FACTORY_LOCK_SERVER, 1), S_OK);
  report_int("factory.release", (int32_t)com_release(factory), 0);
  factory = get_factory(session);
  if (factory != NULL) {
    report_hresult("factory.unlock", com_int(factory, KLYRA_COM_FACTORY_LOCK_SERVER, 0), S_OK);
    com_release(factory);
  }
  return client;
}

static void check_client_table(void* client) {
  BSTR version = NULL;
  report_hresult("client.version.hr", com_pointer(client, KLYRA_COM_CLIENT_GET_VERSION, &version),
                 S_OK);
  report_int("client.version.length", (int32_t)SysStringLen(version), 5);
  report_bstr("client.version", version);
  void* same = NULL;
  report_hresult("client.query-own", com_query(client, &IID_IIdentificationClient, &same), S_OK);
  report_check("client.query-own-same", same == client, "%p is not %p", same, client);
  report_int("client.query-own-release", (int32_t)com_release(same), 1);
  same = client;
  report_hresult("client.query-song-refused", com_query(client, &IID_ISong, &same),
                 KLYRA_E_NOINTERFACE);
  report_check("client.query-song-null", same == NULL, "out is %p", same);
}

static void identify_file(void* client, const char* key, BSTR path) {
  char name[64];
  snprintf(name, sizeof(name), "%s.result", key);
  report_call(name, com_pointer_int(client, KLYRA_COM_CLIENT_IDENTIFY_AUDIO_FILE, path, 1));
  snprintf(name, sizeof(name), "%s.error", key);
  report_getter(name, client, KLYRA_COM_CLIENT_GET_ERROR_MESSAGE);
}

static void* result_at(void* client, int32_t index) {
  void* song = NULL;
  com_int_pointer(client, KLYRA_COM_CLIENT_GET_RESULT, index, &song);
  return song;
}

static void report_songs(void* client) {
  int32_t count = -1;
  com_pointer(client, KLYRA_COM_CLIENT_GET_RESULT_COUNT, &count);
  report_value_int("songs.count", count);
  char key[64];
  for (int32_t i = 0; i < count; ++i) {
    void* song = result_at(client, i);
    snprintf(key, sizeof(key), "song%ld.title", (long)i);
    report_getter(key, song, KLYRA_COM_SONG_GET_TITLE);
    snprintf(key, sizeof(key), "song%ld.artist", (long)i);
    report_getter(key, song, KLYRA_COM_SONG_GET_ARTIST);
    snprintf(key, sizeof(key), "song%ld.genre", (long)i);
    report_getter(key, song, KLYRA_COM_SONG_GET_GENRE);
    snprintf(key, sizeof(key), "song%ld.number", (long)i);
    report_number(key, song, KLYRA_COM_SONG_GET_SONG_NUMBER);
  }
  const int32_t outside[] = {-1, count};
  for (int i = 0; i < 2; ++i) {
    void* untouched = &key;
    report_hresult("songs.outside",
                   com_int_pointer(client, KLYRA_COM_CLIENT_GET_RESULT, outside[i], &untouched),
                   S_FALSE);
    report_check("songs.outside-untouched", untouched == &key, "out changed to %p", untouched);
  }
}

static void check_refused_action(const ComSession* session, void* client) {
  void* before = result_at(client, 0);
  report_hresult("action.4-refused",
                 com_identify_audio(client, session->samples, session->count, KLYRA_TEST_RATE, 4),
                 KLYRA_E_INVALIDARG);
  report_check("action.4-lists-kept", result_at(client, 0) == before, "the song list changed");
}

static void walk_catalogue(void* song) {
  void* track_table = &track_table;
  report_hresult("song.query-track-refused", com_query(song, &IID_ITrack, &track_table),
                 KLYRA_E_NOINTERFACE);
  report_call("albums.result", com_none(song, KLYRA_COM_SONG_QUERY_ALBUMS));
  report_number("albums.count", song, KLYRA_COM_SONG_GET_ALBUM_COUNT);
  void* album = NULL;
  if (com_int_pointer(song, KLYRA_COM_SONG_GET_ALBUM, 0, &album) != S_OK) {
    report_check("albums.first", 0, "no album 0");
    return;
  }
  report_getter("album0.title", album, KLYRA_COM_ALBUM_GET_TITLE);
  report_getter("album0.ean", album, KLYRA_COM_ALBUM_GET_EAN);
  report_number("album0.track-number", album, KLYRA_COM_ALBUM_GET_TRACK_NUMBER);
  report_call("tracks.result", com_none(album, KLYRA_COM_ALBUM_QUERY_TRACKS));
  report_number("tracks.count", album, KLYRA_COM_ALBUM_GET_TRACK_COUNT);
  void* track = NULL;
  if (com_int_pointer(album, KLYRA_COM_ALBUM_GET_TRACK, 1, &track) != S_OK) {
    report_check("tracks.second", 0, "no track 1");
    return;
  }
  report_getter("track1.title", track, KLYRA_COM_SONG_GET_TITLE);
  report_hresult("track1.query-track", com_query(track, &IID_ITrack, &track_table), S_OK);
  report_check("track1.second-table", track_table != track, "the same table");
  report_number("track1.track-number", track_table, KLYRA_COM_TRACK_GET_TRACK_NUMBER);
  report_number("track1.media-index", track_table, KLYRA_COM_TRACK_GET_MEDIA_INDEX);
  report_int("track1.release-second-table", (int32_t)com_release(track_table), 1);
}

static void verify_song(const ComSession* session, void* song) {
  int32_t matched = -1;
  int32_t position = -1;
  report_call("verify.result", com_verify(song, session->samples, session->count, KLYRA_TEST_RATE,
                                          &matched, &position));
  report_value_int("verify.matched", matched);
  report_value_int("verify.position", position);
}

static void upload(const ComSession* session, void* client) {
  void* job = NULL;
  void* again = NULL;
  report_hresult("upload.create", com_pointer(client, KLYRA_COM_CLIENT_CREATE_UPLOAD, &job), S_OK);
  com_pointer(client, KLYRA_COM_CLIENT_CREATE_UPLOAD, &again);
  report_check("upload.same-wrapper", job != NULL && job == again, "%p then %p", job, again);
  if (job == NULL) return;
  BSTR title = SysAllocString(L"\u00c7a va");
  report_hresult("upload.title", com_pointer(job, KLYRA_COM_UPLOAD_SET_TITLE, title), S_OK);
  SysFreeString(title);
  report_hresult("upload.track", com_int(job, KLYRA_COM_UPLOAD_SET_TRACK_NUMBER, 3), S_OK);
  report_hresult("upload.start", com_int(job, KLYRA_COM_UPLOAD_START_FINGERPRINT, KLYRA_TEST_RATE),
                 S_OK);
  report_hresult(
      "upload.feed",
      com_pointer_int(job, KLYRA_COM_UPLOAD_FEED_SAMPLES, session->samples, session->count), S_OK);
  report_call("upload.result", com_none(job, KLYRA_COM_UPLOAD_UPLOAD));
  report_getter("upload.error", job, KLYRA_COM_UPLOAD_GET_ERROR_MESSAGE);
}

static void report_callback_case(const char* key, HRESULT result, const ComCallback* callback) {
  char name[64];
  char stages[128];
  snprintf(name, sizeof(name), "%s.result", key);
  report_call(name, result);
  com_callback_stages(callback, stages, sizeof(stages));
  snprintf(name, sizeof(name), "%s.stages", key);
  report_value(name, stages);
}

/* In the order the driver scripts its server's connections. */
static const int32_t kStops[] = {1, 2, 3, 5, 4};

static void stop_each_stage(const ComSession* session, void* client) {
  ComCallback callback;
  char key[64];
  for (size_t i = 0; i < sizeof(kStops) / sizeof(kStops[0]); ++i) {
    com_callback_init(&callback, kStops[i]);
    com_pointer(client, KLYRA_COM_CLIENT_SET_LISTENER, &callback);
    snprintf(key, sizeof(key), "stop-at-%ld", (long)kStops[i]);
    report_callback_case(
        key, com_identify_audio(client, session->samples, session->count, KLYRA_TEST_RATE, 1),
        &callback);
    report_int("callback.unknown-calls", callback.unknown_calls, 0);
  }
  report_hresult("callback.null", com_pointer(client, KLYRA_COM_CLIENT_SET_LISTENER, NULL), S_OK);
  void* song = result_at(client, 0);
  if (song == NULL) return;
  const int32_t song_stops[] = {1, 3};
  for (size_t i = 0; i < 2; ++i) {
    com_callback_init(&callback, song_stops[i]);
    com_pointer(song, KLYRA_COM_SONG_SET_LISTENER, &callback);
    snprintf(key, sizeof(key), "albums-stop-at-%ld", (long)song_stops[i]);
    report_callback_case(key, com_none(song, KLYRA_COM_SONG_QUERY_ALBUMS), &callback);
  }
  com_pointer(song, KLYRA_COM_SONG_SET_LISTENER, NULL);
}

/* A song kept by the host outlives the client and keeps the module loaded. */
static void release_all(const ComSession* session, void* client) {
  void* song = result_at(client, 0);
  if (song != NULL) com_add_ref(song);
  check_unload(session, "module.used-by-client", S_FALSE);
  report_int("client.release", (int32_t)com_release(client), 0);
  if (song != NULL) {
    check_unload(session, "module.used-by-kept-song", S_FALSE);
    report_getter("kept-song.title", song, KLYRA_COM_SONG_GET_TITLE);
    report_int("kept-song.release", (int32_t)com_release(song), 0);
  }
  check_unload(session, "module.unused-at-end", S_OK);
}

static int load_com(const KlyraApi* api, ComSession* session) {
  session->get_class_object =
      (GetClassObjectFunction)(void*)GetProcAddress(api->module, "DllGetClassObject");
  session->can_unload_now = (ModuleFunction)(void*)GetProcAddress(api->module, "DllCanUnloadNow");
  report_check("com.entry-points",
               session->get_class_object != NULL && session->can_unload_now != NULL,
               "DllGetClassObject or DllCanUnloadNow is not exported");
  return session->get_class_object != NULL && session->can_unload_now != NULL;
}

void group_com(const KlyraApi* api, int argc, char** argv) {
  /* The session sets the service settings; the COM object is the client. */
  void* plain = open_session(api, argc, argv);
  if (plain == NULL) return;
  raw_void(plain, KLYRA_CLIENT_RELEASE);
  ComSession session;
  if (argc < SESSION_ARGUMENTS + 1) {
    report_check("com.arguments", 0, "WAV_PATH missing");
    return;
  }
  if (!load_com(api, &session)) return;
  const HRESULT initialized = CoInitialize(NULL);
  report_check("com.initialize", SUCCEEDED(initialized), "0x%08lx", (unsigned long)initialized);
  void* client = make_client(&session);
  if (client != NULL) {
    session.count = 2 * KLYRA_TEST_RATE;
    session.samples = make_test_samples(0, session.count);
    BSTR path = bstr_from_ansi(argv[SESSION_ARGUMENTS]);
    BSTR id = bstr_from_ansi(argv[3]);
    check_client_table(client);
    report_hresult("client.register-null", com_pointer(client, KLYRA_COM_CLIENT_REGISTER, NULL),
                   S_OK);
    identify_file(client, "unregistered", path);
    report_hresult("client.register", com_pointer(client, KLYRA_COM_CLIENT_REGISTER, id), S_OK);
    identify_file(client, "identify", path);
    report_songs(client);
    check_refused_action(&session, client);
    void* song = result_at(client, 0);
    if (song != NULL) {
      walk_catalogue(song);
      verify_song(&session, song);
    }
    upload(&session, client);
    stop_each_stage(&session, client);
    release_all(&session, client);
    SysFreeString(path);
    SysFreeString(id);
    free(session.samples);
  }
  CoUninitialize();
}

void group_com_unregister(const KlyraApi* api, int argc, char** argv) {
  (void)argc;
  (void)argv;
  ModuleFunction unregister_server =
      (ModuleFunction)(void*)GetProcAddress(api->module, "DllUnregisterServer");
  report_check("com.unregister-entry", unregister_server != NULL, "not exported");
  if (unregister_server == NULL) return;
  report_value_int("unregister.first", unregister_server());
  report_value_int("unregister.second", unregister_server());
}
