/*
 * Forwards each COM call to one upload job, which the wrapper holds by a reference from
 * constructor to destructor. Tags arrive as BSTR and reach the job as 8-bit text through PassText.
 * The wrapper keeps no state besides the job pointer, so samples, tags and error text live in the
 * job.
 */
#include "com/com_upload_job.h"

#include "com/bstr_text.h"
#include "com/com_call.h"
#include "com/com_object.h"

namespace klyra::com {

ComUploadJob::ComUploadJob(UploadJob* job) : job_(job) { job_->AddRef(); }

ComUploadJob::~ComUploadJob() { job_->Release(); }

KlyraHResult ComUploadJob::QueryInterface(const KlyraGuid& riid, void** ppv) {
  const bool answered = SameGuid(riid, KLYRA_IID_IUnknown) || SameGuid(riid, IID_IUploadJob);
  return AnswerQuery(answered ? static_cast<IUploadJob*>(this) : nullptr, ppv);
}

KlyraHResult ComUploadJob::StartFingerprint(int32_t sampleRate) {
  return ComCall([&] {
    job_->StartFingerprint(sampleRate);
    // The job's method gives no result to report here, so S_OK says only that the call was made;
    // FeedSamples does the same.
    return KLYRA_S_OK;
  });
}

KlyraHResult ComUploadJob::FeedSamples(const int16_t* samples, int32_t count) {
  return ComCall([&] {
    job_->FeedSamples(samples, count);
    return KLYRA_S_OK;
  });
}

KlyraHResult ComUploadJob::SetTitle(KlyraBstr text) {
  return PassText(text, [&](const char* title) { job_->SetTitle(title); });
}

KlyraHResult ComUploadJob::SetArtist(KlyraBstr text) {
  return PassText(text, [&](const char* artist) { job_->SetArtist(artist); });
}

KlyraHResult ComUploadJob::SetGenre(KlyraBstr text) {
  return PassText(text, [&](const char* genre) { job_->SetGenre(genre); });
}

KlyraHResult ComUploadJob::SetAlbum(KlyraBstr text) {
  return PassText(text, [&](const char* album) { job_->SetAlbum(album); });
}

KlyraHResult ComUploadJob::SetReleaseDate(KlyraBstr text) {
  return PassText(text, [&](const char* date) { job_->SetReleaseDate(date); });
}

KlyraHResult ComUploadJob::SetTrackNumber(int32_t number) {
  job_->SetTrackNumber(number);
  return KLYRA_S_OK;
}

KlyraHResult ComUploadJob::SetMediaIndex(int32_t number) {
  job_->SetMediaIndex(number);
  return KLYRA_S_OK;
}

KlyraHResult ComUploadJob::Upload() {
  // The job's code becomes the HRESULT unchanged, except that 9 is reported as 8.
  return ComCall([&] { return MapResultCode(job_->Upload()); });
}

KlyraHResult ComUploadJob::GetErrorMessage(KlyraBstr* message) {
  // Reads the text from the job at each call.
  return StoreText(job_->GetErrorMessage(), message);
}

}  // namespace klyra::com
