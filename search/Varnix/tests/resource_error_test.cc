// Resource failures met by the engine: opens, maps, writes, reads and
// allocations that the system refuses, made to happen through the platform's
// fault points. Each sweep fails the 1st, 2nd, ... call at one point on a
// fresh index and checks the error code the slot interface reports.
//
// The engine is built into this program (not the shared library, whose own
// copy of the platform layer the fault points here cannot reach).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "index_core.h"
#include "platform/fault_injection.h"
#include "test_support.h"

namespace varnix_test {
namespace {

using platform::FaultPoint;
using Engine = std::unique_ptr<varnix::IndexCore>;
using Prepare = std::function<Engine(const ScratchDir&)>;
using Action = std::function<int32_t(varnix::IndexCore*)>;

constexpr int kNoErrorSeen = -1;

// One stretch of equal outcomes: the slot's error code after a failed call, or
// kNoErrorSeen when the call succeeded regardless.
struct Stretch {
  int code;
  size_t length;
  bool operator==(const Stretch&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Stretch& run) {
  return out << (run.code == kNoErrorSeen ? std::string("ok") : "error " + std::to_string(run.code)) << " x"
             << run.length;
}

Engine NewEngine(const ScratchDir& d) { return std::make_unique<varnix::IndexCore>(d.Index().c_str(), 0); }

// Fails, in turn, each call `action` makes at `point` (or, with `most`, at
// most that many calls spread over all of them), each time on an object
// `setup` made afresh. Returns the outcomes as stretches of equal ones.
std::vector<Stretch> Sweep(FaultPoint point, int error, const Prepare& setup, const Action& action, size_t most = 0) {
  uint64_t total = 0;
  {
    ScratchDir d(MemoryRoot());
    Engine o = setup(d);
    if (!o) {
      ADD_FAILURE() << "the index could not be prepared";
      return {};
    }
    platform::InjectFault(point, UINT64_MAX, error);  // armed only to count
    const int32_t result = action(o.get());
    total = platform::FaultCalls(point);
    platform::ClearFaults();
    EXPECT_EQ(1, result) << "without a failure, error " << o->GetError();
  }
  std::vector<uint64_t> calls;
  for (uint64_t n = 1; n <= total; ++n) {
    if (most == 0 || total <= most || n == total || (n - 1) % (total / most + 1) == 0) calls.push_back(n);
  }
  std::vector<Stretch> runs;
  for (uint64_t n : calls) {
    ScratchDir d(MemoryRoot());
    Engine o = setup(d);
    if (!o) {
      ADD_FAILURE() << "the index could not be prepared";
      break;
    }
    platform::InjectFault(point, n, error);
    const int32_t result = action(o.get());
    platform::ClearFaults();
    const int code = result == 1 ? kNoErrorSeen : o->GetError();
    EXPECT_TRUE(result == 1 || (result == 0 && code != 0)) << "call " << n << ": result " << result;
    if (!runs.empty() && runs.back().code == code) {
      ++runs.back().length;
    } else {
      runs.push_back({code, 1});
    }
  }
  return runs;
}

std::vector<int> Codes(const std::vector<Stretch>& runs) {
  std::vector<int> codes;
  for (const Stretch& r : runs) codes.push_back(r.code);
  return codes;
}

int32_t Create(varnix::IndexCore* o) { return o->OpenIndex(2, "english", LatinTable(), 40, 2, 7); }
int32_t OpenExisting(varnix::IndexCore* o) { return o->OpenIndex(3, nullptr, nullptr, 0, 0, 0); }
int32_t Close(varnix::IndexCore* o) { return o->CloseIndex(); }

// A writer holding postings of one word length: enough that a spill file
// was written before the close merges them.
Engine Writer(const ScratchDir& d) {
  Engine o = NewEngine(d);
  if (Create(o.get()) != 1) return nullptr;
  char text[16];
  for (int r = 0; r < 200; ++r) {
    std::snprintf(text, sizeof text, "/r/%d", r);
    if (o->PutRecord(text, static_cast<uint16_t>(std::strlen(text)), 1, 10) != 1) return nullptr;
    for (int w = 0; w < 50; ++w) {
      std::snprintf(text, sizeof text, "w%03d", (r * 7 + w) % 1000);
      if (o->PutWord(text, 4, w, 0) != 1) return nullptr;
    }
  }
  return o;
}

// A small closed index, and an object to open it with.
Engine Closed(const ScratchDir& d) {
  Engine o = NewEngine(d);
  if (Create(o.get()) != 1 || o->PutRecord("/a/one", 6, 1, 10) != 1 || o->PutWord("alpha", 5, 0, 0) != 1 ||
      o->PutField("/f", 2) != 1 || o->CloseIndex() != 1) {
    return nullptr;
  }
  return NewEngine(d);
}

// The sweeps make a few hundred small indexes. Where memory-backed storage
// is at hand they go there (MemoryRoot): on a disk shared with busy
// neighbours their writeback alone can take minutes.
class ResourceErrors : public ::testing::Test {
 protected:
  void TearDown() override { platform::ClearFaults(); }
};

// Creating an index, each refused open or map gives the code of the file it
// was for: 6 for the language file, 4 for the header and its lock, 6 for the
// directory listing that settles what a dead writer left, 4 for the marker
// that says the new index is not complete yet and for the header's mapping,
// 1 for each of the 128 word tables (they are grown as words arrive), 6 for
// the hashes, the record chunk and the field table.
TEST_F(ResourceErrors, CreatingGivesTheCodeOfTheRefusedFile) {
  const std::vector<Stretch> open = Sweep(FaultPoint::kOpen, EMFILE, NewEngine, Create);
  EXPECT_EQ((std::vector<int>{6, 4, 6, 4, 1, 6}), Codes(open)) << testing::PrintToString(open);
  if (open.size() == 6) {
    EXPECT_EQ(128u, open[4].length);
  }

  const std::vector<Stretch> map = Sweep(FaultPoint::kMap, ENOMEM, NewEngine, Create);
  EXPECT_EQ((std::vector<int>{6, 4, 1, 6}), Codes(map)) << testing::PrintToString(map);
  if (map.size() == 4) {
    EXPECT_EQ(128u, map[2].length);
  }

  // Writes: the directory and the language file, the header, the tables.
  const std::vector<Stretch> write = Sweep(FaultPoint::kWrite, ENOSPC, NewEngine, Create);
  EXPECT_EQ((std::vector<int>{6, 4, 1, 6}), Codes(write)) << testing::PrintToString(write);
}

TEST_F(ResourceErrors, OpeningForReadingGivesTheCodeOfTheRefusedFile) {
  // The writer-lock probe (its open and its lock) may fail unnoticed: a
  // reader that cannot take the lock leaves the directory as it is. One that
  // took it and cannot list the directory gives 6. The word tables are
  // mapped only when first searched.
  const std::vector<Stretch> open = Sweep(FaultPoint::kOpen, EACCES, Closed, OpenExisting);
  EXPECT_EQ((std::vector<int>{6, kNoErrorSeen, 6, 4, 6}), Codes(open)) << testing::PrintToString(open);
  const std::vector<Stretch> map = Sweep(FaultPoint::kMap, ENOMEM, Closed, OpenExisting);
  EXPECT_EQ((std::vector<int>{6, 4, 6}), Codes(map)) << testing::PrintToString(map);
}

// The close merges the postings into their files; any refused open, read,
// map or write on the way is a failed close with error 1, never a success.
TEST_F(ResourceErrors, AFailedMergeFailsTheClose) {
  for (FaultPoint point : {FaultPoint::kOpen, FaultPoint::kRead, FaultPoint::kMap, FaultPoint::kWrite}) {
    SCOPED_TRACE(static_cast<int>(point));
    const std::vector<Stretch> runs = Sweep(point, EIO, Writer, Close, 5);
    EXPECT_EQ((std::vector<int>{1}), Codes(runs)) << testing::PrintToString(runs);
  }
}

// An allocation that fails anywhere in creating or opening an index gives
// error 1 (or goes unnoticed where the engine can do without), never a crash.
TEST_F(ResourceErrors, AFailedAllocationGivesError1) {
  struct Case {
    const char* name;
    Prepare prepare;
    Action action;
    size_t most;  // the close is slow: fewer of its allocations
  } cases[] = {{"create", NewEngine, Create, 40}, {"open", Closed, OpenExisting, 40}, {"close", Writer, Close, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Stretch> runs = Sweep(FaultPoint::kAllocate, ENOMEM, c.prepare, c.action, c.most);
    EXPECT_FALSE(runs.empty());
    for (const Stretch& r : runs) EXPECT_TRUE(r.code == 1 || r.code == kNoErrorSeen) << testing::PrintToString(runs);
  }
}

}  // namespace
}  // namespace varnix_test
