// Accuracy and latency of the server's matcher on real music. Builds a
// catalogue from audio files, queries 10-second excerpts (the client's
// standard excerpt and random offsets) under each degradation, and excerpts
// of tracks outside the catalogue; then the same with the queried track left
// out, and optionally with synthetic recordings or real music unrelated to
// the queries (distractor_catalogue.h) added up to a large catalogue.
// Prints top-1 accuracy, false matches and latency percentiles per row.
#include <time.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <thread>

#include "degradations.h"
#include "distractor_catalogue.h"
#include "fingerprint/fingerprint_extractor.h"
#include "fingerprint/fingerprint_format.h"
#include "fingerprint/sample_scaling.h"
#include "server/import/audio_file_fingerprints.h"
#include "server/match/matcher.h"
#include "synthetic_catalogue.h"

namespace {

using namespace klyra;
using namespace klyra::bench;

// A match counts as placed right within this distance of the true offset.
constexpr int32_t kPositionToleranceMs = 150;

// The path stays beside the fingerprints because QueryTrack decodes the audio again to cut its
// excerpts, while the matchers are filled from the fingerprints alone.
struct Track {
  std::string path;
  server::RecordingFingerprints fingerprints;
};

// One query under one degradation. The accept score is not applied here: score keeps the raw
// value, so PrintTable and PrintSweep can judge the same outcomes at whatever threshold they are
// given. QueryTrack fills the first three members by position, so their order matters.
struct Outcome {
  size_t degradation;
  bool known;
  int64_t truth;               // song id, or -1 for a track outside the catalogue
  int64_t found = -1;          // best verified candidate, -1 for none
  double score = -2.0;         // its shape score
  bool placed = false;         // its position within tolerance of the truth
  double leftOutScore = -2.0;  // best score with the track left out of the catalogue
  double ms = 0.0;
  double cpuMs = 0.0;  // the querying thread's CPU time: the machine is shared
};

// The extractor is built for the excerpt's own sample rate and fed the whole excerpt in one call,
// after the 16-bit samples have been scaled to floats.
std::vector<uint8_t> Fingerprint(const Excerpt& excerpt) {
  FingerprintExtractor extractor(excerpt.rate);
  std::vector<float> samples(excerpt.samples.size());
  ScaleSamples(excerpt.samples.data(), samples.size(), samples.data());
  extractor.AddSamples(samples.data(), static_cast<int32_t>(samples.size()));
  int32_t size = 0;
  const uint8_t* bytes = extractor.GetFingerprint(size);
  // Copies the bytes out while the extractor, a local of this function, still exists.
  return std::vector<uint8_t>(bytes, bytes + size);
}

// Starts one asynchronous job per file, then collects the results in the order of files. Ids
// therefore depend on the position in the list and not on which job ends first: with firstId 1 the
// third file gets id 3.
std::vector<Track> Fingerprinted(const std::vector<std::string>& files, int64_t firstId) {
  std::vector<std::future<server::AudioFileFingerprints>> jobs;
  for (const std::string& file : files) {
    jobs.push_back(
        std::async(std::launch::async, [file] { return server::FingerprintAudioFile(file); }));
  }
  std::vector<Track> tracks;
  for (size_t i = 0; i < files.size(); ++i) {
    // Waits for this file's job; an exception thrown while fingerprinting it surfaces here.
    server::AudioFileFingerprints recording = jobs[i].get();
    const int64_t id = firstId + static_cast<int64_t>(i);
    tracks.push_back(
        Track{files[i], server::RecordingFingerprints{id, id, 1, std::move(recording.phases)}});
  }
  return tracks;
}

// The defaults stand for no match. Their score of -2.0 lies below the accept score of -1.0 that
// main gives the matchers, so it can't be mistaken for a reported candidate.
struct Best {
  int64_t song = -1;
  double score = -2.0;
  int32_t positionMs = -1;
};

// Counts the calling thread alone, so a difference of two readings is meaningful only when both
// are taken on the same thread. A reading of 1 s and 500000 ns gives 1000.5 ms.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// ms and cpuMs (either may be null) get the wall and thread CPU time.
Best Query(const server::Matcher& matcher, const server::FrameView& query, double* ms,
           double* cpuMs = nullptr) {
  const auto started = std::chrono::steady_clock::now();
  // The CPU clock is started last and read first, so its span lies within the wall clock's.
  const double cpuStarted = ThreadCpuMs();
  const std::vector<server::MatchResult> matches = matcher.Identify(query, 1);
  if (cpuMs != nullptr) *cpuMs = ThreadCpuMs() - cpuStarted;
  if (ms != nullptr) {
    *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
              .count();
  }
  if (matches.empty()) return Best{};
  return Best{matches[0].songId, matches[0].score, matches[0].positionMs};
}

// Takes the values by copy because it sorts them. The rank is p times the count, rounded down and
// held to the last index: of four values, p 0.5 picks index 2, the third smallest, and p 1.0 would
// give index 4 and is held to 3, the maximum. An empty list gives 0.
double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1,
                         static_cast<size_t>(p * static_cast<double>(values.size())))];
}

// What one pass over the tracks uses and collects. The matchers are borrowed, so they must outlive
// the QueryTrack calls. QueryTrack appends to outcomes and queries together, which keeps equal
// indices on the same query.
struct Run {
  const server::Matcher* matcher;
  // Matchers each without one catalogue track (by song id), or empty.
  const std::map<int64_t, std::unique_ptr<server::Matcher>>* leftOut;
  std::vector<Outcome> outcomes;
  std::vector<std::vector<uint8_t>> queries;  // every query's rows, for the throughput run
};

// Resident memory of this process in bytes (mapped segment pages included).
size_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // rfind from position 0 tests for the prefix alone. stoul skips the blanks after it and stops
    // at the unit, so a line with 2048 kB gives 2048 * 1024 = 2097152 bytes.
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  // Reached when the status file can't be read or has no such line; the memory figures then come
  // out as 0.
  return 0;
}

// Identifications per second with `threads` clients, each on its own core.
void PrintThroughput(const server::Matcher& matcher,
                     const std::vector<std::vector<uint8_t>>& queries, unsigned threads) {
  // Shared work counter: each fetch hands a query to exactly one client, so a slow query holds up
  // its own client while the others go on with the rest.
  std::atomic<size_t> next{0};
  // One list per client, so the threads record their times without a lock.
  std::vector<std::vector<double>> latencies(threads), cpu(threads);
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  for (unsigned c = 0; c < threads; ++c) {
    // c is captured by value because the loop changes it while the threads run. The rest is
    // captured by reference, which holds because the threads are joined before this function
    // returns.
    clients.emplace_back([&, c] {
      for (size_t i = next++; i < queries.size(); i = next++) {
        double ms = 0.0, cpuMs = 0.0;
        Query(matcher, server::FrameView(queries[i]), &ms, &cpuMs);
        latencies[c].push_back(ms);
        cpu[c].push_back(cpuMs);
      }
    });
  }
  // The joins must come before the lists are merged below, and they also end the timed span.
  for (std::thread& client : clients) client.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::vector<double> all, allCpu;
  for (unsigned c = 0; c < threads; ++c) {
    all.insert(all.end(), latencies[c].begin(), latencies[c].end());
    allCpu.insert(allCpu.end(), cpu[c].begin(), cpu[c].end());
  }
  // A sum in milliseconds, hence the factor 1000 in the last figure: 1000 queries that took 8000
  // ms of CPU are 125 per CPU second. If two clients got through them in 5 s of wall time, that is
  // 200 identifications/s, or 100 per client.
  double cpuSum = 0.0;
  for (const double ms : allCpu) cpuSum += ms;
  std::printf(
      "throughput with %u clients: %.0f identifications/s (%.0f per client core), p50 %.2f ms, "
      "p99 %.2f ms; CPU per query mean %.2f ms, p50 %.2f ms, p99 %.2f ms (%.0f per CPU second)\n",
      threads, queries.size() / seconds, queries.size() / seconds / threads, Percentile(all, 0.5),
      Percentile(all, 0.99), cpuSum / allCpu.size(), Percentile(allCpu, 0.5),
      Percentile(allCpu, 0.99), 1000.0 * allCpu.size() / cpuSum);
}

// Decodes the track once, then asks the matcher about every chosen offset under every standard
// degradation. The random generator is shared and advances with each use, so the excerpts depend
// on the seed and on the order of the calls. A truth of -1 marks a track outside the catalogue.
void QueryTrack(Run& run, const std::string& path, int64_t truth, size_t offsetsPerTrack,
                std::mt19937& random, const std::string& scratch) {
  const Excerpt whole = LoadFirstChannel(path);
  const auto seconds = static_cast<uint32_t>(whole.samples.size() / whole.rate);
  const std::vector<Degradation> degradations = StandardDegradations();
  for (const uint32_t offsetMs : ExcerptOffsetsMs(seconds, whole.rate, offsetsPerTrack, random)) {
    // Widened before multiplying: 200000 ms at 44100 Hz is 8820000000, too large for 32 bits,
    // before the division brings it to sample 8820000.
    const size_t first = static_cast<size_t>(offsetMs) * whole.rate / 1000;
    // The copy has no bounds check of its own. It relies on ExcerptOffsetsMs, which is told the
    // track's length, to leave a full excerpt after each offset.
    const Excerpt clean{
        std::vector<int16_t>(whole.samples.begin() + static_cast<std::ptrdiff_t>(first),
                             whole.samples.begin() +
                                 static_cast<std::ptrdiff_t>(first + kExcerptSeconds * whole.rate)),
        whole.rate};
    // Each degradation starts from the same clean excerpt, so the rows of the table differ by the
    // degradation and not by the music chosen.
    for (size_t d = 0; d < degradations.size(); ++d) {
      const std::vector<uint8_t> rows =
          Fingerprint(Degrade(clean, degradations[d], random, scratch));
      const server::FrameView query(rows);
      Outcome outcome{d, truth >= 0, truth};
      const Best best = Query(*run.matcher, query, &outcome.ms, &outcome.cpuMs);
      outcome.found = best.song;
      outcome.score = best.score;
      // For an offset of 42000 ms, a position of 42120 counts as placed and one of 42151 does not.
      // The flag is set even when the song is wrong or nothing was found, so it means something
      // only for a correct answer, which is how PrintTable reads it.
      outcome.placed =
          std::abs(best.positionMs - static_cast<int32_t>(offsetMs)) <= kPositionToleranceMs;
      // The same query against the catalogue without its track, where whatever is found must be
      // another song. Both time pointers are null here, so this second search stays out of the
      // latency figures.
      if (truth >= 0 && run.leftOut != nullptr && run.leftOut->count(truth) != 0) {
        outcome.leftOutScore = Query(*run.leftOut->at(truth), query, nullptr).score;
      }
      run.outcomes.push_back(outcome);
      run.queries.push_back(rows);
    }
  }
}

// Makes one pass over the outcomes per degradation and prints a row for each; the latencies gather
// across the rows for the summary below the table. withLeftOut adds a column to the heading, the
// separator and the rows, and the three must agree.
void PrintTable(const std::string& title, const std::vector<Outcome>& outcomes, double threshold,
                bool withLeftOut) {
  const std::vector<Degradation> degradations = StandardDegradations();
  std::printf("\n%s (accept score %.2f)\n\n", title.c_str(), threshold);
  std::printf(
      "| degradation | queries | top-1 correct | placed within %d ms | wrong song | false matches, "
      "unknown tracks |%s\n",
      kPositionToleranceMs, withLeftOut ? " false matches, track left out |" : "");
  std::printf("|---|---|---|---|---|---|%s\n", withLeftOut ? "---|" : "");
  std::vector<double> latencies, cpu[2];  // cpu: [0] nothing accepted, [1] an answer
  for (size_t d = 0; d < degradations.size(); ++d) {
    size_t known = 0, correct = 0, placed = 0, wrong = 0, unknown = 0, falseUnknown = 0,
           leftOut = 0, falseLeftOut = 0;
    for (const Outcome& o : outcomes) {
      if (o.degradation != d) continue;
      latencies.push_back(o.ms);
      // An answer needs a candidate and a score that reaches the threshold. A known track without
      // one adds to known but to neither correct nor wrong, so those two shares need not add up to
      // 100%.
      const bool answered = o.found >= 0 && o.score >= threshold;
      cpu[answered ? 1 : 0].push_back(o.cpuMs);
      if (o.known) {
        ++known;
        if (answered && o.found == o.truth) {
          ++correct;
          placed += o.placed ? 1 : 0;
        } else if (answered) {
          ++wrong;
        }
        // With the column shown, every known query counts in the total, also one whose smaller
        // catalogue gave nothing: its score of -2.0 stays below the accept score and so is no
        // false match.
        if (o.leftOutScore > -2.0 || withLeftOut) {
          ++leftOut;
          falseLeftOut += o.leftOutScore >= threshold ? 1 : 0;
        }
      } else {
        ++unknown;
        falseUnknown += answered ? 1 : 0;
      }
    }
    // A row may have no queries of a kind, for instance when no unknown tracks were given; its
    // share is then 0 rather than a division by zero.
    const auto percent = [](size_t part, size_t whole) {
      return whole == 0 ? 0.0 : 100.0 * part / whole;
    };
    // The placed share is taken of the correct answers, not of the queries: with 100 queries, 80
    // correct and 60 of those placed, it shows 75%.
    std::printf("| %s | %zu | %.1f%% | %.1f%% | %.1f%% | %.1f%% (%zu/%zu) |",
                degradations[d].name.c_str(), known, percent(correct, known),
                percent(placed, correct), percent(wrong, known), percent(falseUnknown, unknown),
                falseUnknown, unknown);
    if (withLeftOut)
      std::printf(" %.1f%% (%zu/%zu) |", percent(falseLeftOut, leftOut), falseLeftOut, leftOut);
    std::printf("\n");
  }
  std::printf(
      "\nquery latency over %zu queries: p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n",
      latencies.size(), Percentile(latencies, 0.5), Percentile(latencies, 0.9),
      Percentile(latencies, 0.99), Percentile(latencies, 1.0));
  for (const int answered : {1, 0}) {
    std::printf("CPU per query, %s (%zu): p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                answered ? "answered" : "unanswered", cpu[answered].size(),
                Percentile(cpu[answered], 0.5), Percentile(cpu[answered], 0.9),
                Percentile(cpu[answered], 0.99), Percentile(cpu[answered], 1.0));
  }
}

// Accuracy and false matches over every row for a range of accept scores.
void PrintSweep(const std::vector<Outcome>& outcomes) {
  std::printf(
      "\n| accept score | top-1 correct, all rows | worst row | false matches, unknown | false "
      "matches, left out |\n|---|---|---|---|---|\n");
  const size_t rows = StandardDegradations().size();
  // Eleven rows, 0.30 to 0.80. The bound lies a little above 0.80 because the repeated additions
  // may land just beside it.
  for (double threshold = 0.30; threshold < 0.81; threshold += 0.05) {
    std::vector<size_t> known(rows), correct(rows);
    size_t unknown = 0, falseUnknown = 0, leftOut = 0, falseLeftOut = 0;
    for (const Outcome& o : outcomes) {
      const bool answered = o.found >= 0 && o.score >= threshold;
      if (o.known) {
        ++known[o.degradation];
        correct[o.degradation] += answered && o.found == o.truth ? 1 : 0;
        ++leftOut;
        falseLeftOut += o.leftOutScore >= threshold ? 1 : 0;
      } else {
        ++unknown;
        falseUnknown += answered ? 1 : 0;
      }
    }
    size_t allKnown = 0, allCorrect = 0;
    // The lowest share among the degradations that have known queries. With 9 of 10 correct in one
    // and 5 of 10 in another, the line shows 70% overall and 50% as the worst row.
    double worst = 100.0;
    for (size_t d = 0; d < rows; ++d) {
      allKnown += known[d];
      allCorrect += correct[d];
      if (known[d] > 0) worst = std::min(worst, 100.0 * correct[d] / known[d]);
    }
    std::printf("| %.2f | %.1f%% | %.1f%% | %.2f%% | %.2f%% |\n", threshold,
                allKnown ? 100.0 * allCorrect / allKnown : 0.0, worst,
                unknown ? 100.0 * falseUnknown / unknown : 0.0,
                leftOut ? 100.0 * falseLeftOut / leftOut : 0.0);
  }
}

}  // namespace

// Runs in stages: it fingerprints the catalogue, queries it alone and with each track left out,
// then, if asked, builds or reopens the large catalogue and queries that. The stages share one
// matcher pointer, full, and one random generator, so moving a stage changes what the later ones
// measure.
int main(int argc, char** argv) {
  CLI::App app{"matcher accuracy and latency on real music"};
  std::vector<std::string> cataloguePaths, unknownPaths;
  size_t offsets = 10, synthetic = 0, syntheticOffsets = 3, syntheticFrames = 6000;
  uint32_t seed = 1;
  app.add_option("--catalogue", cataloguePaths, "audio files or folders of the catalogue")
      ->required();
  app.add_option("--unknown", unknownPaths, "audio files or folders not in the catalogue");
  app.add_option("--offsets", offsets, "excerpts per track (the standard one, then random)");
  app.add_option("--synthetic", synthetic,
                 "synthetic recordings added for the large-catalogue run");
  app.add_option("--synthetic-offsets", syntheticOffsets, "excerpts per track in that run");
  app.add_option("--synthetic-frames", syntheticFrames,
                 "frames per synthetic recording (30 ms each)");
  app.add_option("--seed", seed, "random seed");
  std::string indexDir;
  unsigned clients = 0;
  app.add_option("--index-dir", indexDir,
                 "segment folder of the large catalogue (default: anonymous memory files)");
  app.add_option("--clients", clients, "clients of the throughput run (default: none)");
  // Real music unrelated to the queries, multiplied by speed-changed variants.
  DistractorOptions distractors;
  app.add_option("--distractors", distractors.folders,
                 "folders of unrelated music added to the large catalogue (scripts/setup.sh "
                 "bench installs some)");
  app.add_option("--variants", distractors.variants,
                 "variants of each distractor file, the file itself included");
  app.add_option("--distractor-count", distractors.count,
                 "distractors in all (default: every variant of every file)");
  // Set before the option is added, so it holds unless the command line gives another folder. HOME
  // is tested first because a std::string can't be built from a null pointer.
  distractors.cache = std::string(std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/tmp") +
                      "/.cache/klyra-distractors";
  app.add_option("--distractor-cache", distractors.cache,
                 "folder keeping the distractors' fingerprints for the next run");
  app.add_option("--jobs", distractors.jobs, "distractors made at once (sox and fingerprinting)");
  bool reuseIndex = false;
  app.add_flag("--reuse-index", reuseIndex,
               "open --index-dir as an earlier run with --synthetic left it instead of building "
               "it (a start-up: drop the page cache before to time a cold one)");
  // The matcher's search settings, for measuring their trade-offs.
  server::MatcherSettings settings;
  app.add_option("--flip-bits", settings.flipBits, "weakest hash bits flipped per query frame");
  app.add_option("--max-bucket", settings.maxBucket, "longest index bucket searched");
  app.add_option("--max-votes", settings.maxVotes, "postings a query votes from");
  app.add_option("--retry-votes", settings.retryVotes,
                 "postings a query that found nothing votes from again");
  app.add_option("--key-steps", settings.keySteps, "frame steps per index key");
  app.add_option("--views", settings.views, "channel views indexed per recording");
  app.add_option("--index-phases", settings.indexPhases, "frame phases indexed per view");
  app.add_option("--anchor-window", settings.anchorWindow,
                 "keys per anchor window (1: every key indexed)");
  app.add_option("--query-phases", settings.queryPhases, "quarter-frame shifts of a query");
  app.add_option("--candidates", settings.candidates, "candidates aligned per query");
  app.add_option("--peaks-per-recording", settings.peaksPerRecording,
                 "vote peaks of one recording view among the candidates");
  app.add_option("--refined", settings.refined, "best aligned candidates refined");
  CLI11_PARSE(app, argc, argv);

  // The process id keeps runs at the same time from sharing a folder, which is removed as a whole
  // at the end.
  const std::string scratch =
      std::filesystem::temp_directory_path() / ("klyra-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  std::mt19937 random(seed);

  // Ids start at 1, which keeps them apart from the -1 of unknown tracks. Synthetic recordings
  // start at 1000000 and distractors at 2000000, so the ranges stay apart while the catalogue and
  // the synthetic part hold fewer than a million each.
  const std::vector<Track> catalogue = Fingerprinted(server::AudioFilesIn(cataloguePaths), 1);
  const std::vector<std::string> unknown =
      unknownPaths.empty() ? std::vector<std::string>{} : server::AudioFilesIn(unknownPaths);

  // Every verified candidate is reported (accept score below any score), so
  // that the tables can be drawn for any accept score afterwards.
  const double accept = settings.acceptScore;
  // Must come before the matchers are made, since they get the settings in their constructors. The
  // configured score is kept in accept for the tables.
  settings.acceptScore = -1.0;
  // With --reuse-index the folder is withheld from this matcher, so that the Add calls below don't
  // go into the index that is to be opened later as it was left.
  auto full = std::make_unique<server::Matcher>(settings, reuseIndex ? "" : indexDir);
  std::map<int64_t, std::unique_ptr<server::Matcher>> leftOut;
  double audioSeconds = 0;
  for (const Track& track : catalogue) {
    full->Add(track.fingerprints);
    // Counts rows of the first phase, so a recording's length enters once however many phases it
    // has.
    audioSeconds += track.fingerprints.phases[0].size() / klyra::kBandCount *
                    (klyra::kFrameMilliseconds / 1000.0);
    // One further matcher per track, holding the others. The work grows with the square of the
    // catalogue: 20 tracks take 20 * 19 = 380 extra Add calls.
    auto without = std::make_unique<server::Matcher>(settings);
    for (const Track& other : catalogue) {
      // Tracks are told apart by address, which works because both loops refer to elements of the
      // same vector.
      if (&other != &track) without->Add(other.fingerprints);
    }
    leftOut[track.fingerprints.songId] = std::move(without);
  }
  std::printf("catalogue: %zu tracks, %.0f s of audio, %zu index entries; %zu unknown tracks\n",
              catalogue.size(), audioSeconds, full->IndexEntries(), unknown.size());

  Run run{full.get(), &leftOut, {}, {}};
  for (const Track& track : catalogue)
    QueryTrack(run, track.path, track.fingerprints.songId, offsets, random, scratch);
  for (const std::string& path : unknown) QueryTrack(run, path, -1, offsets, random, scratch);
  PrintTable("catalogue of " + std::to_string(catalogue.size()) + " tracks", run.outcomes, accept,
             true);
  PrintSweep(run.outcomes);

  distractors.scratch = scratch;
  // --reuse-index asks for the large run by itself, since the recordings are then expected in the
  // folder and not made here.
  const bool largeRun = synthetic > 0 || !distractors.folders.empty() || reuseIndex;
  if (largeRun && !reuseIndex) {
    std::vector<server::RecordingFingerprints> material;
    for (const Track& track : catalogue) material.push_back(track.fingerprints);
    const auto started = std::chrono::steady_clock::now();
    // Made 256 at a time on every core, indexed in order.
    const int phases = settings.indexPhases > 1 ? server::kPhases : 1;
    // Stays at its defaults when no distractor folder is given, and is read for the printed totals
    // after the bulk add.
    DistractorCount made;
    // The callback feeds recordings through add into the matcher that already holds the real
    // catalogue, so the large run still has the right answers in it.
    full->AddBulk([&](const auto& add) {
      constexpr size_t kBatch = 256;
      // Batches limit how many jobs and finished recordings exist at once: 600 recordings go as
      // 256, 256 and 88.
      for (size_t first = 0; first < synthetic; first += kBatch) {
        // Within the loop this name hides the DistractorCount outside, which is assigned after the
        // loop.
        std::vector<std::future<server::RecordingFingerprints>> made;
        for (size_t i = first; i < std::min(synthetic, first + kBatch); ++i) {
          // i is captured by value because the loop moves on while the job runs. The id and seed
          // passed on come from i and the run's seed, so the scheduling of the jobs has no
          // influence on them: with seed 1, i 2 gets the seed 7921.
          made.push_back(std::async(std::launch::async, [&, i] {
            return SyntheticRecording(material, syntheticFrames, 1000000 + static_cast<int64_t>(i),
                                      seed * 7919u + static_cast<uint32_t>(i), phases);
          }));
        }
        for (auto& recording : made) add(recording.get());
      }
      if (!distractors.folders.empty()) {
        made =
            ForEachDistractor(distractors, 2000000,
                              [&](server::RecordingFingerprints&& recording) { add(recording); });
      }
      return int64_t{0};
    });
    const double built =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Comes after the build time is taken, so it is not part of the printed seconds, but before
    // the index figures are read and before the matcher is closed for the reopening below.
    full->Flush();
    // Synthetic frames count 0.03 s each, so 1000 recordings of 6000 frames add 180000 s, or 50
    // hours.
    const double hours =
        (audioSeconds + synthetic * syntheticFrames * 0.03 + made.seconds) / 3600.0;
    std::printf(
        "\nadded %zu synthetic recordings of %zu frames and %zu distractors (%zu files, %.0f "
        "hours, %zu from the cache) in %.1f s: %zu index entries, %zu segments, %.0f MiB of "
        "index and rows (%.2f MB per audio hour of %.0f hours)\n",
        synthetic, syntheticFrames, made.recordings, made.files, made.seconds / 3600.0,
        made.fromCache, built, full->IndexEntries(), full->Segments(),
        full->IndexBytes() / 1048576.0, full->IndexBytes() / 1e6 / hours, hours);
  }
  if (largeRun && !indexDir.empty()) {
    // A restart: the segments are mapped, their headers, block sums and
    // recordings tables checked, nothing rebuilt; blocks are checked as the
    // queries first read them.
    full.reset();
    // Read after the old matcher is gone, so that the growth printed below is that of the reopened
    // one.
    const size_t residentBefore = ResidentBytes();
    const auto opening = std::chrono::steady_clock::now();
    full = std::make_unique<server::Matcher>(settings, indexDir);
    const size_t arrays = full->Arrays();
    std::printf("reopened %zu arrays from %s in %.2f s (resident memory +%.0f MiB)\n", arrays,
                indexDir.c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count(),
                (ResidentBytes() - residentBefore) / 1048576.0);
    // A node asked as soon as it is open: 10 s of the first catalogue
    // track's own rows from 30 s on, nothing to decode first.
    const std::vector<uint8_t>& own = catalogue.front().fingerprints.phases[0];
    const size_t frames = own.size() / klyra::kBandCount;
    const size_t excerpt = kExcerptSeconds * 1000 / klyra::kFrameMilliseconds;
    // The inner difference is the last start that leaves a full excerpt, and 0 for a shorter
    // track, so it can't wrap below zero. With 333 frames to an excerpt, a track of 800 frames
    // starts at 467 and one of 200 at 0, where the end below is held to the 200 frames there are.
    const size_t start = std::min(frames - std::min(frames, excerpt), size_t{1000});
    const std::vector<uint8_t> rows(
        own.begin() + static_cast<std::ptrdiff_t>(start * klyra::kBandCount),
        own.begin() +
            static_cast<std::ptrdiff_t>(std::min(frames, start + excerpt) * klyra::kBandCount));
    double ms = 0;
    const Best best = Query(*full, server::FrameView(rows), &ms);
    // The second figure runs from before the matcher was opened, so it takes in the opening, the
    // cutting of the excerpt and the query itself.
    std::printf("first answer, asked at once: %.1f ms, %.2f s after the open began (%s)\n", ms,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count(),
                best.song == catalogue.front().fingerprints.songId ? "right" : "wrong");
  }
  if (largeRun) {
    // No left-out matchers here, so the outcomes keep -2.0 as their left-out score and PrintTable
    // is told to drop that column. The generator goes on from where the first run left it.
    Run large{full.get(), nullptr, {}, {}};
    for (const Track& track : catalogue) {
      QueryTrack(large, track.path, track.fingerprints.songId, syntheticOffsets, random, scratch);
    }
    for (const std::string& path : unknown)
      QueryTrack(large, path, -1, syntheticOffsets, random, scratch);
    PrintTable("catalogue of " + std::to_string(full->Recordings()) + " recordings", large.outcomes,
               accept, false);
    if (!indexDir.empty() && !large.outcomes.empty()) {
      std::vector<double> first;
      // Outcomes are stored in the order asked, so the front of the list holds the earliest
      // queries of this run, those likeliest to touch parts of the index not read before.
      for (size_t i = 0; i < std::min<size_t>(20, large.outcomes.size()); ++i)
        first.push_back(large.outcomes[i].ms);
      std::printf("after the open: first query %.1f ms, the first %zu at most %.1f ms\n", first[0],
                  first.size(), Percentile(first, 1.0));
    }
    std::printf("resident memory after the queries: %.0f MiB\n", ResidentBytes() / 1048576.0);
    if (clients > 0) {
      // One client first, as the base against which the figures for several clients on the same
      // queries can be read.
      PrintThroughput(*full, large.queries, 1);
      PrintThroughput(*full, large.queries, clients);
    }
  }
  std::filesystem::remove_all(scratch);
  return 0;
}
