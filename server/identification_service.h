// The service's six methods over the catalogue store and the matcher. In: the
// body of a POST /klyra (form field request holding a request document);
// out: the answer document, for failures too (CODE and TEXT say what went
// wrong). Thread-safe; never throws. The store and matcher must outlive it.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/catalogue/catalogue_store.h"
#include "server/match/matcher.h"
#include "server/service_answer.h"
#include "server/service_request.h"
#include "server/upload_gate.h"

namespace klyra::server {

class IdentificationService {
 public:
  using LogLine = std::function<void(const std::string&)>;
  // Makes a recording that this service stored searchable before the answer
  // leaves. Default: Matcher::Add. A node that also loads other nodes'
  // recordings passes CatalogueFollower::Index, which adds each one once.
  using Indexer = std::function<void(const RecordingFingerprints&)>;

  IdentificationService(CatalogueStore& store, Matcher& matcher, LogLine log = nullptr,
                        Indexer index = nullptr, const UploadRules& rules = {});

  // The answer to a form-encoded POST body.
  std::string AnswerForm(const std::string& body);
  // The answer to a request document.
  std::string Answer(const std::string& document);

 private:
  std::string Dispatch(const ServiceRequest& request);
  std::string Identify(const ServiceRequest& request);
  std::string Verify(const ServiceRequest& request);
  std::string Upload(const ServiceRequest& request);
  std::string Albums(const ServiceRequest& request);
  std::string SongsOfAlbum(const ServiceRequest& request);
  // The matches with their songs, at most limit, at most placesPerUploader
  // of one uploader's songs.
  std::vector<SongAnswer> Answers(const std::vector<MatchResult>& matches, size_t limit);
  // The uploader's own recording that frames duplicate, if there is one.
  std::optional<MatchResult> OwnDuplicate(const FrameView& frames, const std::string& uploader);
  void Log(const std::string& line) const;

  CatalogueStore& store_;
  Matcher& matcher_;
  LogLine log_;
  Indexer index_;
  const size_t placesPerUploader_;
  UploadGate gate_;
  // Held from the duplicate check to the indexing of an upload, so that two
  // uploads of one fingerprint cannot both pass the check.
  std::mutex uploading_;
};

}  // namespace klyra::server
