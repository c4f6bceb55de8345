// Block boundaries never change a verdict: every file, cut into blocks of 1,
// 3, 7, 512, 1024 and 4096 bytes and at random, must get from each test the
// verdict that the whole file as one block gets. Each block sits in a heap
// buffer of exactly its length, so a test reading past its block fails under
// AddressSanitizer.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "platform/directory.h"
#include "platform/file.h"
#include "searcher/signatures/tests/generated_cases.h"

namespace searcher::testing {
namespace {

struct NamedFile {
  std::string name;
  Bytes bytes;
};

Bytes Junk(size_t length) { return Repeat('a', length); }

// Files whose interesting bytes straddle the block ends of the splits.
std::vector<NamedFile> StraddlingFiles() {
  std::vector<NamedFile> files;
  const Bytes frames = MpegFrames(4);
  // MPEG headers cut by 512-, 1024- and 4096-byte block ends, at the first
  // header and at a later one (the second header sits 417 bytes further on).
  for (size_t junk : {510u, 511u, 1022u, 1023u, 1024u - 417 - 1, 1024u - 417 - 2, 4094u, 4095u}) {
    files.push_back({"frames after " + std::to_string(junk) + " junk bytes", Concat({Junk(junk), frames})});
    files.push_back({"three frames after " + std::to_string(junk), Concat({Junk(junk), MpegFrames(3)})});
    files.push_back({"broken chain after " + std::to_string(junk),
                     Concat({Junk(junk), MpegFrames(2), Bytes{0}, MpegFrames(2)})});
  }
  // An invalid candidate (FF FF FB: bitrate index 15) whose second byte starts
  // the real header, cut at a block end.
  for (size_t junk : {1021u, 1022u, 1023u}) {
    files.push_back({"FF before the chain at " + std::to_string(junk), Concat({Junk(junk), Bytes{0xFF}, frames})});
  }
  files.push_back({"chain ends at the end of the file", MpegFrames(3)});
  files.push_back({"header cut by the end of the file", Concat({MpegFrames(3), Bytes{0xFF, 0xFB}})});
  files.push_back({"lone FF at the end", Concat({Junk(1023), Bytes{0xFF}})});

  // Palm entry lists crossing block ends: 200 records (78..1678), 150
  // resources (78..1578), and the same with one offset falling.
  files.push_back({"200 records", PalmDatabase(PalmRecords(200))});
  PalmLayout falling = PalmRecords(200);
  falling.entryOffsets[120] = falling.entryOffsets[119] - 1;
  files.push_back({"200 records, offset 120 falls", PalmDatabase(falling)});
  PalmLayout resources;
  resources.resourceList = true;
  resources.attributes = 1;
  for (uint32_t i = 0; i < 150; ++i) resources.entryOffsets.push_back(1600 + i);
  resources.fileSize = 1800;
  files.push_back({"150 resources", PalmDatabase(resources)});
  resources.entryOffsets.back() = 1801;
  files.push_back({"150 resources, last offset past the end", PalmDatabase(resources)});

  // The zero run of the fixed layout, broken at and around block ends.
  files.push_back({"fixed layout", FixedLayoutFile()});
  for (size_t at : {1023u, 1024u, 2047u, 3079u}) {
    Bytes b = FixedLayoutFile(10);
    b[at] = 1;
    files.push_back({"fixed layout, byte " + std::to_string(at) + " set", b});
  }

  // Mail text whose "From " line or address is cut by a block end.
  for (size_t lead : {1016u, 1019u, 1020u, 1023u}) {
    const Bytes lines = Repeat('\n', lead);
    files.push_back({"From line after " + std::to_string(lead), Concat({lines, BytesOf("From some.one@host\n")})});
    files.push_back({"unknown sender after " + std::to_string(lead), Concat({lines, BytesOf("From ???@??? x\n")})});
    files.push_back({"bad address after " + std::to_string(lead), Concat({lines, BytesOf("From some!one@host\n")})});
  }

  // Name field and size fields cut everywhere by the small splits.
  files.push_back({"name field", NameFieldFile("name_field-21", 2000)});
  return files;
}

// Random bytes, and random bytes salted with header-like sequences.
std::vector<NamedFile> RandomFiles() {
  std::vector<NamedFile> files;
  std::mt19937 rng(7);
  for (size_t size : {1u, 2u, 3u, 57u, 58u, 86u, 1023u, 1024u, 1025u, 3085u, 5000u}) {
    Bytes b(size);
    for (auto& c : b) c = static_cast<unsigned char>(rng());
    files.push_back({"random " + std::to_string(size), b});
    for (size_t i = 0; i + 3 < b.size(); i += 1 + rng() % 64) {
      b[i] = 0xFF;
      b[i + 1] = 0xFB;
      b[i + 2] = 0x90;
    }
    files.push_back({"random with headers " + std::to_string(size), b});
  }
  return files;
}

std::vector<NamedFile> AllFiles() {
  std::vector<NamedFile> files = StraddlingFiles();
  for (FileCase& c : GeneratedCases()) files.push_back({c.name, std::move(c.bytes)});
  for (NamedFile& f : RandomFiles()) files.push_back(std::move(f));
  return files;
}

struct NamedSplit {
  std::string name;
  std::function<Split(size_t fileSize)> make;
};

std::vector<NamedSplit> Splits() {
  std::vector<NamedSplit> splits;
  for (size_t length : {1u, 3u, 7u, 512u, 1024u, 4096u}) {
    splits.push_back({"blocks of " + std::to_string(length),
                      [length](size_t fileSize) { return Split::Fixed(length, fileSize); }});
  }
  for (uint32_t seed : {1u, 2u, 3u}) {
    for (size_t maxLength : {16u, 2000u}) {
      splits.push_back({"random " + std::to_string(seed) + " up to " + std::to_string(maxLength),
                        [seed, maxLength](size_t) { return Split::Random(seed, maxLength, seed % 2 == 1); }});
    }
  }
  splits.push_back({"whole file and an empty block", [](size_t) {
                      Split s = Split::Whole();
                      s.emptyBlockAtEnd = true;
                      return s;
                    }});
  return splits;
}

using Outcomes = std::array<Outcome, kSignatureSlotCount>;

Outcomes OutcomesOf(const Bytes& file, const std::function<Split(size_t)>& make) {
  Outcomes out;
  out.fill(Outcome::kReject);  // slot 0 holds no test
  for (int k = kFirstSignatureTest; k <= kLastSignatureTest; ++k) out[k] = RunSingleTest(k, file, make(file.size()));
  return out;
}

TEST(BlockSplit, EveryTestGivesTheWholeFileVerdictInAnySplit) {
  const auto splits = Splits();
  for (const NamedFile& f : AllFiles()) {
    if (f.bytes.empty()) continue;
    SCOPED_TRACE(f.name);
    const Outcomes whole = OutcomesOf(f.bytes, [](size_t) { return Split::Whole(); });
    const int wholeCode = IdentifyBytes(f.bytes, Split::Whole());
    const auto claims = std::count(whole.begin(), whole.end(), Outcome::kClaim);
    for (const NamedSplit& split : splits) {
      SCOPED_TRACE(split.name);
      const Outcomes got = OutcomesOf(f.bytes, split.make);
      for (int k = kFirstSignatureTest; k <= kLastSignatureTest; ++k) {
        EXPECT_EQ(got[k], whole[k]) << "test " << k;
      }
      // With two claiming tests the engine's answer depends on which claims
      // in an earlier block, which is the engine's rule, not a test's fault.
      if (claims <= 1) {
        EXPECT_EQ(IdentifyBytes(f.bytes, split.make(f.bytes.size())), wholeCode);
      }
    }
  }
}

TEST(BlockSplit, StraddlingFilesReachTheirVerdicts) {
  // The block-split test compares splits with each other; these pin the
  // verdicts themselves for the straddling files that should be claimed.
  for (const NamedFile& f : StraddlingFiles()) {
    SCOPED_TRACE(f.name);
    const int code = IdentifyBytes(f.bytes, Split::Fixed(1024, f.bytes.size()));
    const std::string& n = f.name;
    int expected = kUndecided;
    if (n.rfind("frames after", 0) == 0 || n.rfind("FF before", 0) == 0) expected = 6;
    if (n.rfind("broken chain", 0) == 0 || n == "header cut by the end of the file") expected = kAllRejected;
    if (n == "200 records") expected = 9;
    if (n == "150 resources") expected = 7;
    if (n == "fixed layout") expected = 20;
    if (n.rfind("From line", 0) == 0 || n.rfind("unknown sender", 0) == 0) expected = 15;
    if (n == "name field") expected = 21;
    EXPECT_EQ(code, expected);
  }
}

// Real files of other formats (mail stores, drawings) from the shared fixture
// folders: no test claims them, and their verdicts do not depend on the cut.
std::vector<NamedFile> FixtureFiles() {
  std::vector<NamedFile> files;
  for (const char* folder : {"pst", "dxf"}) {
    const std::string dir = std::string(SUITE_FIXTURES_DIR) + "/" + folder;
    platform::DirectoryReader reader;
    if (!platform::DirectoryReader::Open(dir, &reader).ok()) continue;
    platform::DirectoryEntry entry;
    while (reader.Next(&entry).ok()) {
      if (entry.kind != platform::FileKind::kRegular) continue;
      if (!platform::WildcardMatch("*.pst", entry.name.c_str()) && !platform::WildcardMatch("*.dxf", entry.name.c_str())) {
        continue;
      }
      platform::File file;
      if (!platform::File::OpenForReading(dir + "/" + entry.name, &file).ok()) continue;
      Bytes bytes(512 * 1024);
      size_t n = 0;
      if (!file.ReadFully(bytes.data(), bytes.size(), &n).ok() || n == 0) continue;
      bytes.resize(n);  // the first 512 KiB are plenty
      files.push_back({std::string(folder) + "/" + entry.name, std::move(bytes)});
    }
  }
  return files;
}

TEST(BlockSplit, RealFilesOfOtherFormats) {
  const std::vector<NamedFile> files = FixtureFiles();
  if (files.empty()) GTEST_SKIP() << "no fixtures under " << SUITE_FIXTURES_DIR;
  const std::vector<std::function<Split(size_t)>> splits = {
      [](size_t size) { return Split::Fixed(1024, size); },
      [](size_t size) { return Split::Fixed(7, size); },
      [](size_t) { return Split::Random(5, 3000, true); },
  };
  for (const NamedFile& f : files) {
    SCOPED_TRACE(f.name);
    const Outcomes whole = OutcomesOf(f.bytes, [](size_t) { return Split::Whole(); });
    EXPECT_EQ(std::count(whole.begin(), whole.end(), Outcome::kClaim), 0);
    for (const auto& split : splits) EXPECT_EQ(OutcomesOf(f.bytes, split), whole);
  }
}

}  // namespace
}  // namespace searcher::testing
