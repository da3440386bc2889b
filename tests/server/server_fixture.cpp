/*
 * Gives the server tests a running server and a small HTTP client to talk to it. The server is
 * either a node inside the test process or the real program started as a child, and both listen on
 * a loopback port picked by the system, so tests don't collide. A document is form-encoded, posted
 * over a fresh connection, and the answer's body is cut out for the test to search.
 */
#include "server_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>

#include "net/url_encode.h"

namespace klyra::test {

// Without the encoding, an ampersand or plus sign in the document would be read as form syntax.
std::string FormBody(const std::string& document) {
  return "request=" + UrlEncode(document.data(), document.size());
}

// Reads until the connection reports an error, normally the end of file when the server closes it,
// so the server must close after answering. Failures to connect or write throw instead.
std::string Exchange(uint16_t port, const std::string& bytes) {
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  asio::write(socket, asio::buffer(bytes));
  std::string answer;
  char buffer[4096];
  boost::system::error_code error;
  for (;;) {
    const size_t read = socket.read_some(asio::buffer(buffer), error);
    // Appended before the error check, so nothing that arrived is dropped.
    answer.append(buffer, read);
    if (error) break;
  }
  return answer;
}

std::string BodyOf(const std::string& answer) {
  const size_t end = answer.find("\r\n\r\n");
  if (end == std::string::npos) return "";
  const size_t length = answer.find("Content-Length: ");
  // A Content-Length found past the blank line belongs to the body and is ignored. The 16 below is
  // the length of the searched text, its trailing space included.
  if (length == std::string::npos || length > end) return "";
  const size_t bytes = std::stoul(answer.substr(length + 16));
  return answer.substr(end + 4, bytes);
}

std::string PostDocument(uint16_t port, const std::string& document) {
  const std::string body = FormBody(document);
  return BodyOf(
      Exchange(port,
               "POST /klyra HTTP/1.0\r\nContent-Type:application/x-www-form-urlencoded\r\n"
               "Content-Length:" +
                   std::to_string(body.size()) + "\r\n\r\n" + body));
}

// Matches only an opening tag without attributes and returns the raw text, so &amp; stays escaped.
// A missing element and an empty one both give "".
std::string ElementText(const std::string& document, const std::string& name) {
  const std::string open = "<" + name + ">";
  const size_t start = document.find(open);
  if (start == std::string::npos) return "";
  const size_t end = document.find("</" + name + ">", start);
  return document.substr(start + open.size(), end - start - open.size());
}

server::HttpLimits TestHttpLimits() {
  server::HttpLimits limits;
  limits.bodyBytes = 4 * 1024 * 1024;
  limits.timeoutSeconds = 5;
  return limits;
}

server::UploadRules OpenUploadRules() {
  server::UploadRules rules;
  rules.openUploads = true;
  return rules;
}

// Upload rules are copied one by one, so a new field in UploadRules has no effect here until it is
// added to this list.
ServedCatalogue::ServedCatalogue(const server::UploadRules& rules, const server::HttpLimits& limits)
    : log_(server::LogLevel::kError, server::LogFormat::kText, logText_) {
  server::NodeOptions options;
  options.db = DbPath();
  options.create = true;
  options.indexDir = "none";
  options.listen = {"127.0.0.1", 0};
  options.threads = 2;
  options.syncMs = 0;
  options.openUploads = rules.openUploads;
  options.uploadsPerMinute = rules.uploadsPerMinute;
  options.unlistedUploadsPerMinute = rules.unlistedUploadsPerMinute;
  options.keyFramesPerDay = rules.keyFramesPerDay;
  options.unlistedFramesPerDay = rules.unlistedFramesPerDay;
  options.placesPerUploader = rules.placesPerUploader;
  options.http = limits;
  node_ = server::Node::Open(options, log_);
}

ServerProcess::ServerProcess(const std::string& db, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {
      KLYRA_SERVER_PROGRAM, "serve",       "--db",      db,  "--create",
      "--listen",           "127.0.0.1:0", "--threads", "2", "--open-uploads"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers refer into words, which must not change before execv; the null ends the list.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    execv(KLYRA_SERVER_PROGRAM, argv.data());
    // _exit skips the exit handlers and stdio buffers that the child inherited from the test.
    _exit(127);
  }
  // While the parent held a write end, fgets would never see end of file if the server died.
  close(pipeEnds[1]);
  output_ = fdopen(pipeEnds[0], "r");
  // Lines the index logs (a damaged segment) come before the listening line.
  char line[1024] = {};
  while (fgets(line, sizeof line, output_) != nullptr) {
    const std::string text(line);
    const size_t at = text.find("listening on 127.0.0.1:");
    if (at == std::string::npos) {
      firstLine_ += text;
      continue;
    }
    firstLine_ += text;
    // 23 is the length of the searched text, so the number starts right after the colon.
    port_ = static_cast<uint16_t>(std::stoi(text.substr(at + 23)));
    return;
  }
  // A constructor that throws gets no destructor call, so the child is reaped here.
  Kill();
  throw std::runtime_error("the server stopped before listening: " + firstLine_);
}

// Waiting after the signal leaves no zombie. Setting pid_ to -1 makes a second call do nothing,
// which matters because kill with -1 would signal every process it may.
void ServerProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  fclose(output_);
}

}  // namespace klyra::test
