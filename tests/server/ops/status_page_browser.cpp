// The status page in headless Chromium: a node with one song serves it, the
// browser loads it and runs its script, an identification is made after the
// script's first refresh, and the page must show it after the next. Then a
// screenshot goes to the path given as the only argument.
//
// Chromium is driven by its command line alone: --dump-dom after a
// --virtual-time-budget prints the DOM once the page's timers have run that
// long in virtual time (network fetches pause the virtual clock), and
// --screenshot draws it. Nothing to install besides Debian's chromium, no
// protocol client: the page's state is read from the DOM it leaves.
//
// Exit status: 0 passed, 1 failed, 77 (ctest's skip) without chromium.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <regex>
#include <thread>

#include "protocol/request_documents.h"
#include "server/catalogue/client_key.h"
#include "server/catalogue/resident_catalogue.h"
#include "server/ops/status_endpoints.h"
#include "server_fixture.h"
#include "support/child_process.h"

namespace klyra::test {
namespace {

constexpr int kSkipped = 77;
constexpr uint32_t kRate = 44100;
constexpr const char* kTitle = "Harbour Lights & <Co>";

std::atomic<int> failures{0};

void Expect(bool condition, const std::string& what, const std::string& context = "") {
  if (condition) return;
  ++failures;
  std::cerr << "FAILED: " << what << "\n" << context << "\n";
}

// The chromium program on PATH, empty when there is none.
std::string FindChromium() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/chromium";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// A node as main wires it, whose second /status.json waits for the
// identification that the first one asks for.
class BrowsedNode {
 public:
  BrowsedNode() {
    const std::vector<uint8_t> rows = FingerprintOf(SynthMusic(kRate, 30.0, 5), kRate);
    const UploadTags tags{kTitle, "The Tideline", "Electronic", nullptr, nullptr, -1, -1};
    service_.Answer(BuildUploadRequest("user", "uploader", 30000, tags,
                                       {rows.data(), static_cast<int32_t>(rows.size())}));
    server::StatusSources sources;
    sources.catalogue = &catalogue_;
    sources.matcher = &matcher_;
    status_ = std::make_unique<server::StatusEndpoints>(sources, metrics_, recent_);
    server::HttpHandlers handlers;
    handlers.identify = [this](const std::string& body, server::ExchangeRecord& record) {
      return service_.AnswerForm(body, record);
    };
    handlers.redirect = [](const std::string&) { return std::string(); };
    handlers.page = [this](const std::string& target) {
      if (target.rfind("/status.json", 0) == 0) Paced();
      return status_->Page(target);
    };
    handlers.answered = [this](const server::ExchangeRecord& record) {
      metrics_.Count(record);
      recent_.Add(record);
    };
    http_ = std::make_unique<server::HttpServer>("127.0.0.1", 0, handlers);
    http_->Start(4);
    identifier_ = std::thread([this] { IdentifyWhenAsked(); });
  }
  ~BrowsedNode() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    identifier_.join();
    http_->Stop();
  }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(http_->Port()) + "/"; }
  uint16_t Port() const { return http_->Port(); }
  bool Identified() {
    std::lock_guard<std::mutex> lock(mutex_);
    return identified_;
  }

 private:
  // The first fetch asks for the identification, later ones wait for it.
  void Paced() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (fetches_++ == 0) {
      changed_.notify_all();
      return;
    }
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return identified_; });
  }

  void IdentifyWhenAsked() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return fetches_ > 0 || stopping_; });
    if (stopping_) return;
    lock.unlock();
    const std::vector<uint8_t> rows =
        FingerprintOf(Excerpt(SynthMusic(kRate, 30.0, 5), 4 * kRate, 8 * kRate, 20.0, 9), kRate);
    const std::string answer = PostDocument(
        http_->Port(), BuildKlyraRequest("user", "browser-test", 1, 0, 0,
                                         {rows.data(), static_cast<int32_t>(rows.size())}));
    Expect(ElementText(answer, "TIT2") == "Harbour Lights &amp; &lt;Co&gt;" ||
               ElementText(answer, "TIT2") == kTitle,
           "the identification finds the song", answer);
    lock.lock();
    identified_ = true;
    changed_.notify_all();
  }

  TempDir dir_;
  std::unique_ptr<server::CatalogueStore> store_ =
      server::OpenSqliteStore(dir_.File("catalogue.db"));
  server::ResidentCatalogue catalogue_{*store_};
  server::Matcher matcher_;
  server::IdentificationService service_{catalogue_, matcher_, nullptr, nullptr, OpenUploadRules()};
  server::ServerMetrics metrics_;
  server::RecentIdentifications recent_;
  std::unique_ptr<server::StatusEndpoints> status_;
  std::unique_ptr<server::HttpServer> http_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int fetches_ = 0;
  bool identified_ = false;
  bool stopping_ = false;
  std::thread identifier_;
};

// Chromium headless on url with a fresh profile, then the extra arguments.
ChildResult RunChromium(const std::string& chromium, const std::string& url,
                        std::vector<std::string> extra) {
  const TempDir profile;
  std::vector<std::string> arguments = {chromium,
                                        "--headless",
                                        "--disable-gpu",
                                        "--disable-quic",
                                        "--no-first-run",
                                        "--disable-background-networking",
                                        "--disable-component-update",
                                        "--disable-sync",
                                        "--user-data-dir=" + profile.Path()};
  // Its sandbox refuses to run as root.
  if (geteuid() == 0) arguments.push_back("--no-sandbox");
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.push_back(url);
  ChildOptions options;
  options.limit = std::chrono::seconds(60);
  return RunChild(arguments, options);
}

int Run(const std::string& screenshot) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) {
    std::cout << "chromium is not installed: skipped\n";
    return kSkipped;
  }
  BrowsedNode node;
  const std::string served = BodyOf(Exchange(node.Port(), "GET / HTTP/1.0\r\n\r\n"));
  Expect(served.find("<span id=\"songs\">1</span>") != std::string::npos,
         "the page as served shows the catalogue size", served);
  Expect(served.find(server::ClientTag("browser-test")) == std::string::npos,
         "no identification before the test's");

  // Six seconds of the page's time: its load, and refreshes every two.
  const ChildResult dom =
      RunChromium(chromium, node.Url(), {"--virtual-time-budget=6000", "--dump-dom"});
  Expect(dom.status == 0, "chromium --dump-dom ends with 0", dom.err);
  Expect(node.Identified(), "the page's script fetched status.json", dom.out);
  std::smatch updates;
  Expect(std::regex_search(dom.out, updates, std::regex("data-updates=\"([0-9]+)\"")) &&
             std::stoi(updates[1]) >= 2,
         "the script redrew the page at least twice", dom.out);
  Expect(dom.out.find("<span id=\"songs\">1</span>") != std::string::npos,
         "the page shows the catalogue size", dom.out);
  Expect(dom.out.find("<td>Harbour Lights &amp; &lt;Co&gt;</td>") != std::string::npos,
         "the identification appears with its title as text", dom.out);
  Expect(dom.out.find("<td>" + server::ClientTag("browser-test") + "</td>") != std::string::npos,
         "the identification appears with its client's tag", dom.out);
  Expect(std::regex_search(dom.out, std::regex("<polyline points=\"[0-9.]+,[0-9.]+\"")),
         "the latency plot has its point", dom.out);
  Expect(dom.out.find("<span id=\"state\" class=\"ok\">ready</span>") != std::string::npos,
         "the last fetch succeeded and the node is ready", dom.out);

  std::remove(screenshot.c_str());
  const ChildResult shot = RunChromium(
      chromium, node.Url(),
      {"--virtual-time-budget=3000", "--window-size=1024,900", "--screenshot=" + screenshot});
  std::ifstream png(screenshot, std::ios::binary);
  std::string magic(8, '\0');
  png.read(&magic[0], 8);
  Expect(shot.status == 0 && magic == "\x89PNG\r\n\x1a\n", "a PNG screenshot at " + screenshot,
         shot.err);
  if (failures == 0)
    std::cout << "status page passed in chromium; screenshot " << screenshot << "\n";
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace klyra::test

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " SCREENSHOT.png\n";
    return 2;
  }
  return klyra::test::Run(argv[1]);
}
