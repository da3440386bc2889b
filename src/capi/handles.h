// The opaque handles of include/klyra.h: each holds one reference to a table
// object of SDKKlyra.h (taken when the handle is made, given back when it is
// released) and what the C layer adds to it: the progress callback, the bound
// on waits its client set, the C layer's own refusals and the address a failed
// connection tried. One thread at a time per handle, as for the tables.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "base/owned_copy.h"
#include "capi/callback_listener.h"
#include "klyra.h"

namespace klyra::capi {

// klyra_client_set_max_wait's bound, shared by a client handle and every
// handle made from it (and from those), so that they follow later changes.
struct WaitBound {
  int32_t maxWaitMs = KLYRA_DEFAULT_MAX_WAIT_MS;
};
using SharedWaitBound = std::shared_ptr<WaitBound>;

// The error text a handle reports: its table's, unless the C layer wrote its
// own after the table last wrote its text (a refusal, or the table's text
// with the address a failed connection tried).
class HandleError {
 public:
  // Refuses an argument of function (reason: "channels must be 1 or 2",
  // "path is null"); tableText is the table's error text now. Returns
  // KLYRA_USAGE_ERROR.
  int32_t Refuse(const char* function, const char* reason, const char* tableText) {
    Override(std::string("usage error in ") + function + ":" + reason, tableText);
    return KLYRA_USAGE_ERROR;
  }
  int32_t RefuseChannels(const char* function, const char* tableText) {
    return Refuse(function, "channels must be 1 or 2", tableText);
  }
  // After an operation's code: when the table's text says a connection
  // failed, the text shown is the table's followed by " (HOST:PORT)", the
  // address it tried. Returns code.
  int32_t NoteAddress(int32_t code, const char* tableText, const char* host, int32_t port);
  // A copy (klyra_free) of the last message written.
  char* Copy(const char* tableText) const {
    const bool ownLast =
        !own_.empty() && tableTextAtOwn_ == (tableText != nullptr ? tableText : "");
    return OwnedCopy(ownLast ? own_.c_str() : tableText);
  }

 private:
  void Override(std::string text, const char* tableText) {
    own_ = std::move(text);
    tableTextAtOwn_ = tableText != nullptr ? tableText : "";
  }

  std::string own_;
  std::string tableTextAtOwn_;
};

// A new handle over table, which must already hold the handle's reference,
// under bound; null (that reference given back) when memory runs out.
template <class Handle, class Table>
Handle* NewHandle(Table* table, SharedWaitBound bound) {
  Handle* handle = new (std::nothrow) Handle(table, std::move(bound));
  if (handle == nullptr) table->Release();
  return handle;
}

}  // namespace klyra::capi

// Every operation of a handle that waits on the service first hands its table
// the handle's listener, begun with the handle's bound (Begin).
struct klyra_client_t {
  klyra_client_t(IdentificationClient* client, klyra::capi::SharedWaitBound bound)
      : table(client), wait(std::move(bound)) {}
  IdentificationClient* table;
  klyra::capi::SharedWaitBound wait;
  klyra::capi::CallbackListener progress;
  klyra::capi::HandleError error;
};

// A match of an identification (track null) or a track of an album.
struct klyra_song_t {
  klyra_song_t(Song* song, klyra::capi::SharedWaitBound bound)
      : table(song), track(nullptr), wait(std::move(bound)) {}
  klyra_song_t(CPPTrack* albumTrack, klyra::capi::SharedWaitBound bound)
      : table(albumTrack), track(albumTrack), wait(std::move(bound)) {}
  Song* table;
  CPPTrack* track;
  klyra::capi::SharedWaitBound wait;
  klyra::capi::CallbackListener progress;
  klyra::capi::HandleError error;
};

struct klyra_album_t {
  klyra_album_t(Album* album, klyra::capi::SharedWaitBound bound)
      : table(album), wait(std::move(bound)) {}
  Album* table;
  klyra::capi::SharedWaitBound wait;
  // Asked only for the wait of a track query (an album has no progress
  // callback).
  klyra::capi::CallbackListener listener;
};

struct klyra_upload_t {
  klyra_upload_t(UploadJob* job, klyra::capi::SharedWaitBound bound)
      : table(job), wait(std::move(bound)) {}
  UploadJob* table;
  klyra::capi::SharedWaitBound wait;
  // Asked only for the wait of a send (the job has no progress callback).
  klyra::capi::CallbackListener listener;
  klyra::capi::HandleError error;
};
