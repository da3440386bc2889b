/*
 * Answers requests from other nodes behind a fixed order of gates: membership, peer address,
 * signature, readiness, then the path. A candidate query is decoded, held to the frame bound and
 * handed to the local matcher, whose result is encoded for the wire; a recording id goes to the
 * load callback. Decoding errors travel as exceptions and become 400 pages in Answer, and each
 * page returned leaves its outcome in the caller's ExchangeRecord.
 */
#include "server/cluster/internal_endpoint.h"

#include "server/cluster/candidate_wire.h"
#include "server/cluster/shard_fan_out.h"

namespace klyra::server {
namespace {

HttpPage Plain(int status, const std::string& text) {
  return HttpPage{status, "text/plain; charset=utf-8", text + "\n"};
}

// The refusal's page, noted in the record.
HttpPage Refused(ExchangeRecord& record, int status, Outcome outcome, const std::string& text) {
  record.outcome = outcome;
  record.detail = text;
  return Plain(status, text);
}

// A request from outside the cluster: the same page whatever the reason, so
// that a caller learns nothing of which check it failed; the log says.
HttpPage Denied(ExchangeRecord& record, const std::string& reason) {
  record.outcome = Outcome::kRefused;
  record.detail = reason;
  return Plain(403, "not a node of this cluster");
}

}  // namespace

InternalEndpoint::InternalEndpoint(const Matcher& matcher, const ClusterPeers* peers,
                                   RequestSignature* signature, std::function<bool()> ready,
                                   LoadThrough load, size_t maxFrames)
    : matcher_(matcher),
      peers_(peers),
      signature_(signature),
      ready_(std::move(ready)),
      load_(std::move(load)),
      maxFrames_(maxFrames) {}

HttpPage InternalEndpoint::Answer(const InternalRequest& request, ExchangeRecord& record) const {
  if (signature_ == nullptr || peers_ == nullptr) return Denied(record, "in no cluster");
  // Runs before the signature check, which hashes the whole body and uses up the nonce, so a
  // request from a strange address costs neither.
  if (!peers_->Admits(request.peerAddress)) {
    return Denied(record, "from an address outside the cluster");
  }
  const RequestSignature::Verdict verdict =
      signature_->Check(request.method, request.path, request.body,
                        [&request](const char* name) { return request.Header(name); });
  if (verdict != RequestSignature::Verdict::kGenuine) {
    return Denied(record, RequestSignature::VerdictText(verdict));
  }
  // Comes after the signature, so only a genuine peer learns that the node is loading. The nonce
  // is spent by now: a retry must be signed afresh.
  if (ready_ && !ready_()) {
    return Refused(record, 503, Outcome::kServerBusy, "loading the index");
  }
  try {
    if (request.path == ShardFanOut::kCandidatesPath) {
      record.outcome = Outcome::kOk;
      return Candidates(request.body);
    }
    if (request.path == ShardFanOut::kRecordingsPath) {
      // Text such as "abc" throws invalid_argument and a number too large for the type
      // out_of_range; both derive from logic_error and end as the 400 below.
      const int64_t recordingId = std::stoll(request.body);
      if (!load_ || !load_(recordingId)) {
        return Refused(record, 503, Outcome::kInternalError, "the catalogue could not be read");
      }
      record.outcome = Outcome::kOk;
      return Plain(200, "loaded");
    }
  } catch (const CandidateWireError& error) {
    return Refused(record, 400, Outcome::kBadRequest, error.what());
  } catch (const std::logic_error&) {
    return Refused(record, 400, Outcome::kBadRequest, "the recording id is not a number");
  }
  // At most 64 characters of the path are copied into the page and the record, whatever length was
  // sent.
  return Refused(record, 404, Outcome::kRefused, "no internal path " + request.path.substr(0, 64));
}

HttpPage InternalEndpoint::Candidates(const std::string& body) const {
  const CandidateQuery query = ReadQueryBody(body);
  // The bound a client's query meets at the service, so that a peer (or
  // whoever holds the secret) cannot ask for a dearer search: 390,000
  // frames cost 3.3 s of CPU.
  const size_t frameCount = query.frames.size() / kFingerprintBands;
  // A query of exactly maxFrames_ frames still runs. The exception reaches the handler in Answer,
  // which turns it into a 400 page with this text.
  if (frameCount > maxFrames_) {
    throw CandidateWireError("the query holds " + std::to_string(frameCount) +
                             " frames; this node searches at most " + std::to_string(maxFrames_));
  }
  const FrameView frames(query.frames);
  std::string answer;
  switch (query.kind) {
    case CandidateQuery::Kind::kCandidates:
      answer = PeaksBody(matcher_.Candidates(frames, query.secondStage));
      break;
    case CandidateQuery::Kind::kScore:
      answer = ScoresBody(
          matcher_.Scored(frames, query.candidates, query.maxResults, query.secondStage));
      break;
    case CandidateQuery::Kind::kIdentify:
      answer = CandidatesBody(matcher_.Identify(frames, query.maxResults));
      break;
    case CandidateQuery::Kind::kVerify: {
      // Verify gives at most one match; it is sent as a list of none or one, so that the answer
      // has the same form as Identify's.
      std::vector<MatchResult> matches;
      if (const std::optional<MatchResult> match =
              matcher_.Verify(frames, query.songId, query.ordinal))
        matches.push_back(*match);
      answer = CandidatesBody(matches);
      break;
    }
  }
  return HttpPage{200, "text/plain", answer};
}

}  // namespace klyra::server
