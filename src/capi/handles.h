// The opaque handles of include/klyra.h: each holds one reference to a table
// object of SDKKlyra.h (taken when the handle is made, given back when it is
// released) and what the C layer adds to it: the progress callback and the
// C layer's own refusals. One thread at a time per handle, as for the tables.
#pragma once

#include <new>
#include <string>

#include "base/owned_copy.h"
#include "capi/callback_listener.h"
#include "klyra.h"

namespace klyra::capi {

// The error text a handle reports: its table's, unless the C layer refused a
// call itself after the table last wrote its text.
class HandleError {
 public:
  // Refuses an argument of function (reason: "channels must be 1 or 2",
  // "path is null"); tableText is the table's error text now. Returns
  // KLYRA_USAGE_ERROR.
  int32_t Refuse(const char* function, const char* reason, const char* tableText) {
    refusal_ = std::string("usage error in ") + function + ":" + reason;
    tableTextAtRefusal_ = tableText;
    return KLYRA_USAGE_ERROR;
  }
  int32_t RefuseChannels(const char* function, const char* tableText) {
    return Refuse(function, "channels must be 1 or 2", tableText);
  }
  // A copy (klyra_free) of the last message written.
  char* Copy(const char* tableText) const {
    const bool refusedLast = !refusal_.empty() && tableTextAtRefusal_ == tableText;
    return OwnedCopy(refusedLast ? refusal_.c_str() : tableText);
  }

 private:
  std::string refusal_;
  std::string tableTextAtRefusal_;
};

// A new handle over table, which must already hold the handle's reference;
// null (that reference given back) when memory runs out.
template <class Handle, class Table>
Handle* NewHandle(Table* table) {
  Handle* handle = new (std::nothrow) Handle(table);
  if (handle == nullptr) table->Release();
  return handle;
}

}  // namespace klyra::capi

struct klyra_client_t {
  explicit klyra_client_t(IdentificationClient* client) : table(client) {}
  IdentificationClient* table;
  klyra::capi::CallbackListener progress;
  klyra::capi::HandleError error;
};

// A match of an identification (track null) or a track of an album.
struct klyra_song_t {
  explicit klyra_song_t(Song* song) : table(song), track(nullptr) {}
  explicit klyra_song_t(CPPTrack* albumTrack) : table(albumTrack), track(albumTrack) {}
  Song* table;
  CPPTrack* track;
  klyra::capi::CallbackListener progress;
  klyra::capi::HandleError error;
};

struct klyra_album_t {
  explicit klyra_album_t(Album* album) : table(album) {}
  Album* table;
};

struct klyra_upload_t {
  explicit klyra_upload_t(UploadJob* job) : table(job) {}
  UploadJob* table;
  klyra::capi::HandleError error;
};
