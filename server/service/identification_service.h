// The service's six methods over the catalogue store and the matcher. In: the
// body of a POST /klyra (form field request holding a request document);
// out: the answer document, for failures too (CODE and TEXT say what went
// wrong), with the operation, client id and outcome noted in an exchange
// record. Thread-safe; never throws. The store and the matcher or search
// must outlive it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "server/catalogue/catalogue_store.h"
#include "server/match/matcher.h"
#include "server/request/exchange_record.h"
#include "server/request/service_request.h"
#include "server/service/catalogue_search.h"
#include "server/service/service_answer.h"
#include "server/service/upload_gate.h"

namespace klyra::server {

struct ServiceLimits {
  // Frames of an identify or verify fingerprint. A query's cost grows with
  // its frames (the SDK sends ten seconds, 333 frames); two minutes of
  // frames keep the dearest query under ten times a normal one.
  size_t queryFrames = 4000;
  // Frames of an upload: two hours, a long concert or mix (an album side is
  // under half an hour). Indexing costs about 1.6 ms per thousand frames, so
  // the largest upload takes some 400 ms; its body is under 4 MiB.
  size_t uploadFrames = 240000;

  // The largest form body of a request within these bounds, the HTTP front's
  // body bound: a frame's 10 bytes are 13.3 of base64, form encoding adds up
  // to 20% ("+", "/" and line breaks as %XX), and the document's other
  // elements fit in 64 KiB.
  size_t BodyBytes() const { return std::max(uploadFrames, queryFrames) * 16 + 65536; }
};

class IdentificationService {
 public:
  using LogLine = std::function<void(const std::string&)>;
  // Makes a recording that this service stored searchable before the answer
  // leaves. Default: Matcher::Add. A node that also loads other nodes'
  // recordings passes CatalogueFollower::Index, which adds each one once.
  using Indexer = std::function<void(const RecordingFingerprints&)>;

  // The whole catalogue in matcher.
  IdentificationService(CatalogueStore& store, Matcher& matcher, LogLine log = nullptr,
                        Indexer index = nullptr, const UploadRules& rules = {},
                        ServiceLimits limits = {});
  // The catalogue's fingerprints behind search (such as the shards of a
  // cluster); index makes an upload searchable wherever search finds it.
  IdentificationService(CatalogueStore& store, const CatalogueSearch& search, Indexer index,
                        LogLine log, const UploadRules& rules, ServiceLimits limits);

  // The answer to a form-encoded POST body; record gets the operation, the
  // client id, the outcome and an identification's best match. Taken by
  // value and released as soon as the document is out of it: an upload's
  // body is its largest copy.
  std::string AnswerForm(std::string body, ExchangeRecord& record);
  // The answer while the node cannot serve yet (its index loading): the
  // request's operation and client id noted as far as it reads, outcome
  // not_ready, CODE 11 (ask again) with reason as TEXT; the front answers it
  // with HTTP 503 and reason as status phrase (what the SDK reports).
  std::string NotReadyAnswer(std::string body, ExchangeRecord& record, const std::string& reason);
  std::string AnswerForm(std::string body);
  // The answer to a request document (released once it is read).
  std::string Answer(std::string document, ExchangeRecord& record);
  std::string Answer(std::string document);

 private:
  std::string Dispatch(ServiceRequest& request, ExchangeRecord& record);
  std::string Identify(const ServiceRequest& request, ExchangeRecord& record);
  std::string Verify(const ServiceRequest& request);
  std::string Upload(ServiceRequest& request) EXCLUDES(uploading_);
  std::string Albums(const ServiceRequest& request);
  std::string SongsOfAlbum(const ServiceRequest& request);
  // The matches with their songs, at most limit, at most placesPerUploader
  // of one uploader's songs, the catalogue's own songs first.
  std::vector<SongAnswer> Answers(const std::vector<MatchResult>& matches, size_t limit);
  // The stored recordings that an upload's frames duplicate: the uploader's
  // own, and another owner's that the upload may not join (any other
  // owner's for an unlisted id; a catalogue song's for a listed key).
  struct Duplicates {
    std::optional<MatchResult> own;
    std::optional<MatchResult> other;
    bool otherIsCatalogue = false;
  };
  Duplicates DuplicatesOf(const FrameView& frames, const Uploader& uploader);
  void Log(const std::string& line) const;

  CatalogueStore& store_;
  std::unique_ptr<const CatalogueSearch> ownSearch_;  // for the first constructor
  const CatalogueSearch& search_;
  LogLine log_;
  Indexer index_;
  const size_t placesPerUploader_;
  UploadGate gate_;
  // Held from the duplicate check to the indexing of an upload, so that two
  // uploads of one fingerprint cannot both pass the check.
  Mutex uploading_;
  ServiceLimits limits_;
};

}  // namespace klyra::server
