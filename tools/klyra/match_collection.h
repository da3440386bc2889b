// The client's matches as JSON, each song with its albums (QueryAlbums) and
// each album with its tracks (QueryTracks) when asked. In: a session whose
// client has identified; out: true and outcome.document["matches"], or, when
// a query fails, false with its code and the record's error text, the matches
// gathered so far staying in the document.
#pragma once

#include "host_session.h"
#include "outcome.h"

namespace klyra::cli {

struct MatchDetail {
  bool albums = false;
  bool tracks = false;  // implies albums
};

bool CollectMatches(HostSession& session, MatchDetail detail, Outcome& outcome);

}  // namespace klyra::cli
