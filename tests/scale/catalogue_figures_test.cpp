// The catalogue figures of a running node (/metrics and the status page's
// data) against `klyra-server stats` on the same catalogue, at each stage of
// its life: imported, served, uploaded to, uploaded the same songs again,
// and restarted (its index then mapped from its segment files, not read
// from the catalogue).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "client_lines.h"
#include "melody.h"
#include "raw_http.h"
#include "server_process.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

namespace klyra::test {
namespace {

using namespace std::chrono_literals;

struct Figures {
  int64_t songs = -1;
  int64_t recordings = -1;
  bool operator==(const Figures& other) const {
    return songs == other.songs && recordings == other.recordings;
  }
};

std::ostream& operator<<(std::ostream& out, const Figures& figures) {
  return out << figures.songs << " songs, " << figures.recordings << " recordings";
}

std::string Answer(uint16_t port, const std::string& path) {
  return Exchange(port, "GET " + path + " HTTP/1.0\r\n\r\n");
}

std::string Body(uint16_t port, const std::string& path) {
  const std::string answer = Answer(port, path);
  const size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? "" : answer.substr(end + 4);
}

int64_t Sample(const std::string& metrics, const std::string& name) {
  const size_t at = metrics.find("\n" + name + " ");
  return at == std::string::npos ? -1 : std::stoll(metrics.substr(at + name.size() + 2));
}

class CatalogueFiguresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = dir_.File("music");
    ASSERT_EQ(std::system(("mkdir -p " + folder).c_str()), 0);
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      WriteWav(folder + "/" + MelodyTitle(seed) + ".wav", {1, 1, kMelodyRate, 16},
               Melody(seed, 20.0));
    }
    const ChildResult imported = Server({"import", "--db", Db(), "--tags-from-file-name", folder});
    ASSERT_EQ(imported.status, 0) << imported.err;
  }
  std::string Db() const { return dir_.File("catalogue.db"); }
  ChildResult Server(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), KLYRA_SERVER_BINARY);
    ChildOptions options;
    options.limit = 60s;
    return RunChild(arguments, options);
  }
  void Serve() {
    node_.reset();
    node_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"serve", "--db", Db(), "--open-uploads", "--quiet"},
        dir_.File("node-" + std::to_string(++starts_) + ".log"));
    for (int attempt = 0; attempt < 200; ++attempt) {
      const std::string answer = Answer(node_->Port(), "/readyz");
      if (answer.substr(0, answer.find("\r\n")).find(" 200 ") != std::string::npos) return;
      std::this_thread::sleep_for(50ms);
    }
    FAIL() << "the node did not get ready: " << node_->Log();
  }
  void Upload(uint32_t firstSeed, uint32_t songs) {
    for (const ClientLine& line :
         ScaleClient(node_->Address(), "uploader", firstSeed, songs, {"upload"},
                     dir_.File("upload-" + std::to_string(++uploads_) + ".out"))
             .Finish()) {
      ASSERT_EQ(line.code, 0) << line.error;
    }
  }
  Figures Stats() const {
    const ChildResult stats = Server({"stats", "--db", Db(), "--json"});
    const nlohmann::json json = nlohmann::json::parse(stats.out, nullptr, false);
    if (stats.status != 0 || !json.is_object()) return {};
    return {json.value("songs", int64_t{-1}), json.value("recordings", int64_t{-1})};
  }
  Figures Metrics() const {
    const std::string metrics = Body(node_->Port(), "/metrics");
    return {Sample(metrics, "klyra_catalogue_songs"),
            Sample(metrics, "klyra_catalogue_recordings")};
  }
  Figures Page() const {
    const nlohmann::json status =
        nlohmann::json::parse(Body(node_->Port(), "/status.json"), nullptr, false);
    if (!status.is_object()) return {};
    const nlohmann::json& catalogue = status["catalogue"];
    return {catalogue.value("songs", int64_t{-1}), catalogue.value("recordings", int64_t{-1})};
  }

  TempDir dir_;
  std::unique_ptr<ServerProcess> node_;
  int uploads_ = 0;
  int starts_ = 0;
};

TEST_F(CatalogueFiguresTest, MetricsAndPageCountWhatStatsCounts) {
  const struct {
    const char* stage;
    std::function<void()> step;
    Figures expected;
  } stages[] = {
      {"imported, then served", [&] { Serve(); }, {3, 3}},
      {"two songs uploaded", [&] { Upload(11, 2); }, {5, 5}},
      {"the same two again (kept once)", [&] { Upload(11, 2); }, {5, 5}},
      {"restarted", [&] { Serve(); }, {5, 5}},
      {"one more uploaded after the restart", [&] { Upload(13, 1); }, {6, 6}},
  };
  for (const auto& stage : stages) {
    SCOPED_TRACE(stage.stage);
    stage.step();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Stats(), stage.expected);
    EXPECT_EQ(Metrics(), stage.expected);
    EXPECT_EQ(Page(), stage.expected);
  }
}

}  // namespace
}  // namespace klyra::test
