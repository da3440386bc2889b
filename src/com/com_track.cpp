/*
 * Adds the ITrack getters to a song wrapper and answers ITrack itself, leaving other identifiers
 * to ComSong.
 */
#include "com/com_track.h"

#include "com/com_call.h"
#include "com/interface_query.h"

namespace klyra::com {

// The base takes and releases the only reference; track_ is a second, typed pointer to that
// record.
ComTrack::ComTrack(CPPTrack* track) : ComSong(track), track_(track) {}

KlyraHResult ComTrack::QueryInterface(const KlyraGuid& riid, void** ppv) {
  if (SameGuid(riid, IID_ITrack)) return AnswerQuery(static_cast<ITrack*>(this), ppv);
  return ComSong::QueryInterface(riid, ppv);
}

KlyraHResult ComTrack::GetTrackNumber(int32_t* value) {
  return StoreNumber(value, track_->GetTrackNumber());
}

KlyraHResult ComTrack::GetMediaIndex(int32_t* value) {
  return StoreNumber(value, track_->GetMediaIndex());
}

}  // namespace klyra::com
