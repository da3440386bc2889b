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

class IdentificationService {
 public:
  using LogLine = std::function<void(const std::string&)>;
  // Makes a recording that this service stored searchable before the answer
  // leaves. Default: Matcher::Add. A node that also loads other nodes'
  // recordings passes CatalogueFollower::Index, which adds each one once.
  using Indexer = std::function<void(const RecordingFingerprints&)>;

  IdentificationService(CatalogueStore& store, Matcher& matcher, LogLine log = nullptr,
                        Indexer index = nullptr);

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
  void Log(const std::string& line) const;

  CatalogueStore& store_;
  Matcher& matcher_;
  LogLine log_;
  Indexer index_;
};

}  // namespace klyra::server
