// Several processes on one index directory: one writer, readers that stay,
// the shared state block, and a writer killed before its close.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <map>

#include "index_reader.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "shared_state.h"
#include "test_support.h"
#include "testing/run_program.h"

namespace varnix_test {
namespace {

using varnix::SharedField;

bool WaitFor(const std::function<bool()>& condition, int millis = 5000) {
  for (int waited = 0; waited < millis; waited += 10) {
    if (condition()) return true;
    platform::SleepMillis(10);
  }
  return condition();
}

int ChildResult(int pid) { return testing_support::WaitChild(pid); }

class Processes : public ::testing::Test {
 protected:
  void SetUp() override {
    ObjectPtr o = CreateIndex(d_.Index());
    ASSERT_TRUE(o);
    ASSERT_EQ(1, PutRecord(o.get(), "/base/one"));
    ASSERT_EQ(1, PutWord(o.get(), "original", 0));
    ASSERT_EQ(1, PutField(o.get(), "/f"));
    ASSERT_EQ(1, o->CloseIndex());
    ASSERT_EQ(0, shared_.Open(d_.Index()));
  }
  std::string dir() const { return d_.Index() + "/"; }
  std::string Signal(const char* name) const { return d_.path() + "/" + name; }
  ScratchDir d_;
  varnix::SharedState shared_;
};

TEST_F(Processes, SecondWriterFallsBackToReading) {
  ObjectPtr writer = OpenIndex(d_.Index());
  ASSERT_EQ(1, writer->BeginWrite());
  int pid = testing_support::StartChild([&] {
    ObjectPtr o = OpenIndex(d_.Index());
    if (!o) return 1;
    if (o->BeginWrite() != 0 || o->GetError() != 6) return 2;
    if (o->IsReadOnly() != 1 || o->Records() != 1) return 3;
    if (PutRecord(o.get(), "/other") != 0) return 4;
    return 0;
  });
  EXPECT_EQ(0, ChildResult(pid));
  // The same holds for a second object inside this process.
  ObjectPtr second = OpenIndex(d_.Index());
  EXPECT_EQ(0, second->BeginWrite());
  EXPECT_EQ(1, second->IsReadOnly());
  EXPECT_EQ(1, second->Records());
  // Once the writer has closed, writing is possible again.
  ASSERT_EQ(1, writer->CloseIndex());
  EXPECT_EQ(1, second->BeginWrite());
}

TEST_F(Processes, ReadersStayWhileAWriterWorks) {
  ObjectPtr reader = OpenIndex(d_.Index());
  ASSERT_TRUE(reader);
  int32_t count = 0, hits = 0;
  int pid = testing_support::StartChild([&] {
    ObjectPtr o = OpenIndex(d_.Index());
    if (!o || o->BeginWrite() != 1) return 1;
    for (int i = 0; i < 50; ++i) {
      if (PutRecord(o.get(), "/child/" + std::to_string(i)) != 1) return 2;
      if (PutWord(o.get(), "childword", 0) != 1) return 3;
    }
    return o->CloseIndex() == 1 ? 0 : 4;
  });
  EXPECT_EQ(0, ChildResult(pid));
  // The reader still reads its own view; searches see the change.
  EXPECT_EQ(std::vector<std::string>{"/base/one"}, AllRecords(reader.get()));
  EXPECT_EQ(0, reader->Search("original", &count, &hits));
  EXPECT_EQ(8, reader->GetError());
  ASSERT_EQ(1, reader->CloseIndex());
  ASSERT_EQ(1, reader->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
  EXPECT_EQ(51, reader->Records());
  EXPECT_EQ(51, shared_.Get(SharedField::kRecords));
}

TEST_F(Processes, WriterCloseWaitsForRunningSearchesThenPublishes) {
  ObjectPtr reader = OpenIndex(d_.Index());
  ASSERT_TRUE(reader);
  // A search running in this process, as the search side counts itself.
  shared_.Set(SharedField::kSearches, 1);
  int pid = testing_support::StartChild([&] {
    ObjectPtr o = OpenIndex(d_.Index());
    if (!o || o->BeginWrite() != 1) return 1;
    if (PutRecord(o.get(), "/new") != 1 || o->RemoveRecord("/base/one", 9) != 1) return 2;
    return o->CloseIndex() == 1 ? 0 : 3;
  });
  ASSERT_TRUE(WaitFor([&] { return shared_.Get(SharedField::kClosing) == 1; }));
  // The writer waits; meanwhile searches are refused.
  platform::SleepMillis(300);
  EXPECT_EQ(1, shared_.Get(SharedField::kClosing));
  int32_t count, hits;
  EXPECT_EQ(0, reader->Search("original", &count, &hits));
  EXPECT_EQ(8, reader->GetError());
  shared_.Set(SharedField::kSearches, 0);
  EXPECT_EQ(0, ChildResult(pid));
  EXPECT_EQ(0, shared_.Get(SharedField::kClosing));
  EXPECT_EQ(2, shared_.Get(SharedField::kRecords));
  EXPECT_EQ(1, shared_.Get(SharedField::kRemoved));
}

TEST_F(Processes, OpenWaitsWhileAWriterCloses) {
  shared_.Set(SharedField::kClosing, 1);
  // A closing writer holds the writer lock until its close is over.
  int pid = testing_support::StartChild([&] {
    platform::File header;
    if (!platform::File::OpenForUpdate(dir() + "000.STS", &header).ok() || !platform::TryLockExclusive(header).ok())
      return 2;
    WriteBytes(Signal("locked"), {1});
    platform::SleepMillis(400);
    varnix::SharedState s;
    if (s.Open(d_.Index())) return 1;
    s.Set(SharedField::kClosing, 0);
    return 0;
  });
  ASSERT_TRUE(WaitFor([&] { return Exists(Signal("locked")); }));
  int64_t started = platform::CurrentUnixMillis();
  ObjectPtr o = OpenIndex(d_.Index());
  EXPECT_TRUE(o);
  EXPECT_GE(platform::CurrentUnixMillis() - started, 300);
  EXPECT_EQ(0, ChildResult(pid));
  // Searches refuse while a writer closes.
  shared_.Set(SharedField::kClosing, 1);
  int32_t count, hits;
  EXPECT_EQ(0, o->Search("original", &count, &hits));
  EXPECT_EQ(8, o->GetError());
  shared_.Set(SharedField::kClosing, 0);
}

TEST_F(Processes, ClosingMarkOfAWriterThatDiedIsCleared) {
  // Left by a writer killed in its close while other users keep the block.
  shared_.Set(SharedField::kClosing, 1);
  int64_t started = platform::CurrentUnixMillis();
  ObjectPtr o = OpenIndex(d_.Index());
  ASSERT_TRUE(o);
  EXPECT_LT(platform::CurrentUnixMillis() - started, 5000);
  EXPECT_EQ(0, shared_.Get(SharedField::kClosing));
  EXPECT_EQ(1, o->Records());
}

TEST_F(Processes, SharedBlockStartsAfreshWhenNobodyUsesIt) {
  shared_.Set(SharedField::kClosing, 1);
  shared_.Set(SharedField::kSearches, 3);
  shared_.Close();
  // Two spellings of one directory share one block.
  varnix::SharedState again;
  ASSERT_EQ(0, again.Open(d_.path() + "/./idx//"));
  EXPECT_EQ(0, again.Get(SharedField::kClosing));
  EXPECT_EQ(0, again.Get(SharedField::kSearches));
  again.Set(SharedField::kSearches, 2);
  varnix::SharedState other;
  ASSERT_EQ(0, other.Open(d_.path() + "/idx"));
  EXPECT_EQ(2, other.Get(SharedField::kSearches));
  EXPECT_EQ(again.Name(), other.Name());
}

TEST_F(Processes, KilledSafeWriterLeavesCopiedFilesUnchanged) {
  const char* copied[] = {"000.WHS", "000.RHS", "000.RTB", "000.TTB", "000.WTB", "001.WTB", "064.WTB"};
  std::map<std::string, std::vector<unsigned char>> before;
  for (const char* f : copied) before[f] = ReadBytes(dir() + f);
  const auto headerBefore = ReadBytes(dir() + "000.STS");
  int pid = testing_support::StartChild([&] {
    ObjectPtr o = OpenIndex(d_.Index(), true);
    if (!o || o->BeginWrite() != 1) return 1;
    for (int i = 0; i < 200; ++i) {
      PutRecord(o.get(), "/killed/" + std::to_string(i));
      PutWord(o.get(), "lost" + std::to_string(i), 0);
      PutWord(o.get(), "original", 1);
      PutField(o.get(), "/g" + std::to_string(i));
    }
    o->RemoveRecord("/base/one", 9);
    WriteBytes(Signal("ready"), {1});
    for (;;) platform::SleepMillis(1000);
  });
  ASSERT_TRUE(WaitFor([&] { return Exists(Signal("ready")); }));
  // Killed but not reaped here, so that the signal that ended it is checked.
  ASSERT_EQ(0, kill(pid, SIGKILL));
  EXPECT_EQ(-9, ChildResult(pid));
  for (const char* f : copied) EXPECT_EQ(before[f], ReadBytes(dir() + f)) << f;
  EXPECT_EQ(headerBefore, ReadBytes(dir() + "000.STS"));

  ObjectPtr o = OpenIndex(d_.Index(), true);
  ASSERT_TRUE(o);
  EXPECT_EQ(1, o->Records());
  EXPECT_EQ(0, o->Removed());
  EXPECT_EQ(std::vector<std::string>{"/base/one"}, AllRecords(o.get()));
  EXPECT_EQ(std::vector<std::string>{"original"}, AllWords(o.get(), "orig*"));
  EXPECT_FALSE(Exists(dir() + "000_WHS"));  // leftovers of the dead writer are gone
  // The dead writer's lock went with it.
  ASSERT_EQ(1, o->BeginWrite());
  ASSERT_EQ(1, PutRecord(o.get(), "/after"));
  ASSERT_EQ(1, PutWord(o.get(), "original", 0));
  ASSERT_EQ(1, o->CloseIndex());
  IndexDump dump = ReadIndex(dir());
  EXPECT_EQ(2u, dump.words["original"].postings.size());
  EXPECT_EQ(2u, dump.records.size());
}

}  // namespace
}  // namespace varnix_test

namespace varnix_test {
namespace {

TEST_F(Processes, ReaderSearchesUntilTheWriterPublishes) {
  // A safe writer leaves the files readers use alone until its commit (one
  // in place has readers refused from its first change: durability_test).
  ObjectPtr reader = OpenIndex(d_.Index());
  ObjectPtr writer = OpenIndex(d_.Index(), true);
  ASSERT_TRUE(reader && writer);
  ASSERT_EQ(1, writer->BeginWrite());
  ASSERT_EQ(1, PutRecord(writer.get(), "/base/two"));
  ASSERT_EQ(1, PutWord(writer.get(), "original", 0));
  int32_t count = 0, hits = 0;
  ASSERT_EQ(1, reader->Search("original", &count, &hits));
  EXPECT_EQ(1, count);
  ASSERT_EQ(1, writer->Search("original", &count, &hits));  // the writer sees its own record
  EXPECT_EQ(2, count);
  ASSERT_EQ(1, reader->Search("original", &count, &hits));  // its merge went to working copies
  EXPECT_EQ(1, count);
  ASSERT_EQ(1, writer->CloseIndex());
  EXPECT_EQ(0, reader->Search("original", &count, &hits));
  EXPECT_EQ(8, reader->GetError());
}

}  // namespace
}  // namespace varnix_test
