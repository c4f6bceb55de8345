#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/md5.h"
#include "outside/dfk/tests/sample_files.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "searcher/file_info_text.h"
#include "searcher/identify_file.h"
#include "slot_doubles.h"
#include "testing/files.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

using slot_doubles::Behaviour;
using slot_doubles::g_slots;

constexpr char kEmptyDigest[] = "d41d8cd98f00b204e9800998ecf8427e";

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 31 + i / 7) % 26);
  return s;
}

struct Result {
  int status;
  std::string digest;
  uint32_t type;
  bool encrypted;
};

Result Identify(const std::string& path, bool wantDigest, bool wantType,
                const searcher::SignatureTestFn* tests = slot_doubles::Table()) {
  std::string text;
  uint64_t size = 0;
  searcher::ReadFileInfo(path, &text, &size);
  char digest[searcher::kDigestTextBytes] = "unchanged";
  uint32_t type = 0xABCD;
  bool encrypted = true;
  int status = searcher::IdentifyFile(path, wantDigest, wantType, digest, &type, &encrypted, size, tests);
  return {status, digest, type, encrypted};
}

class IdentifyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    slot_doubles::Reset(Behaviour::kReject);
    // Tests run with no plug-in below the current directory, so fallbacks go
    // straight to the kit.
    ASSERT_TRUE(platform::CurrentDirectory(&saved_).ok());
    ASSERT_TRUE(platform::ChangeDirectory(tree_.path()).ok());
  }
  void TearDown() override { (void)platform::ChangeDirectory(saved_); }
  testing_support::TempDir tree_{"identify_file_test"};
  std::string saved_;
};

TEST_F(IdentifyFileTest, EmptyFileIsFiftyWithTheEmptyDigest) {
  const std::string path = tree_.Write("empty", "");
  Result r = Identify(path, true, true, searcher::StandardSignatureTests());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.type, 0x32u);
  EXPECT_EQ(r.digest, kEmptyDigest);
  EXPECT_FALSE(r.encrypted);
}

TEST_F(IdentifyFileTest, FeedsWholeBlocksAndAFinalShortOrEmptyOne) {
  g_slots[1].behaviour = Behaviour::kUndecided;
  struct Case {
    size_t size;
    std::vector<size_t> lengths;
  } cases[] = {
      {1, {1}}, {1023, {1023}}, {1024, {1024, 0}}, {1025, {1024, 1}}, {2048, {1024, 1024, 0}}, {2500, {1024, 1024, 452}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    g_slots[1].calls.clear();
    const std::string bytes = Pattern(c.size);
    const std::string path = tree_.Write("f", bytes);
    Result r = Identify(path, true, true);
    EXPECT_EQ(r.digest, common::Md5::HexOf(bytes.data(), bytes.size()));
    ASSERT_EQ(g_slots[1].calls.size(), c.lengths.size());
    for (size_t i = 0; i < c.lengths.size(); ++i) {
      EXPECT_EQ(g_slots[1].calls[i].length, c.lengths[i]);
      EXPECT_EQ(g_slots[1].calls[i].offset, 1024 * i);
      EXPECT_EQ(g_slots[1].calls[i].fileSize, c.size);
    }
  }
}

TEST_F(IdentifyFileTest, TypeOnlyStopsReadingWhereTheEngineDecides) {
  // The double in slot 1 counts the blocks read; slot 2 claims the third.
  g_slots[1].behaviour = Behaviour::kUndecided;
  g_slots[2] = {Behaviour::kClaimAtOffset, 2048, {}, nullptr};
  const std::string bytes = Pattern(10000);
  const std::string path = tree_.Write("f", bytes);
  Result typeOnly = Identify(path, false, true);
  EXPECT_EQ(typeOnly.type, 2u);
  EXPECT_FALSE(typeOnly.encrypted);
  EXPECT_EQ(typeOnly.digest, "unchanged");
  EXPECT_EQ(g_slots[1].calls.size(), 3u);

  // With the digest wanted the whole file is read, the engine is not fed
  // after its decision, and the type stays the first one decided.
  g_slots[1].calls.clear();
  Result both = Identify(path, true, true);
  EXPECT_EQ(both.type, 2u);
  EXPECT_EQ(both.digest, common::Md5::HexOf(bytes.data(), bytes.size()));
  EXPECT_EQ(g_slots[1].calls.size(), 3u);
}

TEST_F(IdentifyFileTest, TypeOnlyDoesNotReadPastTheDecidingBlock) {
  // A sparse file of 1 TiB: reading it through would take many minutes.
  const std::string path = tree_.Write("huge.bin", "first block");
  ASSERT_EQ(truncate(path.c_str(), 1LL << 40), 0);
  g_slots[3].behaviour = Behaviour::kClaim;
  Result r = Identify(path, false, true);
  EXPECT_EQ(r.type, 3u);
  EXPECT_FALSE(r.encrypted);
  EXPECT_EQ(g_slots[3].calls.size(), 1u);
  EXPECT_EQ(g_slots[3].calls[0].fileSize, 1ULL << 40);
}

TEST_F(IdentifyFileTest, AllRejectedGoesToTheFallbackAfterHashingEverything) {
  const std::string bytes = Pattern(5000);
  const std::string path = tree_.Write("f.txt", bytes);
  Result r = Identify(path, true, true);
  EXPECT_EQ(r.type, 0x10000203u);
  EXPECT_EQ(r.digest, common::Md5::HexOf(bytes.data(), bytes.size()));
  EXPECT_EQ(g_slots[1].calls.size(), 1u);
}

TEST_F(IdentifyFileTest, KitFailureIsUnknown) {
  std::string noise;
  for (int i = 0; i < 3000; ++i) noise.push_back(static_cast<char>((i * 7919 + 13) % 251 + 3));
  Result r = Identify(tree_.Write("noise", noise), false, true);
  EXPECT_EQ(r.type, 0xFFFFFFFFu);
  EXPECT_FALSE(r.encrypted);
}

TEST_F(IdentifyFileTest, DigestMatchesMd5sumOnRealFiles) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{3} << 20}) {
    SCOPED_TRACE(size);
    const std::string path = tree_.Write("m", Pattern(size));
    const testing_support::ProgramRun md5sum = testing_support::RunProgram("/usr/bin/md5sum", {path});
    ASSERT_EQ(md5sum.exitCode, 0);
    EXPECT_EQ(Identify(path, true, false).digest, md5sum.output.substr(0, 32));
  }
}

TEST_F(IdentifyFileTest, NothingWantedDoesNotOpenTheFile) {
  Result r = Identify(tree_ / "missing", false, false);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.digest, "unchanged");
  EXPECT_EQ(r.type, 0xABCDu);
}

TEST_F(IdentifyFileTest, WhatCannotBeReadAsAFileFailsAtOnceAndLeavesResultsAlone) {
  const std::string fifo = tree_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (const std::string& path : {tree_ / "missing", tree_.path(), fifo, std::string("/dev/zero"),
                                  std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    Result r = Identify(path, true, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.digest, "unchanged");
    EXPECT_EQ(r.type, 0xABCDu);
  }
}

TEST_F(IdentifyFileTest, AReadErrorAnywhereGivesNoDigestAndNoType) {
  // 200,000 bytes come in four reads of up to 64 KiB and an empty one.
  const std::string path = tree_.Write("failing.bin", Pattern(200000));
  for (uint64_t n : {1, 3, 4}) {
    SCOPED_TRACE(n);
    Result r;
    {
      platform::ScopedFault fault(platform::FaultPoint::kRead, n, EIO);
      r = Identify(path, true, true, searcher::StandardSignatureTests());
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.digest, "unchanged");  // never the digest of part of the file
    EXPECT_EQ(r.type, 0xABCDu);
  }
}

TEST_F(IdentifyFileTest, FileThatShrinksWhileReadGetsTheDigestOfWhatWasRead) {
  // Cut to 100 bytes while the first block is examined; the reading ends
  // where the file now ends and the digest covers exactly the bytes fed.
  const std::string bytes = Pattern(1 << 20);
  const std::string path = tree_.Write("shrinking.txt", bytes);
  g_slots[1].behaviour = Behaviour::kUndecided;
  g_slots[1].onCall = [&] {
    if (g_slots[1].calls.size() == 1) {
      ASSERT_EQ(truncate(path.c_str(), 100), 0);
    }
  };
  char digest[searcher::kDigestTextBytes];
  uint32_t type = 0;
  bool encrypted = false;
  ASSERT_EQ(searcher::IdentifyFile(path, true, true, digest, &type, &encrypted, bytes.size(), slot_doubles::Table()),
            0);
  size_t fed = 0;
  for (const auto& call : g_slots[1].calls) fed += call.length;
  EXPECT_LT(fed, bytes.size());
  EXPECT_EQ(fed % 1024, 0u);
  EXPECT_EQ(g_slots[1].calls.back().length, 0u);
  EXPECT_EQ(g_slots[1].calls.back().fileSize, bytes.size());
  EXPECT_EQ(std::string(digest), common::Md5::HexOf(bytes.data(), fed));
  EXPECT_EQ(type, 0x10000203u);  // the kit names what is left
}

TEST_F(IdentifyFileTest, ExaminingAFileKeepsItsAccessTime) {
  const std::string path = tree_.Write("evidence.txt", Pattern(4000));
  // An access time well in the past: a relatime mount would update it on
  // any ordinary read.
  struct timespec times[2] = {{time(nullptr) - 3 * 86400, 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  platform::FileInfo before;
  ASSERT_TRUE(platform::GetFileInfo(path, &before).ok());

  Result r = Identify(path, true, true, searcher::StandardSignatureTests());  // engine, plug-in and kit
  ASSERT_EQ(r.status, 0);
  platform::FileInfo after;
  ASSERT_TRUE(platform::GetFileInfo(path, &after).ok());
  EXPECT_EQ(after.lastAccessTime, before.lastAccessTime);

  // Control: an ordinary read does move it here, so the check above means something.
  testing_support::ReadFile(path);
  platform::FileInfo control;
  ASSERT_TRUE(platform::GetFileInfo(path, &control).ok());
  if (control.lastAccessTime == before.lastAccessTime) {
    GTEST_SKIP() << "this file system does not update access times on read";
  }
}

}  // namespace
