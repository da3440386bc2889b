// The server program itself: an upload acknowledged by klyra-server survives
// kill -9, and the restarted server identifies the uploaded recording.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "protocol/request_documents.h"
#include "server_fixture.h"

namespace klyra::test {
namespace {

// klyra-server serve on a free port; the port is read from its first line.
class ServerProcess {
 public:
  // Starts the server with its stdout on a pipe and blocks until the first line arrives. That line
  // also shows that the server is listening, so a caller can connect as soon as the constructor
  // returns.
  explicit ServerProcess(const std::string& db) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(pipeEnds[1], STDOUT_FILENO);
      close(pipeEnds[0]);
      execl(KLYRA_SERVER_PROGRAM, KLYRA_SERVER_PROGRAM, "serve", "--db", db.c_str(), "--create",
            "--listen", "127.0.0.1:0", "--threads", "2", static_cast<char*>(nullptr));
      // Reached only when execl fails; _exit ends the child without running the exit handlers or
      // flushing the stdio buffers it copied from the test process.
      _exit(127);
    }
    // With this end left open, fgets below would wait forever for a server that died before
    // printing, since the pipe would still have a writer.
    close(pipeEnds[1]);
    output_ = fdopen(pipeEnds[0], "r");
    char line[512] = {};
    if (fgets(line, sizeof line, output_) == nullptr)
      throw std::runtime_error("server said nothing");
    const std::string text(line);
    const size_t at = text.find("listening on 127.0.0.1:");
    if (at == std::string::npos) throw std::runtime_error("unexpected first line: " + text);
    port_ = static_cast<uint16_t>(std::stoi(text.substr(at + 23)));
  }
  ~ServerProcess() { Kill(); }

  uint16_t Port() const { return port_; }
  // Runs twice when a test kills the server itself and the destructor follows: a pid_ of -1 marks
  // a process already reaped. After waitpid the old process is gone, so a successor can open the
  // same file.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    fclose(output_);
  }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
  uint16_t port_ = 0;
};

TEST(ServerProgram, AcknowledgedUploadSurvivesKillNine) {
  TempDir dir;
  const std::string db = dir.File("catalogue.db");
  const std::vector<int16_t> song = SynthMusic(16000, 30.0, 5);
  const std::vector<uint8_t> rows = FingerprintOf(song, 16000);
  const UploadTags tags{"Kept", "Artist", nullptr, nullptr, nullptr, -1, -1};
  {
    ServerProcess server(db);
    const std::string answer = PostDocument(
        server.Port(), BuildUploadRequest("u", "c", 30000, tags,
                                          {rows.data(), static_cast<int32_t>(rows.size())}));
    ASSERT_EQ(ElementText(answer, "CODE"), "0");
    server.Kill();  // no shutdown of any kind: SIGKILL right after the answer
  }
  ServerProcess restarted(db);
  const std::vector<uint8_t> excerpt =
      FingerprintOf(Excerpt(song, 160000 + 123, 160000, 20.0, 1), 16000);
  const std::string answer = PostDocument(
      restarted.Port(),
      BuildKlyraRequest("u", "c", 1, 0, 0, {excerpt.data(), static_cast<int32_t>(excerpt.size())}));
  EXPECT_EQ(ElementText(answer, "TIT2"), "Kept");
  EXPECT_EQ(ElementText(answer, "SONGIDWCS"), "1-1");
}

}  // namespace
}  // namespace klyra::test
