/*
 * Renders a status snapshot as an HTML page or as JSON. StatusPage fills in the tables and figures
 * on the server, then the embedded script fetches status.json, which StatusJson writes, and
 * redraws the same elements. The two renderings must therefore agree on element ids, column order
 * and JSON keys; a change to one needs the matching change in the other. Text from the snapshot
 * reaches the HTML through HtmlEscaped, directly or through Cell.
 */
#include "server/ops/status_page.h"

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

namespace klyra::server {
namespace {

// The page around the rendered parts; its script redraws them from
// status.json. Element ids are the script's interface to the page.
constexpr const char* kHead = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>klyra-server status</title>
<style>
body { font: 15px/1.4 system-ui, sans-serif; margin: 1.5em auto; max-width: 56em; color: #222; }
h1 { font-size: 1.4em; } h2 { font-size: 1.1em; margin-top: 1.5em; }
.ok { color: #176f2c; } .bad { color: #b3261e; font-weight: bold; }
table { border-collapse: collapse; width: 100%; }
td, th { text-align: left; padding: 0.2em 0.6em; border-bottom: 1px solid #ddd; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; }
svg { border: 1px solid #ccc; background: #fafafa; width: 100%; height: auto; }
polyline { fill: none; stroke: #1a5fb4; stroke-width: 2; } circle { fill: #1a5fb4; }
svg text { font-size: 12px; fill: #555; }
</style>
</head>
)html";

// The next fetch is scheduled two seconds after the last one ended, in success or failure, so
// fetches do not overlap. A failure changes the state text and leaves the old figures standing.
// Values are set through textContent, so they need no HTML escaping here. The plot scales to the
// largest latency, but at least 1 ms: in a height of 150 that maximum lies at y 20, below the
// label, and 0 ms at y 146. A single point is centred at x 300, where the division by length minus
// one would fail.
constexpr const char* kScript = R"html(<script>
(function () {
  'use strict';
  var updates = 0;
  function byId(id) { return document.getElementById(id); }
  function cell(row, value, className) {
    var td = row.insertCell();
    td.textContent = value;
    if (className) td.className = className;
  }
  function clock(ms) { return new Date(ms).toISOString().substring(11, 19); }
  function plot(recent) {
    var svg = byId('plot'), ns = 'http://www.w3.org/2000/svg', width = 600, height = 150;
    while (svg.firstChild) svg.removeChild(svg.firstChild);
    var max = 1;
    recent.forEach(function (r) { max = Math.max(max, r.latency_ms); });
    var points = recent.map(function (r, i) {
      var x = recent.length > 1 ? i * width / (recent.length - 1) : width / 2;
      return x.toFixed(1) + ',' + (height - 4 - r.latency_ms / max * (height - 24)).toFixed(1);
    });
    var line = document.createElementNS(ns, 'polyline');
    line.setAttribute('points', points.join(' '));
    svg.appendChild(line);
    points.forEach(function (point) {
      var dot = document.createElementNS(ns, 'circle');
      dot.setAttribute('cx', point.split(',')[0]);
      dot.setAttribute('cy', point.split(',')[1]);
      dot.setAttribute('r', 3);
      svg.appendChild(dot);
    });
    var label = document.createElementNS(ns, 'text');
    label.setAttribute('x', 4);
    label.setAttribute('y', 14);
    label.textContent = recent.length ? 'max ' + max.toFixed(1) + ' ms' : 'no identification yet';
    svg.appendChild(label);
  }
  function render(s) {
    byId('state').textContent = s.readiness;
    byId('state').className = s.ready ? 'ok' : 'bad';
    if (s.catalogue) {
      byId('songs').textContent = s.catalogue.songs;
      byId('recordings').textContent = s.catalogue.recordings;
      byId('entries').textContent = s.index.entries;
    }
    var recent = byId('recent');
    recent.textContent = '';
    s.recent.slice().reverse().forEach(function (r) {
      var row = recent.insertRow();
      cell(row, clock(r.time_ms));
      cell(row, r.match ? r.match.title : '(' + r.outcome.replace(/_/g, ' ') + ')');
      cell(row, r.match ? r.match.confidence : '', 'number');
      cell(row, r.latency_ms.toFixed(1), 'number');
      cell(row, r.client);
    });
    var nodes = byId('nodes');
    nodes.textContent = '';
    s.nodes.forEach(function (n) {
      var row = nodes.insertRow();
      cell(row, n.address);
      cell(row, n.healthy ? 'healthy' : 'failing', n.healthy ? 'ok' : 'bad');
    });
    byId('nodes-section').hidden = s.nodes.length === 0;
    plot(s.recent);
    byId('updated').textContent = clock(Date.now());
    document.body.setAttribute('data-updates', String(++updates));
  }
  function refresh() {
    fetch('status.json', { cache: 'no-store' })
      .then(function (answer) { return answer.json(); })
      .then(render)
      .catch(function () {
        byId('state').textContent = 'status unreachable';
        byId('state').className = 'bad';
      })
      .then(function () { setTimeout(refresh, 2000); });
  }
  refresh();
})();
</script>
)html";

// Length of the UTF-8 sequence at text[i], 0 when none starts there.
size_t Utf8Length(const std::string& text, size_t i) {
  // The caller must pass an i below text.size(), as the lead byte is read unchecked. Bytes are
  // compared as unsigned, because a plain char may be negative from 0x80 up.
  const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;  // range of the second byte
  // Leads C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // overlong
    if (lead == 0xed) high = 0x9f;  // surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;   // overlong
    if (lead == 0xf4) high = 0x8f;  // above U+10FFFF
  } else {
    // Continuation bytes without a lead, C0, C1 and everything from F5 up end here.
    return 0;
  }
  // Must come before the reads below: E2 82 at the end of the text wants three bytes and has two,
  // so it is refused without reading past the end.
  if (i + length > text.size()) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  // The narrowed range applies to the second byte alone; later ones may be anything from 80 to BF.
  // E2 82 AC passes and returns 3.
  for (size_t k = 2; k < length; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xbf) return 0;
  }
  return length;
}

// Gives the UTC time of day in the form of the script's clock(), so a row looks the same before
// and after a redraw: 3661000 becomes 01:01:01.
std::string Clock(int64_t unixMs) {
  const std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

// One decimal, like the script's toFixed(1) for the same column.
std::string Fixed1(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The text is escaped but the class name is not, so className must be a fixed string of this code.
std::string Cell(const std::string& text, const char* className = nullptr) {
  return std::string(className ? "<td class=\"" + std::string(className) + "\">" : "<td>") +
         HtmlEscaped(text) + "</td>";
}

// Walks the list backwards, because the snapshot has the oldest entry first and the table shows
// the newest on top; the script reverses its copy for the same reason. The cells follow the column
// heads in StatusPage.
std::string RecentRows(const std::vector<RecentIdentification>& recent) {
  std::string rows;
  for (auto entry = recent.rbegin(); entry != recent.rend(); ++entry) {
    std::string outcome = OutcomeName(entry->outcome);
    for (char& c : outcome) c = c == '_' ? ' ' : c;
    // Without a match the outcome stands in parentheses in the title column and the confidence
    // stays blank, which keeps the number of cells constant.
    rows += "<tr>" + Cell(Clock(entry->unixMs)) +
            Cell(entry->match ? entry->match->title : "(" + outcome + ")") +
            Cell(entry->match ? std::to_string(entry->match->confidence) : "", "number") +
            Cell(Fixed1(entry->latencyMs), "number") + Cell(entry->clientId) + "</tr>\n";
  }
  return rows;
}

std::string NodeRows(const std::vector<NodeStatus>& nodes) {
  std::string rows;
  for (const NodeStatus& node : nodes) {
    rows += "<tr>" + Cell(node.address) +
            Cell(node.healthy ? "healthy" : "failing", node.healthy ? "ok" : "bad") + "</tr>\n";
  }
  return rows;
}

}  // namespace

// Makes text fit for element content and quoted attributes, and its result is always valid UTF-8.
// It reads one sequence at a time and replaces the five characters that HTML treats specially.
std::string HtmlEscaped(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8Length(text, i);
    if (length == 0) {
      escaped += "\xef\xbf\xbd";  // U+FFFD
      // One byte is skipped, not the length its lead promised, so good text after a broken
      // sequence survives: E2 82 followed by A gives two replacement characters and then A.
      ++i;
      continue;
    }
    // Longer sequences are copied whole; none of their bytes can be one of the characters escaped
    // below.
    if (length > 1) {
      escaped.append(text, i, length);
      i += length;
      continue;
    }
    switch (text[i]) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += text[i];
    }
    ++i;
  }
  return escaped;
}

// Builds a page that already shows the current figures, so the tables can be read before the first
// fetch returns or without the script.
std::string StatusPage(const StatusSnapshot& snapshot) {
  std::string page = kHead;
  // The script raises data-updates with each redraw, so 0 marks the page as the server sent it.
  page += "<body data-updates=\"0\">\n<h1>klyra-server " + HtmlEscaped(snapshot.role) +
          "</h1>\n<p>State: <span id=\"state\" class=\"" + (snapshot.ready ? "ok" : "bad") + "\">" +
          HtmlEscaped(snapshot.readiness) + "</span> (updated <span id=\"updated\">" +
          "at load</span>)</p>\n";
  // The script looks up these three ids when status.json has a catalogue object. StatusJson adds
  // that object under the same flag; if the two differed, the lookup would give null and the
  // redraw would fail.
  if (snapshot.hasCatalogue) {
    page += "<h2>Catalogue</h2>\n<p><span id=\"songs\">" + std::to_string(snapshot.songs) +
            "</span> songs, <span id=\"recordings\">" + std::to_string(snapshot.recordings) +
            "</span> recordings, <span id=\"entries\">" + std::to_string(snapshot.indexEntries) +
            "</span> index entries</p>\n";
  }
  // The plot starts empty and is drawn by the script alone. The viewBox must keep the 600 by 150
  // that the script calculates with.
  page +=
      "<h2>Latency of the recent identifications</h2>\n"
      "<svg id=\"plot\" viewBox=\"0 0 600 150\" width=\"600\" height=\"150\" role=\"img\" "
      "aria-label=\"latency of the recent identifications\"></svg>\n";
  page +=
      "<h2>Recent identifications</h2>\n<table>\n<thead><tr><th>Time (UTC)</th><th>Title</th>"
      "<th class=\"number\">Confidence</th><th class=\"number\">Latency (ms)</th>"
      "<th>Client</th></tr></thead>\n<tbody id=\"recent\">\n" +
      RecentRows(snapshot.recent) + "</tbody>\n</table>\n";
  // The section is present even without nodes, just hidden, because the script sets its hidden
  // state and fills its table on every redraw.
  page += std::string("<section id=\"nodes-section\"") + (snapshot.nodes.empty() ? " hidden" : "") +
          ">\n<h2>Nodes (as the redirector sees them)</h2>\n<table>\n<tbody id=\"nodes\">\n" +
          NodeRows(snapshot.nodes) + "</tbody>\n</table>\n</section>\n";
  // Placed after the elements, so they exist by the time the script looks them up.
  page += kScript;
  page += "</body>\n</html>\n";
  return page;
}

namespace {

nlohmann::json ClusterJson(const ClusterView& cluster) {
  // Created as an array outright: a default JSON value is null, and without peers it would be
  // written as null instead of [].
  nlohmann::json peers = nlohmann::json::array();
  for (const ClusterPeerView& peer : cluster.peers) {
    peers.push_back({{"peer", peer.peer}, {"ready", peer.ready}});
  }
  return {{"shards", cluster.shards},
          {"shard_count", cluster.shardCount},
          {"recordings", cluster.heldRecordings},
          {"peers", std::move(peers)},
          {"gaps", cluster.gaps},
          {"failovers", cluster.failovers}};
}

}  // namespace

std::string ReadinessJson(const StatusSnapshot& snapshot) {
  nlohmann::json readiness = {{"ready", snapshot.ready}, {"readiness", snapshot.readiness}};
  // Without a cluster the key is absent here, whereas StatusJson writes it as null.
  if (snapshot.cluster) readiness["cluster"] = ClusterJson(*snapshot.cluster);
  return readiness.dump();
}

// Writes the data the page's script redraws from. Entries keep the snapshot's order, oldest first,
// which the plot uses from left to right and the table reverses.
std::string StatusJson(const StatusSnapshot& snapshot) {
  // Like the nodes below, this must be an array even when empty, since the script calls slice and
  // forEach on it without a test.
  nlohmann::json recent = nlohmann::json::array();
  for (const RecentIdentification& entry : snapshot.recent) {
    // The time stays in Unix milliseconds for the script to format. The match is null until one is
    // filled in below, so the key is always there to be tested.
    nlohmann::json item = {{"time_ms", entry.unixMs},
                           {"client", entry.clientId},
                           {"outcome", OutcomeName(entry.outcome)},
                           {"latency_ms", entry.latencyMs},
                           {"match", nullptr}};
    if (entry.match) {
      item["match"] = {{"title", entry.match->title}, {"confidence", entry.match->confidence}};
    }
    recent.push_back(std::move(item));
  }
  nlohmann::json nodes = nlohmann::json::array();
  for (const NodeStatus& node : snapshot.nodes) {
    nodes.push_back({{"address", node.address}, {"healthy", node.healthy}});
  }
  nlohmann::json status = {
      {"role", snapshot.role},
      {"ready", snapshot.ready},
      {"readiness", snapshot.readiness},
      {"recent", std::move(recent)},
      {"nodes", std::move(nodes)},
      {"cluster", snapshot.cluster ? ClusterJson(*snapshot.cluster) : nlohmann::json(nullptr)},
  };
  // A redirector's answer lacks both keys, and the script takes the missing catalogue as the sign
  // to leave those figures alone.
  if (snapshot.hasCatalogue) {
    status["catalogue"] = {{"songs", snapshot.songs}, {"recordings", snapshot.recordings}};
    status["index"] = {{"entries", snapshot.indexEntries}};
  }
  // Catalogue texts may be 8-bit: invalid UTF-8 becomes U+FFFD.
  return status.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace klyra::server
