// vx index stopped by the user, by a kill or by a full disk: the index then
// answers exactly as before the update or as after it, or says it is
// damaged and `vx index --rebuild` makes it whole; never a wrong answer
// with success.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "IndexObject.h"
#include "indexer.h"
#include "platform/clock.h"
#include "platform/interrupt.h"
#include "testing/files.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::RunProgram;

const std::string kVx = std::string(SUITE_BINARY_DIR) + "/bin/vx";

// Text files sharing the word "common", each with words of its own.
void WriteTree(const std::string& dir, int first, int count) {
  testing_support::MakeDirectories(dir);
  for (int f = first; f < first + count; ++f) {
    std::string text = "common file" + std::to_string(f);
    for (int w = 0; w < 400; ++w) text += " word" + std::to_string((f * 7 + w) % 911);
    testing_support::WriteFile(dir + "/doc" + std::to_string(1000 + f) + ".txt", text + "\n");
  }
}

testing_support::ProgramRun Vx(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  testing_support::RunOptions options;
  options.environment = env;
  // A search leaves its index to the exit on purpose; a sanitizer build
  // would report that as a leak in the output compared here.
  options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  return RunProgram(kVx, args, options);
}

class VxDurability : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_ = dir_ / "tree";
    index_ = dir_ / "index";
    WriteTree(tree_, 0, 30);
    ASSERT_EQ(0, Vx({"index", "--quiet", index_, tree_}).exitCode);
    old_ = Answers();
    // The update: more files, some gone.
    WriteTree(tree_, 30, 60);
    for (int f = 0; f < 30; f += 4) ::unlink((tree_ + "/doc" + std::to_string(1000 + f) + ".txt").c_str());
    Save("saved");
    ASSERT_EQ(0, Vx({"index", "--quiet", index_, tree_}).exitCode);
    new_ = Answers();
    ASSERT_NE(old_, new_);
    Bring("saved");
    ASSERT_EQ(old_, Answers());
  }
  // What searching the index shows, or the failure.
  std::string Answers(bool withStats = true) {
    auto run = Vx({"search", "--sort", "name", index_, "common | word5 | file3*"});
    std::string text = std::to_string(run.exitCode) + "\n" + run.output + run.errors;
    if (!withStats) return text;
    auto stats = Vx({"stats", index_});
    return text + stats.output + stats.errors;
  }
  void Save(const std::string& name) {
    ASSERT_EQ(0, testing_support::RunProgram("/bin/cp", {"-a", index_, dir_ / name}).exitCode);
  }
  void Bring(const std::string& name) {
    testing_support::RemoveTree(index_);
    ASSERT_EQ(0, testing_support::RunProgram("/bin/cp", {"-a", dir_ / name, index_}).exitCode);
  }

  // On tmpfs where there is one: these tests index a tree dozens of times,
  // and flushing to a disk shared with other work made them take minutes.
  // vx works the same on either.
  testing_support::TempDir dir_{"vx_durability", testing_support::MemoryRoot()};
  std::string tree_, index_, old_, new_;
};

TEST_F(VxDurability, InterruptedUpdateLeavesTheIndexAsItWas) {
  // The signal is there before the walk starts: the update stops at once.
  int pid = testing_support::StartChild([&] {
    platform::CatchInterrupts();
    std::raise(SIGINT);
    vx::IndexOptions o;
    o.index = index_;
    o.roots = {tree_};
    vx::IndexStats stats;
    std::ostringstream err;
    int code = vx::BuildIndex(o, &stats, err);
    return code == vx::kExitFailure && err.str().find("interrupted") != std::string::npos ? 0 : 1;
  });
  EXPECT_EQ(0, testing_support::WaitChild(pid));
  EXPECT_EQ(old_, Answers());
}

TEST_F(VxDurability, SignalsAndKillsAtAnyMomentLeaveTheOldOrTheNewIndex) {
  int64_t started = platform::CurrentUnixMillis();
  ASSERT_EQ(0, Vx({"index", "--quiet", index_, tree_}).exitCode);
  int64_t length = std::max<int64_t>(platform::CurrentUnixMillis() - started, 10);
  std::mt19937 random(1212);
  const int signals[] = {SIGINT, SIGTERM, SIGKILL};
  for (int trial = 0; trial < 12; ++trial) {
    Bring("saved");
    int signal = signals[trial % 3];
    int pid = testing_support::StartChild([&] {
      execl(kVx.c_str(), kVx.c_str(), "index", "--quiet", index_.c_str(), tree_.c_str(), static_cast<char*>(nullptr));
      return 127;
    });
    ASSERT_GT(pid, 0);
    platform::SleepMillis(static_cast<uint32_t>(random() % static_cast<uint64_t>(length + 5)));
    ::kill(pid, signal);
    int result = testing_support::WaitChild(pid);
    // Finished first (0), stopped cleanly (3), or ended by the signal (a
    // SIGKILL, or a signal that came before vx set up its handlers).
    EXPECT_TRUE(result == 0 || result == 3 || result == -signal) << "trial " << trial << ": " << result;
    std::string now = Answers();
    EXPECT_TRUE(now == old_ || now == new_) << "trial " << trial << " signal " << signal << "\n" << now;
    if (result == 3) {
      EXPECT_EQ(old_, now) << "an interrupted update is dropped whole";
    }
  }
  // And the next update finishes the work.
  ASSERT_EQ(0, Vx({"index", "--quiet", index_, tree_}).exitCode);
  EXPECT_EQ(new_, Answers());
}

TEST_F(VxDurability, IndexLeftHalfWrittenInPlaceIsReportedAndRebuilt) {
  // A writer in place that dies after changing files.
  int pid = testing_support::StartChild([&] {
    IndexObject* o = CreateIndexObject(index_.c_str(), 0);
    if (!o->OpenIndex(3, nullptr, nullptr, 0, 0, 0) || !o->BeginWrite()) return 1;
    o->PutRecord("/half", 5, 1, 10);
    o->PutWord("common", 6, 0, 0);
    o->RemoveRecord((tree_ + "/doc1001.txt").c_str(), static_cast<int32_t>(tree_.size() + 12));
    ::kill(::getpid(), SIGKILL);
    return 2;
  });
  EXPECT_EQ(-SIGKILL, testing_support::WaitChild(pid));
  auto search = Vx({"search", index_, "common"});
  EXPECT_EQ(3, search.exitCode);
  EXPECT_NE(std::string::npos, search.errors.find("damaged")) << search.errors;
  EXPECT_NE(std::string::npos, search.errors.find("vx index --rebuild")) << search.errors;
  auto update = Vx({"index", "--quiet", index_, tree_});
  EXPECT_EQ(3, update.exitCode);
  EXPECT_NE(std::string::npos, update.errors.find("damaged")) << update.errors;
  ASSERT_EQ(0, Vx({"index", "--quiet", "--rebuild", index_, tree_}).exitCode);
  // Built anew: the same records, without the removed ones of the old.
  EXPECT_EQ(new_.substr(0, new_.find("language:")), Answers(false));
}

TEST_F(VxDurability, FullDiskKeepsTheOldIndex) {
  // Every write from the n-th on fails with ENOSPC.
  for (int n : {1, 20, 200, 600}) {
    Bring("saved");
    auto run = Vx({"index", "--quiet", index_, tree_}, {"SUITE_FAULTS=write:" + std::to_string(n) + ":28+"});
    EXPECT_EQ(3, run.exitCode) << n << ": " << run.errors;
    EXPECT_EQ(0, run.signal) << n;
    EXPECT_EQ(old_, Answers()) << n;
  }
}

TEST_F(VxDurability, FullSmallFileSystem) {
  std::string mount = dir_ / "small";
  testing_support::MakeDirectories(mount);
  if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=3m") != 0) {
    GTEST_SKIP() << "cannot mount a 3 MiB tmpfs (" << std::strerror(errno)
                 << "); FullDiskKeepsTheOldIndex covers the same paths";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{mount};
  // More words than fit: a new index fails with a message, no SIGBUS.
  std::string big = dir_ / "big";
  WriteTree(big, 0, 400);
  auto run = Vx({"index", "--quiet", mount + "/idx", big});
  EXPECT_EQ(3, run.exitCode) << run.errors;
  EXPECT_EQ(0, run.signal);
  // What was committed (the new index, still empty) answers.
  auto search = Vx({"search", mount + "/idx", "common"});
  EXPECT_EQ(1, search.exitCode) << search.errors;
}

}  // namespace
