// klyra_load_catalogue: the catalogue and the requests of the load benchmark.
// In: real audio files and the catalogue locations to fill (SQLite files or
// postgresql:// URIs); out: every location holding the real tracks (all but
// the held-out ones) plus synthetic recordings up to --tracks, and a file of
// identification request documents, built the way the SDK builds them from
// 10-second excerpts of the first channel of every real track, each with
// the title the answer must carry ("-": no match, for held-out tracks).
// Request file: per request "<title>\n<byte count>\n<document>\n".
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "client/audio_fingerprint.h"
#include "degradations.h"
#include "fingerprint/fingerprint_format.h"
#include "protocol/request_documents.h"
#include "server/catalogue/catalogue_store.h"
#include "server/import/catalogue_importer.h"
#include "synthetic_catalogue.h"

namespace {

using namespace klyra;

constexpr int32_t kAction = 1;

struct Options {
  std::vector<std::string> files;
  std::vector<std::string> locations;
  std::string requests;
  size_t tracks = 10000;
  size_t heldOut = 3;
  size_t excerpts = 20;
  size_t syntheticFrames = 6000;
  uint32_t seed = 1;
};

using Stores = std::vector<std::unique_ptr<server::CatalogueStore>>;

void AddEverywhere(Stores& stores, const server::NewRecording& recording) {
  for (const auto& store : stores) store->AddRecording(recording);
}

// Imports the real tracks, decoded in parallel; returns their fingerprints,
// the synthetic material.
std::vector<server::RecordingFingerprints> AddRealTracks(Stores& stores,
                                                         const std::vector<std::string>& files) {
  std::vector<std::future<server::NewRecording>> decoded;
  for (const std::string& file : files) {
    decoded.push_back(
        std::async(std::launch::async, [file] { return server::FingerprintFile(file, true); }));
  }
  std::vector<server::RecordingFingerprints> material;
  for (std::future<server::NewRecording>& recording : decoded) {
    const server::NewRecording added = recording.get();
    AddEverywhere(stores, added);
    material.push_back(server::RecordingFingerprints{0, 0, 1, added.phases});
  }
  return material;
}

// Synthetic recordings numbered first..count-1, made on every core and
// stored as they come.
void AddSynthetic(Stores& stores, const std::vector<server::RecordingFingerprints>& material,
                  size_t first, size_t count, const Options& options) {
  std::atomic<size_t> next{first};
  std::atomic<size_t> done{0};
  std::vector<std::thread> workers;
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (size_t i = next++; i < count; i = next++) {
        server::RecordingFingerprints made =
            bench::SyntheticRecording(material, options.syntheticFrames, static_cast<int64_t>(i),
                                      options.seed * 7919u + static_cast<uint32_t>(i));
        server::NewRecording recording;
        recording.song.title = "synthetic " + std::to_string(i);
        recording.song.durationMs =
            static_cast<int32_t>(options.syntheticFrames * klyra::kFrameMilliseconds);
        recording.source = "synthetic";
        recording.phases = std::move(made.phases);
        AddEverywhere(stores, recording);
        const size_t finished = ++done;
        if (finished % 500 == 0) std::fprintf(stderr, "%zu synthetic recordings\n", finished);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
}

std::string Title(const std::string& path) {
  server::CatalogueSong song;
  server::TagsFromFileName(path, song);
  return song.title.value_or("-");
}

// The requests of one track: excerpts as the SDK would send them.
std::vector<std::string> TrackRequests(const std::string& path, size_t excerpts, uint32_t seed) {
  std::mt19937 random(seed);
  const bench::Excerpt whole = bench::LoadFirstChannel(path);
  const auto seconds = static_cast<uint32_t>(whole.samples.size() / whole.rate);
  std::vector<std::string> documents;
  for (const uint32_t offsetMs : bench::ExcerptOffsetsMs(seconds, whole.rate, excerpts, random)) {
    const size_t first = static_cast<size_t>(offsetMs) * whole.rate / 1000;
    AudioFingerprint fingerprint(whole.samples.data() + first,
                                 static_cast<int32_t>(bench::kExcerptSeconds * whole.rate),
                                 static_cast<int32_t>(whole.rate));
    documents.push_back(BuildKlyraRequest("klyra load benchmark", "load", kAction,
                                          static_cast<int32_t>(seconds * 1000),
                                          static_cast<int32_t>(offsetMs), fingerprint.Bytes()));
  }
  return documents;
}

size_t WriteRequests(const Options& options, const std::vector<std::string>& known,
                     const std::vector<std::string>& unknown) {
  std::vector<std::pair<std::string, std::future<std::vector<std::string>>>> tracks;
  const auto queue = [&](const std::string& path, const std::string& title) {
    const auto seed = static_cast<uint32_t>(options.seed + tracks.size());
    tracks.emplace_back(title, std::async(std::launch::async, [&options, path, seed] {
                          return TrackRequests(path, options.excerpts, seed);
                        }));
  };
  for (const std::string& path : known) queue(path, Title(path));
  for (const std::string& path : unknown) queue(path, "-");
  std::ofstream out(options.requests, std::ios::binary);
  size_t written = 0;
  for (auto& [title, documents] : tracks) {
    for (const std::string& document : documents.get()) {
      out << title << "\n" << document.size() << "\n" << document << "\n";
      ++written;
    }
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"klyra_load_catalogue: catalogue and requests of the load benchmark"};
  Options options;
  app.add_option("files", options.files, "real audio files")->required();
  app.add_option("--db", options.locations, "catalogue to fill (repeatable)")
      ->required()
      ->allow_extra_args(false);
  app.add_option("--requests", options.requests, "request file to write")->required();
  app.add_option("--tracks", options.tracks, "tracks in the catalogue")->capture_default_str();
  app.add_option("--held-out", options.heldOut, "real tracks kept out, queried as unknown")
      ->capture_default_str();
  app.add_option("--excerpts", options.excerpts, "requests per real track")->capture_default_str();
  app.add_option("--synthetic-frames", options.syntheticFrames, "frames per synthetic recording")
      ->capture_default_str();
  app.add_option("--seed", options.seed, "random seed")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  try {
    std::sort(options.files.begin(), options.files.end());
    if (options.files.size() <= options.heldOut) throw std::runtime_error("too few real tracks");
    // Every few tracks one held out, so they come from several sources.
    std::vector<std::string> known, unknown;
    const size_t step = options.files.size() / options.heldOut;
    for (size_t i = 0; i < options.files.size(); ++i) {
      (i % step == step - 1 && unknown.size() < options.heldOut ? unknown : known)
          .push_back(options.files[i]);
    }
    const auto started = std::chrono::steady_clock::now();
    Stores stores;
    for (const std::string& location : options.locations) {
      stores.push_back(server::OpenCatalogueStore(location));
      if (stores.back()->Stats().recordings != 0) {
        throw std::runtime_error(server::ShownLocation(location) + " is not empty");
      }
    }
    const std::vector<server::RecordingFingerprints> material = AddRealTracks(stores, known);
    AddSynthetic(stores, material, known.size(), options.tracks, options);
    const size_t requests = WriteRequests(options, known, unknown);
    std::printf("%zu tracks (%zu real) in %zu catalogues, %zu requests, in %.0f s\n",
                options.tracks, known.size(), stores.size(), requests,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "klyra_load_catalogue: %s\n", error.what());
    return 1;
  }
  return 0;
}
