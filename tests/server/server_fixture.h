// Shared pieces of the server tests. In: request bytes; out: the node that ships (Node::Open) over
// an SQLite catalogue in a temporary folder on a free loopback port, and raw loopback exchanges.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "server/node/node.h"
#include "support/temp_dir.h"
#include "synthesized_music.h"

namespace klyra::test {

// The SDK's form body: "request=" and the URL-encoded document.
std::string FormBody(const std::string& document);

// Sends bytes to 127.0.0.1:port and returns everything the server sends
// back until it closes (at most a few seconds).
std::string Exchange(uint16_t port, const std::string& bytes);

// The body of an HTTP answer, by its Content-Length.
std::string BodyOf(const std::string& answer);

// An SDK-style POST /klyra of document; returns the answer body.
std::string PostDocument(uint16_t port, const std::string& document);

// The text of the first element called name in an answer document ("" when
// there is none).
std::string ElementText(const std::string& document, const std::string& name);

// Upload rules with uploads open to client ids the catalogue does not list
// (a server's are closed unless opened), no rate bound.
server::UploadRules OpenUploadRules();

// The HTTP limits of a served catalogue: 4 MiB bodies, 5 s to send one.
server::HttpLimits TestHttpLimits();

// A node over an SQLite catalogue in a fresh folder, its index in memory,
// served on a free loopback port, redirecting to itself, without polling.
// Its log (errors only) is kept in memory.
class ServedCatalogue {
 public:
  explicit ServedCatalogue(const server::UploadRules& rules = OpenUploadRules(),
                           const server::HttpLimits& limits = TestHttpLimits());

  uint16_t Port() const { return node_->Port(); }
  server::CatalogueStore& Store() { return node_->Store(); }
  server::IdentificationService& Service() { return node_->Service(); }
  server::Matcher& Index() { return node_->Index(); }
  std::string DbPath() const { return dir_.File("catalogue.db"); }

 private:
  TempDir dir_;
  std::ostringstream logText_;
  server::RequestLog log_;
  std::unique_ptr<server::Node> node_;
};

// klyra-server serve --db db on a free loopback port (and any further
// arguments); the port is read from its first line. Killed with SIGKILL at
// Kill or destruction.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& db, const std::vector<std::string>& arguments = {});
  ~ServerProcess() { Kill(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  uint16_t Port() const { return port_; }
  // The server's first line (recordings loaded, start-up time, port).
  const std::string& FirstLine() const { return firstLine_; }
  void Kill();

 private:
  int pid_ = -1;
  FILE* output_ = nullptr;
  uint16_t port_ = 0;
  std::string firstLine_;
};

}  // namespace klyra::test
