// The service's six methods over the catalogue store and the matcher. In: the
// body of a POST /klyra (form field request holding a request document);
// out: the answer document, for failures too (CODE and TEXT say what went
// wrong). Thread-safe; never throws. The store and matcher must outlive it.
#pragma once

#include <functional>
#include <string>

#include "server/catalogue/catalogue_store.h"
#include "server/match/matcher.h"
#include "server/service_request.h"

namespace klyra::server {

struct ServiceLimits {
  // Frames of an identify or verify fingerprint. A query's cost grows with
  // its frames (the SDK sends ten seconds, 333 frames); two minutes of
  // frames keep the dearest query about twelve times a normal one. Uploads
  // are bounded by the HTTP body only.
  size_t queryFrames = 4000;
};

class IdentificationService {
 public:
  using LogLine = std::function<void(const std::string&)>;
  // Makes a recording that this service stored searchable before the answer
  // leaves. Default: Matcher::Add. A node that also loads other nodes'
  // recordings passes CatalogueFollower::Index, which adds each one once.
  using Indexer = std::function<void(const RecordingFingerprints&)>;

  IdentificationService(CatalogueStore& store, Matcher& matcher, LogLine log = nullptr,
                        Indexer index = nullptr, ServiceLimits limits = {});

  // The answer to a form-encoded POST body. Taken by value and released as
  // soon as the document is out of it: an upload's body is its largest copy.
  std::string AnswerForm(std::string body);
  // The answer to a request document (released once it is read).
  std::string Answer(std::string document);

 private:
  std::string Dispatch(ServiceRequest& request);
  std::string Identify(const ServiceRequest& request);
  std::string Verify(const ServiceRequest& request);
  std::string Upload(ServiceRequest& request);
  std::string Albums(const ServiceRequest& request);
  std::string SongsOfAlbum(const ServiceRequest& request);
  void Log(const std::string& line) const;

  CatalogueStore& store_;
  Matcher& matcher_;
  LogLine log_;
  Indexer index_;
  ServiceLimits limits_;
};

}  // namespace klyra::server
