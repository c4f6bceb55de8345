// An index survives what stops a writer: a failed write at any moment of a
// safe update (the disk, or a kill during the copy back of a commit), a kill
// at any moment, an update in place that never finished, and a full disk.
// After each, the index answers exactly as before the update or exactly as
// after it, or it is refused as damaged; never anything else.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <random>
#include <cstdlib>

#include "index_commit.h"
#include "index_core.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "platform/process.h"
#include "testing/run_program.h"
#include "test_support.h"

namespace varnix_test {
namespace {

using Files = std::map<std::string, std::vector<unsigned char>>;


Files Snapshot(const std::string& dir) {
  Files files;
  platform::DirectoryReader reader;
  if (!platform::DirectoryReader::Open(dir, &reader).ok()) return files;
  platform::DirectoryEntry e;
  while (reader.Next(&e).ok()) {
    if (e.kind == platform::FileKind::kRegular) files[e.name] = ReadBytes(dir + "/" + e.name);
  }
  return files;
}

void Restore(const std::string& dir, const Files& files) {
  testing_support::RemoveTree(dir);
  (void)platform::MakeDirectory(dir);
  for (const auto& [name, bytes] : files) WriteBytes(dir + "/" + name, bytes);
}

// Objects of the engine linked into this program (not of libVarnix.so,
// which has its own copy of the platform layer): the faults armed here reach
// them.
using Object = std::unique_ptr<varnix::IndexCore>;

Object Make(const std::string& dir, bool safe = false) {
  return std::make_unique<varnix::IndexCore>(dir.c_str(), safe ? 1 : 0);
}
Object Create(const std::string& dir) {
  Object o = Make(dir);
  if (!o->OpenIndex(2, "english", LatinTable(), 40, 2, 0)) o.reset();
  return o;
}
Object Open(const std::string& dir, bool safe = false) {
  Object o = Make(dir, safe);
  if (!o->OpenIndex(3, nullptr, nullptr, 0, 0, 0)) o.reset();
  return o;
}

// Everything a reader can tell about the index, as one text.
std::string Answers(const std::string& dir) {
  Object o = Make(dir);
  if (!o->OpenIndex(3, nullptr, nullptr, 0, 0, 0)) return "open error " + std::to_string(o->GetError());
  std::string text = "records " + std::to_string(o->Records()) + " removed " + std::to_string(o->Removed()) +
                     " words " + std::to_string(o->Words()) + " fields " + std::to_string(o->Fields()) + "\n";
  for (const std::string& r : AllRecords(o.get())) text += r + "\n";
  for (const char* query : {"common", "alpha*", "only*", "/subject[common]", "common & ^old*"}) {
    int32_t count = 0, hits = 0;
    if (!o->Search(query, &count, &hits)) {
      text += std::string(query) + ": error " + std::to_string(o->GetError()) + "\n";
      continue;
    }
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
      const char* name = nullptr;
      uint16_t length = 0;
      int32_t stamp = 0;
      o->GetResult(static_cast<uint32_t>(i), &name, &length, &stamp);
      const Hit* h = nullptr;
      int32_t n = 0;
      o->GetResultHits(static_cast<uint32_t>(i), &h, &n);
      names.push_back(std::string(name, length) + " " + std::to_string(n));
    }
    std::sort(names.begin(), names.end());
    text += std::string(query) + ":";
    for (const std::string& n : names) text += " " + n;
    text += "\n";
  }
  return text;
}

template <typename Engine>
void PutDocument(Engine* o, const std::string& name, int32_t stamp, const std::string& prefix, int words) {
  PutRecord(o, name, stamp);
  PutWord(o, "common", 0);
  for (int i = 1; i < words; ++i) PutWord(o, prefix + std::to_string(i % 37), i);
}

// An index of 30 records in two passes, with a field.
void BuildBase(const std::string& dir) {
  Object o = Create(dir);
  PutWord(o.get(), "the", 0);  // a stop word
  for (int r = 0; r < 20; ++r) PutDocument(o.get(), "/base/" + std::to_string(r), 1, "old", 60);
  int32_t zone = PutField(o.get(), "/subject");
  PutWord(o.get(), "common", 70, zone);
  ASSERT_EQ(1, o->CloseIndex());
  o = Open(dir);
  ASSERT_EQ(1, o->BeginWrite());
  for (int r = 20; r < 30; ++r) PutDocument(o.get(), "/base/" + std::to_string(r), 1, "alpha", 40);
  ASSERT_EQ(1, o->CloseIndex());
}

// New records, changed ones (the old entry removed), removed ones, a field
// and words in every bucket of the new pass. Returns CloseIndex's result.
int32_t Update(const std::string& dir, bool safe, uint64_t* writesBeforeClose = nullptr) {
  Object o = Open(dir, safe);
  if (!o || !o->BeginWrite()) return 0;
  for (int r = 0; r < 15; ++r) PutDocument(o.get(), "/new/" + std::to_string(r), 2, "only", 80);
  for (int r = 0; r < 30; r += 7) PutDocument(o.get(), "/base/" + std::to_string(r), 3, "alphanew", 30);
  o->RemoveRecord("/base/3", 7);
  o->RemoveRecord("/base/25", 8);
  PutRecord(o.get(), "/new/fielded", 2);
  int32_t zone = PutField(o.get(), "/subject/more");
  PutWord(o.get(), "common", 0, zone);
  if (writesBeforeClose) *writesBeforeClose = platform::FaultCalls(platform::FaultPoint::kWrite);
  return o->CloseIndex();
}

class Durability : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildBase(d_.Index());
    base_ = Snapshot(d_.Index());
    old_ = Answers(d_.Index());
    ASSERT_EQ(1, Update(d_.Index(), true));
    new_ = Answers(d_.Index());
    ASSERT_NE(old_, new_);
    Restore(d_.Index(), base_);
    ASSERT_EQ(old_, Answers(d_.Index()));
  }
  // The index answers as before or as after the update, and takes the next
  // update.
  void ExpectOldOrNew(const std::string& context) {
    std::string now = Answers(d_.Index());
    EXPECT_TRUE(now == old_ || now == new_) << context << "\n" << now;
  }
  ScratchDir d_;
  Files base_;
  std::string old_, new_;
};

TEST_F(Durability, SafeUpdateFailingAtAnyWriteLeavesTheOldOrTheNewIndex) {
  // Count the writes of a whole update: those of the close (merge, commit,
  // copy back) are all tried, those before it at a stride.
  uint64_t beforeClose = 0, total = 0;
  {
    platform::ScopedFault counting(platform::FaultPoint::kWrite, UINT64_MAX, EIO);
    ASSERT_EQ(1, Update(d_.Index(), true, &beforeClose));
    total = platform::FaultCalls(platform::FaultPoint::kWrite);
  }
  ASSERT_GT(total, beforeClose + 20);
  int sawOld = 0, sawNew = 0, sawCompleted = 0;
  for (uint64_t n = 1; n <= total; n += n < beforeClose ? 13 : 2) {
    Restore(d_.Index(), base_);
    int32_t closed;
    {
      platform::ScopedFault fault(platform::FaultPoint::kWrite, n, EIO);
      closed = Update(d_.Index(), true);
    }
    // A commit stopped during its copy back leaves its marker; the next
    // open completes it.
    bool marker = Exists(d_.Index() + "/" + varnix::kCommitMarkerName);
    std::string now = Answers(d_.Index());
    ASSERT_TRUE(now == old_ || now == new_) << "write " << n << " of " << total << "\n" << now;
    sawOld += now == old_;
    sawNew += now == new_;
    sawCompleted += marker;
    if (marker || closed == 1) {
      EXPECT_EQ(new_, now) << "write " << n;
    }
    EXPECT_FALSE(Exists(d_.Index() + "/" + varnix::kCommitMarkerName));
  }
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
  EXPECT_GT(sawCompleted, 3);
  // The index takes updates again.
  Restore(d_.Index(), base_);
  ASSERT_EQ(1, Update(d_.Index(), true));
  EXPECT_EQ(new_, Answers(d_.Index()));
}

TEST_F(Durability, SafeUpdateKilledAtAnyMomentLeavesTheOldOrTheNewIndex) {
  // The kill comes at a moment spread over the update's length; the answer
  // must be right whichever moment it hits.
  int64_t started = platform::CurrentUnixMillis();
  ASSERT_EQ(1, Update(d_.Index(), true));
  int64_t length = std::max<int64_t>(platform::CurrentUnixMillis() - started, 5);
  std::mt19937 random(20261212);
  for (int trial = 0; trial < 12; ++trial) {
    Restore(d_.Index(), base_);
    int pid = testing_support::StartChild([&] { return Update(d_.Index(), true) == 1 ? 0 : 1; });
    ASSERT_GT(pid, 0);
    platform::SleepMillis(static_cast<uint32_t>(random() % static_cast<uint64_t>(length + 2)));
    kill(pid, SIGKILL);
    testing_support::WaitChild(pid);
    ExpectOldOrNew("trial " + std::to_string(trial));
  }
  Restore(d_.Index(), base_);
  ASSERT_EQ(1, Update(d_.Index(), true));
  EXPECT_EQ(new_, Answers(d_.Index()));
}

TEST_F(Durability, DiscardedSafeUpdateLeavesTheOldIndex) {
  Object o = Open(d_.Index(), true);
  ASSERT_EQ(1, o->BeginWrite());
  PutDocument(o.get(), "/dropped", 5, "only", 20);
  o->RemoveRecord("/base/1", 7);
  ASSERT_EQ(1, o->DiscardChanges());
  ASSERT_EQ(1, o->CloseIndex());
  o.reset();
  EXPECT_EQ(old_, Answers(d_.Index()));
  // In place there is nothing to go back to.
  o = Open(d_.Index(), false);
  ASSERT_EQ(1, o->BeginWrite());
  EXPECT_EQ(0, o->DiscardChanges());
  EXPECT_EQ(2, o->GetError());
}

TEST_F(Durability, DiscardFromTheProgressCallbackStopsTheMerge) {
  Object o = Open(d_.Index(), true);
  ASSERT_EQ(1, o->BeginWrite());
  PutDocument(o.get(), "/dropped", 5, "only", 200);
  o->SetProgress([](void* user, int32_t, int32_t) { static_cast<varnix::IndexCore*>(user)->DiscardChanges(); },
                 o.get());
  ASSERT_EQ(1, o->CloseIndex());
  o.reset();
  EXPECT_EQ(old_, Answers(d_.Index()));
}

TEST_F(Durability, CommitMarkerWithACopyMissingIsDamaged) {
  // A marker is written only when every copy is complete; one that lists a
  // copy that is not there cannot be completed.
  WriteBytes(d_.Index() + "/" + varnix::kCommitMarkerName,
           std::vector<unsigned char>(
               [] {
                 std::string t = varnix::EncodeCommitMarker({{"000_WHS", 262144}});
                 return std::vector<unsigned char>(t.begin(), t.end());
               }()));
  EXPECT_EQ("open error 5", Answers(d_.Index()));
}

TEST(CommitMarker, ListsCopiesOfTheEnginesFilesOnly) {
  std::vector<varnix::CommitEntry> entries = {{"000_STS", 1616}, {"127_WTB", 1}, {"042_ENT", 123456789}};
  std::vector<varnix::CommitEntry> back;
  std::string text = varnix::EncodeCommitMarker(entries);
  ASSERT_TRUE(varnix::DecodeCommitMarker(text, &back));
  ASSERT_EQ(3u, back.size());
  EXPECT_EQ("042_ENT", back[2].copyName);
  EXPECT_EQ(123456789u, back[2].size);
  EXPECT_EQ("127.WTB", varnix::OriginalOfCopy("127_WTB"));
  for (const char* bad : {"../_WTB", "000_XYZ", "000.WTB", "0a0_WTB", "000_WTB2", "varnix-commit"}) {
    EXPECT_EQ("", varnix::OriginalOfCopy(bad)) << bad;
  }
  const std::string head = text.substr(0, text.find('\n') + 1);
  for (const std::string& damaged : {text.substr(0, text.size() - 1), text.substr(0, text.size() / 2),
                                     head + "../x 12\nend\n", head + "000_WTB 12x\nend\n",
                                     head + "000_WTB\nend\n", std::string("varnix commit 2\nend\n")}) {
    EXPECT_FALSE(varnix::DecodeCommitMarker(damaged, &back)) << damaged;
  }
}

TEST_F(Durability, UpdateInPlaceThatNeverFinishedIsReportedDamaged) {
  std::string marker = d_.Index() + "/" + varnix::kDirtyMarkerName;
  int pid = testing_support::StartChild([&] {
    auto* o = new varnix::IndexCore(d_.Index().c_str(), 0);  // never closed: killed
    if (!o->OpenIndex(3, nullptr, nullptr, 0, 0, 0) || !o->BeginWrite()) return 1;
    PutDocument(o, "/half", 9, "alpha", 30);
    o->RemoveRecord("/base/2", 7);
    WriteBytes(d_.path() + "/ready", {1});
    for (;;) platform::SleepMillis(1000);
  });
  for (int waited = 0; waited < 5000 && !Exists(d_.path() + "/ready"); waited += 10) platform::SleepMillis(10);
  ASSERT_TRUE(Exists(d_.path() + "/ready"));
  // While the writer changes the files, readers are told to come back.
  EXPECT_TRUE(Exists(marker));
  EXPECT_EQ("open error 8", Answers(d_.Index()));
  kill(pid, SIGKILL);
  testing_support::WaitChild(pid);
  // Left half-written: damaged for readers and writers alike.
  EXPECT_EQ("open error 5", Answers(d_.Index()));
  Object o = Make(d_.Index());
  EXPECT_EQ(0, o->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
  EXPECT_EQ(5, o->GetError());
  o.reset();
  // Building it again over the damaged one gives a sound index.
  BuildBase(d_.Index());
  EXPECT_FALSE(Exists(marker));
  EXPECT_EQ(old_, Answers(d_.Index()));
}

TEST_F(Durability, UpdateInPlaceMarksTheIndexOnlyWhileItChangesIt) {
  std::string marker = d_.Index() + "/" + varnix::kDirtyMarkerName;
  Object reader = Open(d_.Index());
  int32_t count = 0, hits = 0;
  ASSERT_EQ(1, reader->Search("common", &count, &hits));
  Object o = Open(d_.Index(), false);
  ASSERT_EQ(1, o->BeginWrite());
  EXPECT_FALSE(Exists(marker));  // opened, nothing changed yet
  int32_t stamp = 0;
  EXPECT_EQ(1, o->GetRecordStamp("/base/1", 7, &stamp));
  EXPECT_FALSE(Exists(marker));
  PutDocument(o.get(), "/in-place", 4, "only", 10);
  EXPECT_TRUE(Exists(marker));
  // A reader that opened before sees the files change under it: refused.
  EXPECT_EQ(0, reader->Search("common", &count, &hits));
  EXPECT_EQ(8, reader->GetError());
  ASSERT_EQ(1, o->CloseIndex());
  EXPECT_FALSE(Exists(marker));
  o.reset();
  EXPECT_NE(std::string::npos, Answers(d_.Index()).find("/in-place\n"));
}

TEST_F(Durability, FullDiskDuringASafeUpdateKeepsTheOldIndex) {
  // Every write from the n-th on fails with ENOSPC: the update is refused
  // and the index stays as it was. (The same on a real small file system
  // below.)
  for (uint64_t n : {1, 5, 40, 150, 300}) {
    Restore(d_.Index(), base_);
    int32_t closed;
    {
      platform::ScopedFault full(platform::FaultPoint::kWrite, n, ENOSPC, true);
      closed = Update(d_.Index(), true);
    }
    EXPECT_EQ(0, closed) << n;
    EXPECT_EQ(old_, Answers(d_.Index())) << n;
  }
}

// A new index on a full disk: reported as an error, never a crash. Runs in
// a child so that a SIGBUS shows as a failure of this test only.
int CreateOnFullDisk(const std::string& dir) {
  Object o = Create(dir);
  if (!o) return 10;
  // A careful caller: it stops at the first failure to write.
  for (int r = 0; r < 400; ++r) {
    if (!PutRecord(o.get(), "/full/" + std::to_string(r) + std::string(200, 'x'))) break;
    int i = 0;
    while (i < 300 && PutWord(o.get(), "w" + std::to_string(r * 300 + i), i)) ++i;
    if (i < 300) break;
  }
  return o->CloseIndex() == 1 ? 0 : o->GetError() == 1 ? 1 : 11;
}

TEST(FullDisk, NewIndexFailsWithAnErrorWhenSpaceRunsOut) {
  ScratchDir d;
  for (uint64_t n : {1, 3, 50, 200}) {
    testing_support::RemoveTree(d.Index());
    int pid = testing_support::StartChild([&] {
      platform::InjectFault(platform::FaultPoint::kWrite, n, ENOSPC, true);
      return CreateOnFullDisk(d.Index());
    });
    const int result = testing_support::WaitChild(pid);
    EXPECT_TRUE(result == 1 || result == 10) << "write " << n << ": " << result;
    // Never committed: refused, not answered from.
    Object o = Make(d.Index());
    EXPECT_EQ(0, o->OpenIndex(3, nullptr, nullptr, 0, 0, 0)) << n;
  }
}

TEST(FullDisk, SmallFileSystem) {
  ScratchDir d;
  std::string mount = d.path() + "/small";
  (void)platform::MakeDirectory(mount);
  if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=3m") != 0) {
    GTEST_SKIP() << "cannot mount a 3 MiB tmpfs (" << std::strerror(errno)
                 << "); the fault-injected cases cover the same paths";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{mount};
  std::string dir = mount + "/idx";
  // Files grown and then written through their mappings: once the pages of
  // the tmpfs run out, a store would be a SIGBUS.
  int pid = testing_support::StartChild([&] { return CreateOnFullDisk(dir); });
  int result = -999;
  result = testing_support::WaitChild(pid);
  EXPECT_TRUE(result == 1 || result == 10) << result;

  // A small index that fits, then an update that does not: the index keeps
  // its last committed state.
  testing_support::RemoveTree(dir);
  ASSERT_EQ(1, [&] {
    Object o = Create(dir);
    PutDocument(o.get(), "/small/1", 1, "alpha", 50);
    return o->CloseIndex();
  }());
  const std::string before = Answers(dir);
  pid = testing_support::StartChild([&] {
    Object o = Open(dir, true);
    for (int r = 0; r < 400; ++r) {
      if (!PutRecord(o.get(), "/more/" + std::to_string(r) + std::string(200, 'y'))) break;
      int i = 0;
      while (i < 300 && PutWord(o.get(), "v" + std::to_string(r * 300 + i), i)) ++i;
      if (i < 300) break;
    }
    return o->CloseIndex() == 1 ? 0 : o->GetError() == 1 ? 1 : 11;
  });
  result = testing_support::WaitChild(pid);
  EXPECT_EQ(1, result);
  EXPECT_EQ(before, Answers(dir));
}

}  // namespace
}  // namespace varnix_test
