/* SDKKlyra.h - the binary interface of the Klyra audio identification SDK.
 * In: a host loads SDKKlyra.dll (Windows, 32-bit) or libSDKKlyra.so (Linux) and
 * calls DllFactory2; out: an IdentificationClient whose tables below are the
 * interface. Every table is a plain virtual table whose slot order is fixed:
 * slot N is vtable index N for every compiler the SDK ships with. Objects are
 * reference counted (count 1 at creation); never delete them, call Release.
 * Texts are 8-bit and zero-terminated; the SDK copies what it keeps.
 *
 * Threads:
 * - The client id and the user id override (IdentificationClient::Register,
 *   SetUserIdOverride) and the service settings (KlyraSetServiceSettings) are
 *   process-wide: set them before operations start. They are not thread-safe
 *   against each other nor against running operations, which read them.
 * - The reference counts of the plain tables (AddRef, Release) are not atomic;
 *   those of the COM objects are.
 * - A client, its songs, albums and tracks and its upload job form one unit
 *   that one thread at a time may use.
 * - Distinct clients may run operations on different threads at once: an
 *   operation writes nothing process-wide except diagnostic lines on standard
 *   output (the text of two threads' lines may interleave) and, on first use,
 *   the built-in default listener (created once, safely).
 * - Answers are parsed without shared state, so operations of different
 *   clients may parse their answers on several threads at the same time. */
#ifndef SDKKLYRA_H
#define SDKKLYRA_H

#include <stdint.h>

#if defined(_WIN32)
#define KLYRA_EXPORT_CALL __cdecl
#define KLYRA_STDCALL __stdcall
#else
#define KLYRA_EXPORT_CALL
#define KLYRA_STDCALL
#endif

/* Result codes of every operation that can fail. */
enum KlyraResultCode {
  KLYRA_OK = 0,
  KLYRA_FAILURE = 1,       /* general failure (audio, missing length) */
  KLYRA_PARSE_ERROR = 5,   /* the answer cannot be parsed */
  KLYRA_HTTP_ERROR = 6,    /* HTTP status other than 200 */
  KLYRA_SERVER_ERROR = 7,  /* the service reported an error */
  KLYRA_NETWORK_ERROR = 8, /* connection failed or broke */
  KLYRA_USAGE_ERROR = 9,   /* wrong use of the interface */
  KLYRA_TIMEOUT = 10,      /* the listener stopped waiting for the answer */
  KLYRA_CANCELLED = 11     /* the listener stopped the operation */
};

/* Stages reported to a ProgressListener. */
enum KlyraProgressStage {
  KLYRA_STAGE_BEGIN = 1, /* work begins */
  KLYRA_STAGE_FINGERPRINTED = 2,
  KLYRA_STAGE_CONNECTED = 3,
  KLYRA_STAGE_WAITING = 4, /* asked at every receive time-out, every 100 ms
                              while the server takes no request bytes, and at
                              least every 100 ms while bytes flow; identify,
                              ping and upload ask the client's listener, verify
                              and album queries the song's */
  KLYRA_STAGE_ANSWERED = 5 /* answer received, before parsing */
};

/* Process-wide service settings (extension, ordinal 6 on Windows). A null host
 * or a port or wait of 0 or less keeps the value in force; the build-time
 * defaults stay in force until this is called. Hosts are at most 127
 * characters. */
typedef struct KlyraServiceSettings {
  const char* redirectorHost1;
  int32_t redirectorPort1;
  const char* redirectorHost2;
  int32_t redirectorPort2;
  const char* serverHost; /* default identification server */
  int32_t serverPort;
  int32_t redirectorWaitMs; /* bound on the wait for a silent redirector */
} KlyraServiceSettings;

/* Slot indices of the tables, for hosts that call through raw vtables. */
enum KlyraClientSlot {
  KLYRA_CLIENT_REGISTER = 0,
  KLYRA_CLIENT_SET_USER_ID_OVERRIDE = 1,
  KLYRA_CLIENT_GET_VERSION = 2,
  KLYRA_CLIENT_IDENTIFY_AUDIO = 3,
  KLYRA_CLIENT_IDENTIFY_AUDIO_FILE = 4,
  KLYRA_CLIENT_GET_RESULT_COUNT = 5,
  KLYRA_CLIENT_GET_RESULT = 6,
  KLYRA_CLIENT_GET_ERROR_MESSAGE = 7,
  KLYRA_CLIENT_SET_LISTENER = 8,
  KLYRA_CLIENT_PING = 9,
  KLYRA_CLIENT_CREATE_UPLOAD = 10,
  KLYRA_CLIENT_ADD_REF = 11,
  KLYRA_CLIENT_RELEASE = 12
};

enum KlyraSongSlot {
  KLYRA_SONG_DESTROY = 0,
  KLYRA_SONG_GET_CONFIDENCE = 1,
  KLYRA_SONG_GET_TITLE = 2,
  KLYRA_SONG_GET_ARTIST = 3,
  KLYRA_SONG_GET_GENRE = 4,
  KLYRA_SONG_GET_ISRC = 5,
  KLYRA_SONG_GET_DURATION = 6,
  KLYRA_SONG_TO_TEXT = 7,
  KLYRA_SONG_QUERY_ALBUMS = 8,
  KLYRA_SONG_GET_ALBUM_COUNT = 9,
  KLYRA_SONG_GET_ALBUM = 10,
  KLYRA_SONG_GET_ERROR_MESSAGE = 11,
  KLYRA_SONG_SET_LISTENER = 12,
  KLYRA_SONG_ADD_REF = 13,
  KLYRA_SONG_RELEASE = 14,
  KLYRA_SONG_GET_SONG_NUMBER = 15,
  KLYRA_SONG_GET_POSITION = 16,
  KLYRA_SONG_VERIFY = 17,
  KLYRA_TRACK_GET_TRACK_NUMBER = 18,
  KLYRA_TRACK_GET_MEDIA_INDEX = 19
};

enum KlyraAlbumSlot {
  KLYRA_ALBUM_GET_TITLE = 0,
  KLYRA_ALBUM_GET_ARTIST = 1,
  KLYRA_ALBUM_GET_EAN = 2,
  KLYRA_ALBUM_GET_STREET_DATE = 3,
  KLYRA_ALBUM_GET_COUNTRY = 4,
  KLYRA_ALBUM_GET_ALBUM_TYPE = 5,
  KLYRA_ALBUM_GET_MEDIA_INDEX = 6,
  KLYRA_ALBUM_GET_TRACK_NUMBER = 7,
  KLYRA_ALBUM_QUERY_TRACKS = 8,
  KLYRA_ALBUM_GET_TRACK_COUNT = 9,
  KLYRA_ALBUM_GET_TRACK = 10,
  KLYRA_ALBUM_GET_ERROR_MESSAGE = 11,
  KLYRA_ALBUM_TO_TEXT = 12,
  KLYRA_ALBUM_ADD_REF = 13,
  KLYRA_ALBUM_RELEASE = 14
};

enum KlyraUploadSlot {
  KLYRA_UPLOAD_DESTROY = 0,
  KLYRA_UPLOAD_START_FINGERPRINT = 1,
  KLYRA_UPLOAD_FEED_SAMPLES = 2,
  KLYRA_UPLOAD_UPLOAD = 3,
  KLYRA_UPLOAD_SET_TITLE = 4,
  KLYRA_UPLOAD_SET_ARTIST = 5,
  KLYRA_UPLOAD_SET_GENRE = 6,
  KLYRA_UPLOAD_SET_ALBUM = 7,
  KLYRA_UPLOAD_SET_RELEASE_DATE = 8,
  KLYRA_UPLOAD_SET_TRACK_NUMBER = 9,
  KLYRA_UPLOAD_SET_MEDIA_INDEX = 10,
  KLYRA_UPLOAD_GET_ERROR_MESSAGE = 11,
  KLYRA_UPLOAD_RELEASE = 12,
  KLYRA_UPLOAD_ADD_REF = 13
};

enum KlyraListenerSlot { KLYRA_LISTENER_ON_PROGRESS = 0 };

#ifdef __cplusplus

/* Implemented by the host. OnProgress must set *proceed: non-zero to go on,
 * 0 to stop (the SDK presets it to 1). Called on the operation's thread. */
class ProgressListener {
 public:
  virtual void OnProgress(int32_t stage, int32_t* proceed) = 0;

 protected:
  ~ProgressListener() = default;
};

class Album;

/* One identification match. Getters return the record's own texts (null when
 * not given) and -1 for numbers not given; they live as long as the record. */
class Song {
 public:
  /* Slot 0 frees the record; reached through Release, never call it. */
  virtual void Destroy() = 0;
  virtual int32_t GetConfidence() = 0;
  virtual const char* GetTitle() = 0;
  virtual const char* GetArtist() = 0;
  virtual const char* GetGenre() = 0;
  virtual const char* GetIsrc() = 0;
  virtual int32_t GetDuration() = 0;
  /* A new text allocated with malloc; the caller frees it with free(). */
  virtual char* ToText() = 0;
  virtual int32_t QueryAlbums() = 0;
  virtual int32_t GetAlbumCount() = 0;
  virtual Album* GetAlbum(int32_t index) = 0;
  virtual const char* GetErrorMessage() = 0;
  virtual void SetListener(ProgressListener* listener) = 0;
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  virtual int32_t GetSongNumber() = 0;
  virtual int32_t GetPosition() = 0;
  /* matched and position are written only when the result is 0. */
  virtual int32_t Verify(const int16_t* samples, int32_t count, int32_t sampleRate,
                         int32_t offsetMs, int32_t durationMs, int32_t* matched,
                         int32_t* position) = 0;

 protected:
  ~Song() = default;
};

/* A track of an album: a Song with track number and media index. */
class CPPTrack : public Song {
 public:
  virtual int32_t GetTrackNumber() = 0;
  virtual int32_t GetMediaIndex() = 0;

 protected:
  ~CPPTrack() = default;
};

class Album {
 public:
  virtual const char* GetTitle() = 0;
  virtual const char* GetArtist() = 0;
  virtual const char* GetEan() = 0;
  virtual const char* GetStreetDate() = 0;
  virtual const char* GetCountry() = 0;
  virtual const char* GetAlbumType() = 0;
  virtual int32_t GetMediaIndex() = 0;
  virtual int32_t GetTrackNumber() = 0;
  virtual int32_t QueryTracks() = 0;
  virtual int32_t GetTrackCount() = 0;
  virtual CPPTrack* GetTrack(int32_t index) = 0;
  virtual const char* GetErrorMessage() = 0;
  /* A new text allocated with malloc; the caller frees it with free(). */
  virtual char* ToText() = 0;
  virtual void AddRef() = 0;
  virtual void Release() = 0;

 protected:
  ~Album() = default;
};

/* Sends a fingerprint with tags so that the service learns a recording.
 * Note: Release (slot 12) comes before AddRef (slot 13) in this table. */
class UploadJob {
 public:
  /* Slot 0 frees the job; reached through Release, never call it. */
  virtual void Destroy() = 0;
  virtual void StartFingerprint(int32_t sampleRate) = 0;
  virtual void FeedSamples(const int16_t* samples, int32_t count) = 0;
  virtual int32_t Upload() = 0;
  virtual void SetTitle(const char* text) = 0;
  virtual void SetArtist(const char* text) = 0;
  virtual void SetGenre(const char* text) = 0;
  virtual void SetAlbum(const char* text) = 0;
  virtual void SetReleaseDate(const char* text) = 0;
  virtual void SetTrackNumber(int32_t number) = 0;
  virtual void SetMediaIndex(int32_t number) = 0;
  virtual const char* GetErrorMessage() = 0;
  virtual void Release() = 0;
  virtual void AddRef() = 0;

 protected:
  ~UploadJob() = default;
};

/* The entry object. Register once per process before identifying. */
class IdentificationClient {
 public:
  virtual void Register(const char* clientId) = 0;
  virtual void SetUserIdOverride(const char* text) = 0;
  virtual const char* GetVersion() = 0;
  /* 16-bit mono samples, used whole. */
  virtual int32_t IdentifyAudio(const int16_t* samples, int32_t count, int32_t sampleRate,
                                int32_t offsetMs, int32_t durationMs, int32_t action) = 0;
  virtual int32_t IdentifyAudioFile(const char* path, int32_t action) = 0;
  virtual int32_t GetResultCount() = 0;
  /* Valid until the next successful identification; null outside the list. */
  virtual Song* GetResult(int32_t index) = 0;
  virtual const char* GetErrorMessage() = 0;
  /* Not owned; null restores the SDK's default listener. */
  virtual void SetListener(ProgressListener* listener) = 0;
  virtual int32_t Ping() = 0;
  /* The client's one upload job; no reference is added for the caller. */
  virtual UploadJob* CreateUpload() = 0;
  virtual void AddRef() = 0;
  virtual void Release() = 0;

 protected:
  ~IdentificationClient() = default;
};

extern "C" {
#else
typedef struct IdentificationClient IdentificationClient;
#endif

/* Ordinal 1: a new client with reference count 1, or null. */
IdentificationClient* KLYRA_EXPORT_CALL DllFactory2(void);

/* Ordinal 6 (extension): replaces the process-wide service settings. Returns 0,
 * or 9 when settings is null or a host is longer than 127 characters. */
int32_t KLYRA_EXPORT_CALL KlyraSetServiceSettings(const KlyraServiceSettings* settings);

#ifdef __cplusplus
}
#endif

#endif /* SDKKLYRA_H */
