/* SDKKlyraCom.h - the COM interface of the Klyra audio identification SDK.
 * In: a COM host obtains the class factory from the library's DllGetClassObject
 * with CLSID_KlyraIdentificationClient and creates the object with
 * IID_IIdentificationClient; out: the interface tables below, each starting
 * with the three IUnknown slots. Every method is __stdcall on Windows and
 * returns an HRESULT; "long" values are 32-bit signed. Texts are BSTRs: the
 * library frees none it is given and the caller frees every one it receives.
 * From C, call a method by its slot index (the enums and KLYRA_COM_SLOT). */
#ifndef SDKKLYRACOM_H
#define SDKKLYRACOM_H

#include "SDKKlyra.h"

#if defined(_WIN32)
#include <objbase.h>

typedef GUID KlyraGuid;
typedef HRESULT KlyraHResult;
typedef ULONG KlyraRefCount;
typedef BOOL KlyraBool;
typedef OLECHAR KlyraOleChar;
typedef BSTR KlyraBstr;
#ifdef __cplusplus
typedef IUnknown KlyraUnknown;
typedef IClassFactory KlyraClassFactory;
#endif

#else /* the same layout on platforms without COM */

typedef struct KlyraGuid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} KlyraGuid;
typedef int32_t KlyraHResult;
typedef uint32_t KlyraRefCount;
typedef int32_t KlyraBool;
typedef uint16_t KlyraOleChar;
/* Points at the first 16-bit character; the byte length (a 32-bit value)
 * is stored just before it and a zero character just after the last one. */
typedef KlyraOleChar* KlyraBstr;

#ifdef __cplusplus
class KlyraUnknown {
 public:
  virtual KlyraHResult KLYRA_STDCALL QueryInterface(const KlyraGuid& riid, void** ppv) = 0;
  virtual KlyraRefCount KLYRA_STDCALL AddRef() = 0;
  virtual KlyraRefCount KLYRA_STDCALL Release() = 0;

 protected:
  ~KlyraUnknown() = default;
};

class KlyraClassFactory : public KlyraUnknown {
 public:
  virtual KlyraHResult KLYRA_STDCALL CreateInstance(KlyraUnknown* outer, const KlyraGuid& riid,
                                                    void** ppv) = 0;
  virtual KlyraHResult KLYRA_STDCALL LockServer(KlyraBool lock) = 0;

 protected:
  ~KlyraClassFactory() = default;
};
#endif
#endif

/* HRESULT values the library returns besides the result codes of
 * SDKKlyra.h (which the client, song, album and upload operations return
 * unchanged, except that 9 becomes 8 everywhere but ISong::Verify). */
#define KLYRA_S_OK ((KlyraHResult)0)
#define KLYRA_S_FALSE ((KlyraHResult)1) /* text not given, index past a list */
#define KLYRA_E_NOINTERFACE ((KlyraHResult)0x80004002L)
#define KLYRA_E_POINTER ((KlyraHResult)0x80004003L) /* a null out address */
#define KLYRA_E_UNEXPECTED ((KlyraHResult)0x8000FFFFL)
#define KLYRA_E_OUTOFMEMORY ((KlyraHResult)0x8007000EL)
#define KLYRA_E_INVALIDARG ((KlyraHResult)0x80070057L) /* an action code refused */
#define KLYRA_CLASS_E_NOAGGREGATION ((KlyraHResult)0x80040110L)
#define KLYRA_CLASS_E_CLASSNOTAVAILABLE ((KlyraHResult)0x80040111L)

/* The class identifier DllGetClassObject accepts. */
static const KlyraGuid CLSID_KlyraIdentificationClient = {
    0x5C7E1A20, 0x3B4D, 0x4E6F, {0x9A, 0x8B, 0x1C, 0x2D, 0x3E, 0x4F, 0x50, 0x61}};
/* The class identifier DllRegisterServer writes under HKEY_CLASSES_ROOT\CLSID.
 * It differs from the one above on purpose: creating the class through the
 * registry (CoCreateInstance) is refused with CLASS_E_CLASSNOTAVAILABLE. */
#define KLYRA_REGISTERED_CLSID_TEXT "2A9C4E71-6D3B-4F85-B2A6-7E1C9D0F3B48"
#define KLYRA_MODULE_FILE_NAME "SDKKlyra.dll"

static const KlyraGuid IID_IIdentificationClient = {
    0xA1B2C3D4, 0x1111, 0x4A2B, {0x8C, 0x3D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x01}};
static const KlyraGuid IID_ISong = {
    0xA1B2C3D4, 0x2222, 0x4A2B, {0x8C, 0x3D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x02}};
static const KlyraGuid IID_ITrack = {
    0xA1B2C3D4, 0x3333, 0x4A2B, {0x8C, 0x3D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x03}};
static const KlyraGuid IID_IAlbum = {
    0xA1B2C3D4, 0x4444, 0x4A2B, {0x8C, 0x3D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x04}};
static const KlyraGuid IID_IUploadJob = {
    0xA1B2C3D4, 0x5555, 0x4A2B, {0x8C, 0x3D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x05}};
/* The two standard identifiers the library answers, under names of its own. */
static const KlyraGuid KLYRA_IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const KlyraGuid KLYRA_IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

/* The address of the function in slot of a COM object's table (C callers
 * cast it to the method's type, with the object as the first argument). */
#define KLYRA_COM_SLOT(object, slot) ((*(void* const* const*)(object))[slot])

enum KlyraComUnknownSlot {
  KLYRA_COM_QUERY_INTERFACE = 0,
  KLYRA_COM_ADD_REF = 1,
  KLYRA_COM_RELEASE = 2
};

enum KlyraComFactorySlot {
  KLYRA_COM_FACTORY_CREATE_INSTANCE = 3,
  KLYRA_COM_FACTORY_LOCK_SERVER = 4
};

enum KlyraComClientSlot {
  KLYRA_COM_CLIENT_REGISTER = 3,
  KLYRA_COM_CLIENT_GET_VERSION = 4,
  KLYRA_COM_CLIENT_IDENTIFY_AUDIO = 5,
  KLYRA_COM_CLIENT_IDENTIFY_AUDIO_FILE = 6,
  KLYRA_COM_CLIENT_GET_RESULT_COUNT = 7,
  KLYRA_COM_CLIENT_GET_RESULT = 8,
  KLYRA_COM_CLIENT_GET_ERROR_MESSAGE = 9,
  KLYRA_COM_CLIENT_SET_LISTENER = 10,
  KLYRA_COM_CLIENT_CREATE_UPLOAD = 11,
  KLYRA_COM_CLIENT_SET_USER_ID_OVERRIDE = 12
};

enum KlyraComSongSlot {
  KLYRA_COM_SONG_GET_CONFIDENCE = 3,
  KLYRA_COM_SONG_GET_TITLE = 4,
  KLYRA_COM_SONG_GET_ARTIST = 5,
  KLYRA_COM_SONG_GET_GENRE = 6,
  KLYRA_COM_SONG_GET_ISRC = 7,
  KLYRA_COM_SONG_GET_DURATION = 8,
  KLYRA_COM_SONG_QUERY_ALBUMS = 9,
  KLYRA_COM_SONG_GET_ALBUM_COUNT = 10,
  KLYRA_COM_SONG_GET_ALBUM = 11,
  KLYRA_COM_SONG_SET_LISTENER = 12,
  KLYRA_COM_SONG_GET_SONG_NUMBER = 13,
  KLYRA_COM_SONG_GET_POSITION = 14,
  KLYRA_COM_SONG_VERIFY = 15
};

enum KlyraComTrackSlot {
  KLYRA_COM_TRACK_GET_TRACK_NUMBER = 3,
  KLYRA_COM_TRACK_GET_MEDIA_INDEX = 4
};

enum KlyraComAlbumSlot {
  KLYRA_COM_ALBUM_GET_TITLE = 3,
  KLYRA_COM_ALBUM_GET_ARTIST = 4,
  KLYRA_COM_ALBUM_GET_EAN = 5,
  KLYRA_COM_ALBUM_GET_STREET_DATE = 6,
  KLYRA_COM_ALBUM_GET_COUNTRY = 7,
  KLYRA_COM_ALBUM_GET_ALBUM_TYPE = 8,
  KLYRA_COM_ALBUM_GET_MEDIA_INDEX = 9,
  KLYRA_COM_ALBUM_GET_TRACK_NUMBER = 10,
  KLYRA_COM_ALBUM_QUERY_TRACKS = 11,
  KLYRA_COM_ALBUM_GET_TRACK_COUNT = 12,
  KLYRA_COM_ALBUM_GET_TRACK = 13
};

enum KlyraComUploadSlot {
  KLYRA_COM_UPLOAD_START_FINGERPRINT = 3,
  KLYRA_COM_UPLOAD_FEED_SAMPLES = 4,
  KLYRA_COM_UPLOAD_SET_TITLE = 5,
  KLYRA_COM_UPLOAD_SET_ARTIST = 6,
  KLYRA_COM_UPLOAD_SET_GENRE = 7,
  KLYRA_COM_UPLOAD_SET_ALBUM = 8,
  KLYRA_COM_UPLOAD_SET_RELEASE_DATE = 9,
  KLYRA_COM_UPLOAD_SET_TRACK_NUMBER = 10,
  KLYRA_COM_UPLOAD_SET_MEDIA_INDEX = 11,
  KLYRA_COM_UPLOAD_UPLOAD = 12,
  KLYRA_COM_UPLOAD_GET_ERROR_MESSAGE = 13
};

enum KlyraComCallbackSlot { KLYRA_COM_CALLBACK_ON_PROGRESS = 3 };

#ifdef __cplusplus

/* Implemented by the COM host and handed to SetListener. OnProgress is called
 * on the operation's thread; it sets *proceed to non-zero to go on, 0 to stop
 * (left untouched, the operation goes on). Its HRESULT is not looked at, and
 * the library never calls its IUnknown slots: the host keeps it alive while
 * any object it was given to may still run an operation. */
class IProgressCallback : public KlyraUnknown {
 public:
  virtual KlyraHResult KLYRA_STDCALL OnProgress(int32_t stage, int32_t* proceed) = 0;

 protected:
  ~IProgressCallback() = default;
};

class IAlbum;

/* A result record. Pointers from GetAlbum carry no reference for the caller
 * and stay valid until the next successful QueryAlbums of this object. */
class ISong : public KlyraUnknown {
 public:
  virtual KlyraHResult KLYRA_STDCALL GetConfidence(int32_t* value) = 0;
  /* Text getters: S_FALSE and an empty BSTR when the text is not given. */
  virtual KlyraHResult KLYRA_STDCALL GetTitle(KlyraBstr* text) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetArtist(KlyraBstr* text) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetGenre(KlyraBstr* text) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetIsrc(KlyraBstr* text) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetDuration(int32_t* value) = 0;
  virtual KlyraHResult KLYRA_STDCALL QueryAlbums() = 0;
  virtual KlyraHResult KLYRA_STDCALL GetAlbumCount(int32_t* count) = 0;
  /* S_FALSE, *album untouched, when index is outside the album list. */
  virtual KlyraHResult KLYRA_STDCALL GetAlbum(int32_t index, IAlbum** album) = 0;
  /* A null callback restores the SDK's default listener. */
  virtual KlyraHResult KLYRA_STDCALL SetListener(IProgressCallback* callback) = 0;
  /* S_FALSE when the number is not given (-1, stored all the same). */
  virtual KlyraHResult KLYRA_STDCALL GetSongNumber(int32_t* value) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetPosition(int32_t* value) = 0;
  /* Returns the result code itself (9 without a client id). */
  virtual KlyraHResult KLYRA_STDCALL Verify(const int16_t* samples, int32_t count,
                                            int32_t sampleRate, int32_t offsetMs,
                                            int32_t durationMs, int32_t* matched,
                                            int32_t* position) = 0;

 protected:
  ~ISong() = default;
};

/* The second table of a track from IAlbum::GetTrack (QueryInterface). */
class ITrack : public KlyraUnknown {
 public:
  virtual KlyraHResult KLYRA_STDCALL GetTrackNumber(int32_t* value) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetMediaIndex(int32_t* value) = 0;

 protected:
  ~ITrack() = default;
};

class IAlbum : public KlyraUnknown {
 public:
  virtual KlyraHResult KLYRA_STDCALL GetTitle(KlyraBstr* text) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetArtist(KlyraBstr* text) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetEan(KlyraBstr* text) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetStreetDate(KlyraBstr* text) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetCountry(KlyraBstr* text) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetAlbumType(KlyraBstr* text) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetMediaIndex(int32_t* value) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetTrackNumber(int32_t* value) = 0;
  virtual KlyraHResult KLYRA_STDCALL QueryTracks() = 0;
  virtual KlyraHResult KLYRA_STDCALL GetTrackCount(int32_t* count) = 0;
  /* The track's ISong table; no reference for the caller. */
  virtual KlyraHResult KLYRA_STDCALL GetTrack(int32_t index, ISong** track) = 0;

 protected:
  ~IAlbum() = default;
};

class IUploadJob : public KlyraUnknown {
 public:
  virtual KlyraHResult KLYRA_STDCALL StartFingerprint(int32_t sampleRate) = 0;
  virtual KlyraHResult KLYRA_STDCALL FeedSamples(const int16_t* samples, int32_t count) = 0;
  virtual KlyraHResult KLYRA_STDCALL SetTitle(KlyraBstr text) = 0;
  virtual KlyraHResult KLYRA_STDCALL SetArtist(KlyraBstr text) = 0;
  virtual KlyraHResult KLYRA_STDCALL SetGenre(KlyraBstr text) = 0;
  virtual KlyraHResult KLYRA_STDCALL SetAlbum(KlyraBstr text) = 0;
  virtual KlyraHResult KLYRA_STDCALL SetReleaseDate(KlyraBstr text) = 0;
  virtual KlyraHResult KLYRA_STDCALL SetTrackNumber(int32_t number) = 0;
  virtual KlyraHResult KLYRA_STDCALL SetMediaIndex(int32_t number) = 0;
  virtual KlyraHResult KLYRA_STDCALL Upload() = 0;
  virtual KlyraHResult KLYRA_STDCALL GetErrorMessage(KlyraBstr* message) = 0;

 protected:
  ~IUploadJob() = default;
};

/* The main object. Pointers from GetResult carry no reference for the caller
 * and stay valid until the next identification through this object. */
class IIdentificationClient : public KlyraUnknown {
 public:
  virtual KlyraHResult KLYRA_STDCALL Register(KlyraBstr clientId) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetVersion(KlyraBstr* version) = 0;
  /* Actions admitted: -1, 1, 2, 3, 17, 18 and 4097; others E_INVALIDARG. */
  virtual KlyraHResult KLYRA_STDCALL IdentifyAudio(const int16_t* samples, int32_t count,
                                                   int32_t sampleRate, int32_t offsetMs,
                                                   int32_t durationMs, int32_t action) = 0;
  virtual KlyraHResult KLYRA_STDCALL IdentifyAudioFile(KlyraBstr path, int32_t action) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetResultCount(int32_t* count) = 0;
  /* S_FALSE, *result untouched, when index is outside the result list. */
  virtual KlyraHResult KLYRA_STDCALL GetResult(int32_t index, ISong** result) = 0;
  virtual KlyraHResult KLYRA_STDCALL GetErrorMessage(KlyraBstr* message) = 0;
  /* A null callback restores the SDK's default listener. */
  virtual KlyraHResult KLYRA_STDCALL SetListener(IProgressCallback* callback) = 0;
  /* The object's one upload job; no reference for the caller. */
  virtual KlyraHResult KLYRA_STDCALL CreateUpload(IUploadJob** upload) = 0;
  virtual KlyraHResult KLYRA_STDCALL SetUserIdOverride(KlyraBstr text) = 0;

 protected:
  ~IIdentificationClient() = default;
};

#else
typedef struct IProgressCallback IProgressCallback;
typedef struct ISong ISong;
typedef struct ITrack ITrack;
typedef struct IAlbum IAlbum;
typedef struct IUploadJob IUploadJob;
typedef struct IIdentificationClient IIdentificationClient;
#endif

#if !defined(_WIN32)
/* The COM entry points; on Windows the system headers declare them. */
#ifdef __cplusplus
#define KLYRA_REFGUID const KlyraGuid&
extern "C" {
#else
#define KLYRA_REFGUID const KlyraGuid*
#endif
KlyraHResult KLYRA_STDCALL DllGetClassObject(KLYRA_REFGUID rclsid, KLYRA_REFGUID riid, void** ppv);
KlyraHResult KLYRA_STDCALL DllCanUnloadNow(void);
KlyraHResult KLYRA_STDCALL DllRegisterServer(void);
KlyraHResult KLYRA_STDCALL DllUnregisterServer(void);
#ifdef __cplusplus
}
#endif
#endif

#endif /* SDKKLYRACOM_H */
