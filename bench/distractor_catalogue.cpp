#include "distractor_catalogue.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "fingerprint/fingerprint_format.h"
#include "server/import/audio_file.h"
#include "server/import/audio_file_fingerprints.h"

extern char** environ;

namespace klyra::bench {
namespace {

namespace fs = std::filesystem;

// Speed steps: 2.5% apart, beyond the 2% the matcher's alignment allows,
// so that neighbouring variants are not one recording to it.
constexpr double kSpeedStep = 1.025;
// Variants are rendered at this rate: the fingerprint's bands end at 4 kHz,
// and sox and the extractor take half the time they take at 44.1 kHz.
constexpr const char* kRenderRate = "22050";
// Changes to how a variant is made or stored change this, and with it every
// cache file's name.
constexpr const char* kRecipe = "distractor 2: speed 1.025^k, both directions, 22050 Hz";
constexpr char kCacheMagic[8] = {'K', 'L', 'Y', 'R', 'A', 'F', 'P', '1'};

uint64_t Fnv1a(const void* data, size_t size, uint64_t hash = 14695981039346656037ULL) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ULL;
  return hash;
}

uint64_t FileHash(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  uint64_t hash = Fnv1a(nullptr, 0);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
    hash = Fnv1a(buffer.data(), static_cast<size_t>(in.gcount()), hash);
  return hash;
}

// Variant v: the speed step and the direction. 0 and 1: the file forwards
// and backwards; then per step k = 1, 2, ...: faster forwards, slower
// forwards, faster backwards, slower backwards. 70 variants reach k = 17,
// 0.66 to 1.52 times the speed.
struct Variant {
  int step;
  bool reversed;
};
Variant VariantOf(size_t v) {
  if (v < 2) return Variant{0, v == 1};
  const auto step = static_cast<int>((v - 2) / 4 + 1);
  return Variant{(v - 2) % 2 == 0 ? step : -step, (v - 2) % 4 >= 2};
}

void Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    throw DistractorError("cannot run " + args[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command;
    for (const std::string& arg : args) command += arg + " ";
    throw DistractorError("failed: " + command);
  }
}

std::optional<std::vector<std::vector<uint8_t>>> ReadCached(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  char magic[8] = {};
  uint32_t count = 0;
  in.read(magic, sizeof magic);
  in.read(reinterpret_cast<char*>(&count), sizeof count);
  if (!in || std::memcmp(magic, kCacheMagic, sizeof magic) != 0) return std::nullopt;
  std::vector<std::vector<uint8_t>> phases(count);
  for (std::vector<uint8_t>& phase : phases) {
    uint64_t size = 0;
    in.read(reinterpret_cast<char*>(&size), sizeof size);
    phase.resize(size);
    in.read(reinterpret_cast<char*>(phase.data()), static_cast<std::streamsize>(size));
  }
  if (!in) return std::nullopt;
  return phases;
}

// Written under a temporary name and renamed: a run stopped halfway leaves
// no half file.
void WriteCached(const std::string& path, const std::vector<std::vector<uint8_t>>& phases) {
  const std::string temporary = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary);
    const auto count = static_cast<uint32_t>(phases.size());
    out.write(kCacheMagic, sizeof kCacheMagic);
    out.write(reinterpret_cast<const char*>(&count), sizeof count);
    for (const std::vector<uint8_t>& phase : phases) {
      const uint64_t size = phase.size();
      out.write(reinterpret_cast<const char*>(&size), sizeof size);
      out.write(reinterpret_cast<const char*>(phase.data()), static_cast<std::streamsize>(size));
    }
    if (!out) throw DistractorError("cannot write " + temporary);
  }
  fs::rename(temporary, path);
}

struct Source {
  std::string path;
  uint64_t hash;
  // An Opus file (sox reads no Opus here) is decoded to a WAV file once,
  // when a variant of it is first rendered.
  std::string decoded;
  std::once_flag decoding;
};

// Variant v of source: from the cache, or rendered by sox and fingerprinted.
std::vector<std::vector<uint8_t>> Fingerprints(Source& source, size_t v,
                                               const DistractorOptions& options, unsigned job,
                                               bool* cached) {
  char name[64];
  const uint64_t key = Fnv1a(kRecipe, std::strlen(kRecipe), source.hash ^ (v * 0x9e3779b97f4a7c15));
  std::snprintf(name, sizeof name, "%016llx.kfp", static_cast<unsigned long long>(key));
  const std::string cachePath = options.cache + "/" + name;
  if (std::optional<std::vector<std::vector<uint8_t>>> phases = ReadCached(cachePath)) {
    *cached = true;
    return std::move(*phases);
  }
  *cached = false;
  const std::string stem = options.scratch + "/distractor-" + std::to_string(job);
  std::call_once(source.decoding, [&] {
    if (fs::path(source.path).extension() != ".opus") return;
    source.decoded = stem + "-source-" + std::to_string(source.hash) + ".wav";
    Run({"opusdec", "--quiet", source.path, source.decoded});
  });
  const std::string input = source.decoded.empty() ? source.path : source.decoded;
  const Variant variant = VariantOf(v);
  std::vector<std::string> args = {"sox",       "-q", "-V1", input,        "-r",
                                   kRenderRate, "-b", "16",  stem + ".wav"};
  if (variant.step != 0) {
    char speed[32];
    std::snprintf(speed, sizeof speed, "%.6f", std::pow(kSpeedStep, variant.step));
    args.insert(args.end(), {"speed", speed});
  }
  if (variant.reversed) args.push_back("reverse");
  // The rate last: sox's speed changes the rate, and this brings it back.
  args.insert(args.end(), {"rate", kRenderRate});
  Run(args);
  std::vector<std::vector<uint8_t>> phases = server::FingerprintAudioFile(stem + ".wav").phases;
  fs::remove(stem + ".wav");
  WriteCached(cachePath, phases);
  return phases;
}

double Seconds(const std::vector<std::vector<uint8_t>>& phases) {
  return phases.empty()
             ? 0.0
             : static_cast<double>(phases[0].size() / kBandCount) * (kFrameMilliseconds / 1000.0);
}

// Calls work(i, job) for i in 0 .. count - 1 on `jobs` threads; the first
// failure is raised once all have stopped.
void InParallel(size_t count, unsigned jobs, const std::function<void(size_t, unsigned)>& work) {
  std::atomic<size_t> next{0};
  std::vector<std::string> failures(jobs);
  std::vector<std::thread> threads;
  for (unsigned j = 0; j < jobs; ++j) {
    threads.emplace_back([&, j] {
      try {
        for (size_t i = next++; i < count; i = next++) work(i, j);
      } catch (const std::exception& error) {
        failures[j] = error.what();
        next = count;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& failure : failures) {
    if (!failure.empty()) throw DistractorError(failure);
  }
}

}  // namespace

DistractorCount ForEachDistractor(const DistractorOptions& options, int64_t firstId,
                                  const std::function<void(server::RecordingFingerprints&&)>& add) {
  fs::create_directories(options.cache);
  // Copies of one file (a game's audio in several language folders) count once.
  std::vector<std::pair<std::string, uint64_t>> distinct;
  std::map<uint64_t, bool> seen;
  for (const std::string& path : server::AudioFilesIn(options.folders)) {
    const uint64_t hash = FileHash(path);
    if (seen.emplace(hash, true).second) distinct.emplace_back(path, hash);
  }
  std::vector<Source> sources(distinct.size());  // fixed in place: once_flag does not move
  for (size_t i = 0; i < distinct.size(); ++i) {
    sources[i].path = distinct[i].first;
    sources[i].hash = distinct[i].second;
  }
  const unsigned jobs = std::max(1u, options.jobs);
  DistractorCount count;
  std::vector<bool> tooShort(sources.size(), false);
  const size_t wanted = options.count > 0 ? options.count : sources.size() * options.variants;
  for (size_t v = 0; v < options.variants && count.recordings < wanted; ++v) {
    // One variant of every file at a time, made by `jobs` threads, added in order.
    std::vector<size_t> files;
    for (size_t f = 0; f < sources.size(); ++f) {
      if (!tooShort[f]) files.push_back(f);
    }
    std::vector<std::vector<std::vector<uint8_t>>> made(files.size());
    std::vector<char> fromCache(files.size(), 0);
    const size_t needed = std::min(files.size(), wanted - count.recordings);
    InParallel(needed, jobs, [&](size_t i, unsigned job) {
      bool cached = false;
      made[i] = Fingerprints(sources[files[i]], v, options, job, &cached);
      fromCache[i] = cached ? 1 : 0;
    });
    for (size_t i = 0; i < needed && count.recordings < wanted; ++i) {
      const double seconds = Seconds(made[i]);
      if (v == 0 && seconds < kMinDistractorSeconds) {
        tooShort[files[i]] = true;
        continue;
      }
      if (v == 0) ++count.files;
      count.seconds += seconds;
      count.fromCache += fromCache[i];
      const int64_t id = firstId + static_cast<int64_t>(count.recordings++);
      add(server::RecordingFingerprints{id, id, 1, std::move(made[i])});
    }
  }
  for (const Source& source : sources) {
    if (!source.decoded.empty()) fs::remove(source.decoded);
  }
  return count;
}

}  // namespace klyra::bench
