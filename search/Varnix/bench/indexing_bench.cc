// Indexing throughput: a generated text corpus of about 100 MB (documents of
// words drawn from a skewed vocabulary) is read from a file, split into
// words and indexed, merge included. The peer is a Xapian database fed the
// same words with the same positions (no stemming), committed at the end.
//
// Run by hand, one engine per process so that peak memory is its own:
//   varnix_index_bench --benchmark_filter=Varnix
//   varnix_index_bench --benchmark_filter=Xapian
// VARNIX_BENCH_MB sets the corpus size (default 100).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "IndexObject.h"
#include "platform/file.h"
#include "platform/process.h"

#ifdef VARNIX_BENCH_XAPIAN
#include <xapian.h>
#endif

namespace {

// Each generated document reaches at least this many bytes before its newline. The Varnix run also
// passes this value to PutRecord as the size of every record.
constexpr size_t kDocumentBytes = 10000;

size_t CorpusBytes() {
  const char* mb = std::getenv("VARNIX_BENCH_MB");
  // The variable is read as whole megabytes and shifted into bytes: "50" gives 52428800. atoi
  // yields 0 for text that is not a number.
  return static_cast<size_t>(mb ? std::atoi(mb) : 100) << 20;
}

// Documents separated by '\n', words by ' '. Made once per size.
std::string CorpusFile() {
  // The name carries the size in MB, so each size is generated once and then reused while the file
  // is at least that large.
  std::string path = platform::TempDirectory() + "/varnix-bench-corpus-" + std::to_string(CorpusBytes() >> 20) + ".txt";
  platform::FileInfo info;
  if (platform::GetFileInfo(path, &info).ok() && info.sizeBytes >= CorpusBytes()) return path;
  // The fixed seed makes every generation produce the same vocabulary and documents.
  std::mt19937 rng(42);
  std::vector<std::string> vocabulary;
  std::uniform_int_distribution<int> length(2, 12), letter(0, 25);
  for (int i = 0; i < 60000; ++i) {
    std::string w;
    for (int n = length(rng); n > 0; --n) w.push_back(static_cast<char>('a' + letter(rng)));
    vocabulary.push_back(w);
  }
  std::uniform_real_distribution<double> u(0, 1);
  platform::File out;
  (void)platform::File::Create(path, &out);
  std::string text;
  size_t written = 0;
  while (written < CorpusBytes()) {
    text.clear();
    while (text.size() < kDocumentBytes) {
      double x = u(rng);
      // Cubing a uniform x skews the picks toward the front of the vocabulary. The half of the
      // draws with x below 0.5 land in the first eighth, indexes under 7500 of 60000. Since x < 1,
      // the index stays below 60000.
      text += vocabulary[static_cast<size_t>(static_cast<double>(vocabulary.size()) * x * x * x)];
      text += ' ';
    }
    // The trailing space after the last word becomes the document's newline.
    text.back() = '\n';
    (void)out.Write(text.data(), text.size());
    // Only whole documents are written, so the file can pass the target by up to one document.
    written += text.size();
  }
  return path;
}

// Calls `document(words)` for every document; the words point into a buffer
// that lives until the next call.
template <typename PerDocument>
void ReadCorpus(const std::string& path, PerDocument&& document, uint64_t* words, uint64_t* bytes) {
  platform::File in;
  (void)platform::File::OpenForReading(path, &in);
  // The file is read 1 MiB at a time. A document cut off at the end of the buffer waits in `carry`
  // until its newline arrives.
  std::vector<char> buffer(1 << 20);
  std::string carry;
  std::vector<std::pair<const char*, size_t>> list;
  for (;;) {
    size_t n = 0;
    // A read error and end of file both end the loop.
    if (!in.Read(buffer.data(), buffer.size(), &n).ok() || n == 0) break;
    *bytes += n;
    carry.append(buffer.data(), n);
    size_t start = 0;
    // Each complete line is one document. The pointers in `list` point into carry, which is only
    // erased after every complete document in it has been handed over.
    for (size_t end; (end = carry.find('\n', start)) != std::string::npos; start = end + 1) {
      list.clear();
      for (size_t w = start; w < end;) {
        size_t stop = carry.find_first_of(" \n", w);
        if (stop > end) stop = end;
        // Adjacent separators produce no empty word.
        if (stop > w) list.emplace_back(carry.data() + w, stop - w);
        w = stop + 1;
      }
      *words += list.size();
      document(list);
    }
    // Only the text after the last newline is kept for the next read.
    carry.erase(0, start);
  }
}

void Report(benchmark::State& state, uint64_t words, uint64_t bytes, double seconds) {
  state.counters["words_per_s"] = benchmark::Counter(static_cast<double>(words) / seconds);
  state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / (1 << 20) / seconds);
  state.counters["peak_RSS_MB"] = benchmark::Counter(static_cast<double>(platform::PeakResidentBytes()) / (1 << 20));
}

void BM_VarnixIndexCorpus(benchmark::State& state) {
  const std::string corpus = CorpusFile();
  // Only 'a' to 'z' map to themselves and every other byte maps to 0; the generated words use only
  // those letters.
  unsigned char table[256] = {};
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c);
  const std::string dir = platform::TempDirectory() + "/varnix-bench-index";
  for (auto _ : state) {
    state.PauseTiming();
    // With the timer paused, any index from an earlier run is opened with mode 3 and, if that
    // succeeds, deleted.
    IndexObject* cleanup = CreateIndexObject(dir.c_str(), 0);
    if (cleanup->OpenIndex(3, nullptr, nullptr, 0, 0, 0)) cleanup->DeleteIndex();
    DestroyIndexObject(cleanup);
    state.ResumeTiming();
    // Timing is done by hand from here. It covers creation, every PutRecord and PutWord call, and
    // CloseIndex.
    auto started = std::chrono::steady_clock::now();
    IndexObject* o = CreateIndexObject(dir.c_str(), 0);
    o->OpenIndex(2, "bench", table, 40, 2, 0);
    uint64_t words = 0, bytes = 0;
    int document = 0;
    ReadCorpus(
        corpus,
        [&](const std::vector<std::pair<const char*, size_t>>& list) {
          std::string name = "/corpus/doc" + std::to_string(document++);
          // Each document becomes a record named by its counter, with stamp 1 and size
          // kDocumentBytes, before its words are added.
          o->PutRecord(name.data(), static_cast<uint16_t>(name.size()), 1, kDocumentBytes);
          int32_t position = 0;
          // Positions restart at 0 for each document. The uint8_t length fits, because generated
          // words are at most 12 letters.
          for (const auto& [w, n] : list) o->PutWord(w, static_cast<uint8_t>(n), position++, 0);
        },
        &words, &bytes);
    if (o->CloseIndex() != 1) state.SkipWithError("close failed");
    DestroyIndexObject(o);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    Report(state, words, bytes, seconds);
  }
}
// A single iteration builds the index once per process, and UseRealTime matches the wall-clock
// timing used for the counters.
BENCHMARK(BM_VarnixIndexCorpus)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

#ifdef VARNIX_BENCH_XAPIAN
void BM_XapianIndexCorpus(benchmark::State& state) {
  const std::string corpus = CorpusFile();
  const std::string dir = platform::TempDirectory() + "/varnix-bench-xapian";
  for (auto _ : state) {
    auto started = std::chrono::steady_clock::now();
    // DB_CREATE_OR_OVERWRITE replaces any database left in dir, so this run needs no separate
    // cleanup and its reset is timed.
    Xapian::WritableDatabase db(dir, Xapian::DB_CREATE_OR_OVERWRITE);
    uint64_t words = 0, bytes = 0;
    int document = 0;
    ReadCorpus(
        corpus,
        [&](const std::vector<std::pair<const char*, size_t>>& list) {
          Xapian::Document doc;
          doc.set_data("/corpus/doc" + std::to_string(document++));
          Xapian::termpos position = 0;
          // No term generator is used; each word is posted unchanged at the same position the
          // Varnix run gives it.
          for (const auto& [w, n] : list) doc.add_posting(std::string(w, n), position++);
          db.add_document(doc);
        },
        &words, &bytes);
    // commit is inside the timed span, so the final write of pending documents is counted.
    db.commit();
    db.close();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    Report(state, words, bytes, seconds);
  }
}
BENCHMARK(BM_XapianIndexCorpus)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
