// Index files that are not files of the index: a FIFO or a link to a device
// in their place must neither block nor be mapped, and a link to someone
// else's file must never be written through. Every case runs in a child
// process with an alarm, so a hang fails the case instead of the test run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "index_exercise.h"
#include "testing/run_program.h"
#include "test_support.h"

namespace varnix_test {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kChildSeconds = 20;

// What a child saw, packed into its exit status.
constexpr int kOpenErrorMask = 0x0F;  // error code of the reading open
constexpr int kWriterOpened = 0x10;   // BeginWrite on a fresh object gave 1
constexpr int kRefused = 0x20;        // a reader got error 5 or 6, never an answer

int RunChild(const std::string& dir, bool safeUpdate) {
  int pid = testing_support::StartChild([&] {
    alarm(kChildSeconds);
    int seen = varnix_fuzz::ExerciseIndex(dir) & kOpenErrorMask;
    {
      ObjectPtr reader = MakeObject(dir);
      int32_t count = 0, hits = 0;
      // Refused at the open (an update in place that the hostile file
      // stopped half-way leaves the index damaged) or at the search.
      const bool opened = reader->OpenIndex(3, nullptr, nullptr, 0, 0, 0) == 1;
      const int32_t error = opened ? (reader->Search("*o*", &count, &hits) ? 0 : reader->GetError()) : reader->GetError();
      if (error == 5 || error == 6) seen |= kRefused;
    }
    ObjectPtr writer = MakeObject(dir, safeUpdate);
    if (writer->BeginWrite() == 1) {
      seen |= kWriterOpened;
      PutRecord(writer.get(), "/new/record", 5);
      for (int i = 0; i < 300; ++i) PutWord(writer.get(), "word" + std::to_string(i), i);
      writer->CloseIndex();
    }
    return seen;
  });
  return testing_support::WaitChild(pid);
}

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = varnix_fuzz::BuildSampleIndex(d_.Index());
    ASSERT_TRUE(files_.count("000.TTB") && files_.count("003.WTB") && files_.count("000.ENT"));
  }
  std::string At(const std::string& name) const { return d_.Index() + "/" + name; }
  // The sample again, with `names` replaced by what `make` puts there.
  // Writing the sample never opens a FIFO or link left by the case before.
  template <typename Make>
  void Restore(const std::vector<std::string>& names, Make make) {
    RemoveAll();
    varnix_fuzz::WriteFiles(d_.Index(), files_);
    for (const std::string& name : names) {
      std::remove(At(name).c_str());
      make(At(name));
    }
  }
  void RemoveAll() {
    for (const auto& [name, bytes] : files_) std::remove(At(name).c_str());
  }
  std::vector<std::string> PostingFiles() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files_) {
      if (name.size() == 7 && name.compare(4, 3, "ENT") == 0) names.push_back(name);
    }
    return names;
  }

  ScratchDir d_;
  varnix_fuzz::FileSet files_;
};

TEST_F(HostileFiles, FifosAndDeviceLinksAreRefusedWithoutWaiting) {
  const std::function<void(const std::string&)> kinds[] = {
      [](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0644)); },
      [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
  };
  // Files every open needs: reading and writing both fail to open.
  for (const char* name : {"000.LNG", "000.STS", "000.WHS", "000.RHS", "000.RTB", "000.TTB", "003.WTB"}) {
    for (size_t kind = 0; kind < std::size(kinds); ++kind) {
      for (bool safe : {false, true}) {
        SCOPED_TRACE(std::string(name) + (kind ? " as a link to a device" : " as a FIFO") + (safe ? ", safe" : ""));
        Restore({name}, kinds[kind]);
        int seen = RunChild(d_.Index(), safe);
        ASSERT_GE(seen, 0) << "ended by signal " << -seen;
        int openError = seen & kOpenErrorMask;
        EXPECT_TRUE(openError == 4 || openError == 6) << openError;
        EXPECT_EQ(0, seen & kWriterOpened);
      }
    }
  }
  // Posting files are mapped when a search needs them: a reader is refused
  // with error 6 at the search, or with 5 or 6 at the open when the update
  // in place before it was stopped half-way by the hostile file.
  for (size_t kind = 0; kind < std::size(kinds); ++kind) {
    SCOPED_TRACE(kind ? "posting files as links to a device" : "posting files as FIFOs");
    Restore(PostingFiles(), kinds[kind]);
    int seen = RunChild(d_.Index(), false);
    ASSERT_GE(seen, 0) << "ended by signal " << -seen;
    EXPECT_EQ(0, seen & kOpenErrorMask);
    EXPECT_NE(0, seen & kRefused);
  }
}

TEST_F(HostileFiles, LinksToOtherFilesAreNeverWrittenThrough) {
  // Each link points at a copy of the very file it replaces, so following it
  // would work: only refusing links keeps the copy as it was.
  const std::string outside = d_.path() + "/outside";
  fs::create_directory(outside);
  for (const char* name : {"000.LNG", "000.STS", "000.WHS", "000.RHS", "000.RTB", "000.TTB", "003.WTB", "000.ENT"}) {
    for (bool safe : {false, true}) {
      SCOPED_TRACE(std::string(name) + (safe ? ", safe" : ""));
      const std::string victim = outside + "/" + name;
      WriteBytes(victim, files_[name]);
      Restore({name}, [&](const std::string& path) { fs::create_symlink(victim, path); });
      int seen = RunChild(d_.Index(), safe);
      ASSERT_GE(seen, 0) << "ended by signal " << -seen;
      EXPECT_TRUE(files_[name] == ReadBytes(victim)) << "written through the link";
    }
  }
  // Creating an index over a directory of such links replaces none of them.
  RemoveAll();
  for (const auto& [name, bytes] : files_) {
    WriteBytes(outside + "/" + name, bytes);
    fs::create_symlink(outside + "/" + name, At(name));
  }
  ObjectPtr o = MakeObject(d_.Index());
  EXPECT_EQ(0, o->OpenIndex(2, "english", LatinTable(), 40, 2, 0));
  for (const auto& [name, bytes] : files_) EXPECT_TRUE(bytes == ReadBytes(outside + "/" + name)) << name;
}

}  // namespace
}  // namespace varnix_test
