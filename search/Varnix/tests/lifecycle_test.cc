// Create, open, switch to writing, close and delete; the error codes of the
// life cycle; working copies; leftover spill files; the log file.
#include <gtest/gtest.h>

#include <cstring>

#include "index_reader.h"
#include <functional>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/shared_memory.h"
#include "shared_state.h"
#include "test_support.h"

namespace varnix_test {
namespace {

TEST(CreateIndexObject, PathErrorsAndNormalisation) {
  // An object opens the shared state block its path names: paths below a
  // scratch directory keep copies of this test running at once apart, and
  // each block is removed once its object is gone.
  ScratchDir d;
  const std::string base = d.path() + "/";
  ASSERT_LT(base.size(), 251u);
  auto removeSharedState = [](const std::string& path) {
    (void)platform::SharedMemoryBlock::RemoveIfUnused(varnix::SharedStateName(varnix::NormaliseDirectory(path)));
  };
  struct Case {
    const char* name;
    std::string path;
    int32_t error;
  };
  const Case cases[] = {
      {"empty", "", 2},
      {"251 characters", base + std::string(251 - base.size(), 'p'), 0},
      {"252 characters", base + std::string(252 - base.size(), 'p'), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      ObjectPtr o = MakeObject(c.path);
      ASSERT_TRUE(o);
      EXPECT_EQ(c.error, o->GetError());
      EXPECT_EQ(1, o->IsReadOnly());
    }
    if (c.error == 0) removeSharedState(c.path);
  }
  ObjectPtr none(CreateIndexObject(nullptr, 0));
  ASSERT_TRUE(none);
  EXPECT_EQ(2, none->GetError());
  EXPECT_EQ(0, none->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
  const std::string mixed = base + "Some/Dir";
  {
    ObjectPtr o = MakeObject(mixed);
    EXPECT_STREQ((mixed + "/").c_str(), o->GetPath());  // case kept, '/' appended
    EXPECT_EQ(o.get(), o->ClearError());
  }
  removeSharedState(mixed);
  DestroyIndexObject(nullptr);
}

TEST(OpenIndex, ErrorsForDamagedOrMissingFiles) {
  ScratchDir d;
  {
    ObjectPtr o = CreateIndex(d.Index());
    ASSERT_TRUE(o);
    ASSERT_EQ(1, PutRecord(o.get(), "/r"));
    ASSERT_EQ(1, PutWord(o.get(), "word", 0));
    ASSERT_EQ(1, o->CloseIndex());
  }
  const std::string dir = d.Index() + "/";
  const std::vector<unsigned char> lng = ReadBytes(dir + "000.LNG");
  const std::vector<unsigned char> sts = ReadBytes(dir + "000.STS");
  struct Case {
    const char* name;
    std::function<void()> damage;
    int32_t error;
  };
  auto withHeader = [&](std::function<void(std::vector<unsigned char>&)> f) {
    return [&, f] {
      std::vector<unsigned char> h = sts;
      f(h);
      WriteBytes(dir + "000.STS", h);
    };
  };
  const Case cases[] = {
      {"intact", [] {}, 0},
      {"no language file", [&] { (void)platform::RemoveFile(dir + "000.LNG"); }, 6},
      {"wrong signature", [&] { auto l = lng; l[3] ^= 1; WriteBytes(dir + "000.LNG", l); }, 6},
      {"language file cut", [&] { WriteBytes(dir + "000.LNG", {lng.begin(), lng.begin() + 40}); }, 6},
      {"no header", [&] { (void)platform::RemoveFile(dir + "000.STS"); }, 4},
      {"header 1615 bytes", withHeader([](auto& h) { h.pop_back(); }), 5},
      {"header 1617 bytes", withHeader([](auto& h) { h.push_back(0); }), 5},
      {"zone width code 3", withHeader([](auto& h) { h[0] = 3; }), 5},
      {"word table shorter than its used size", withHeader([](auto& h) { h[588] = 200; }), 2},
      {"no word hash", [&] { (void)platform::RemoveFile(dir + "000.WHS"); }, 6},
      {"word hash slots beyond the file", withHeader([](auto& h) { h[582] = 2; }), 2},
      {"record chunk missing", [&] { (void)platform::RemoveFile(dir + "000.RTB"); }, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir + "000.LNG", lng);
    WriteBytes(dir + "000.STS", sts);
    std::vector<unsigned char> whs = ReadBytes(dir + "000.WHS"), rtb = ReadBytes(dir + "000.RTB");
    c.damage();
    ObjectPtr o = MakeObject(d.Index());
    EXPECT_EQ(c.error ? 0 : 1, o->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
    EXPECT_EQ(c.error, o->GetError());
    if (c.error) {
      EXPECT_EQ(nullptr, o->GetLangName());
      EXPECT_EQ(-1, o->Records());
    }
    o.reset();
    if (!Exists(dir + "000.WHS")) WriteBytes(dir + "000.WHS", whs);
    if (!Exists(dir + "000.RTB")) WriteBytes(dir + "000.RTB", rtb);
  }
}

TEST(OpenIndex, SecondOpenChangesNothing) {
  ScratchDir d;
  ObjectPtr o = CreateIndex(d.Index());
  ASSERT_TRUE(o);
  ASSERT_EQ(1, PutRecord(o.get(), "/a"));
  EXPECT_EQ(0, o->OpenIndex(2, "other", LatinTable(), 10, 5, 1));
  EXPECT_EQ(0, o->GetError());
  EXPECT_EQ(1, o->Records());
  EXPECT_STREQ("english", o->GetLangName());
  EXPECT_EQ(40, o->MaxWordLen());
}

TEST(Counters, MinusOneWithoutIndexAndHeaderValuesWithOne) {
  ScratchDir d;
  ObjectPtr o = MakeObject(d.Index());
  EXPECT_EQ(-1, o->GetIndexParam());
  EXPECT_EQ(-1, o->Records());
  EXPECT_EQ(-1, o->Fields());
  EXPECT_EQ(-1, o->Removed());
  EXPECT_EQ(-1, o->RecordsSize());
  EXPECT_EQ(-1, o->WordsSize());
  EXPECT_EQ(-1, o->Words());
  EXPECT_EQ(-1, o->UniqWords());
  EXPECT_EQ(nullptr, o->GetAlpha());
  EXPECT_EQ(0, PutRecord(o.get(), "/x"));
  EXPECT_EQ(2, o->GetError());
  ASSERT_EQ(1, o->OpenIndex(2, "english", LatinTable(), 40, 2, 9));
  EXPECT_EQ(0, o->IsReadOnly());
  EXPECT_EQ(9, o->GetIndexParam());
  ASSERT_EQ(1, PutRecord(o.get(), "/x", 1, 5000));
  ASSERT_EQ(1, PutWord(o.get(), "abcdef", 0));
  EXPECT_EQ(4, o->RecordsSize());
  EXPECT_EQ(0, o->Words());  // nothing merged yet
  ASSERT_EQ(1, o->CloseIndex());
  EXPECT_EQ(1, o->IsReadOnly());
  ASSERT_EQ(1, o->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
  EXPECT_EQ(1, o->IsReadOnly());
  EXPECT_EQ(1, o->Words());
  EXPECT_EQ(1, o->UniqWords());
  EXPECT_EQ(0, o->WordsSize());
  o->SetWordLens(30, 3);
  EXPECT_EQ(30, o->MaxWordLen());
  EXPECT_EQ(3, o->MinWordLen());
}

TEST(BeginWrite, SwitchesAReaderToWriting) {
  ScratchDir d;
  ASSERT_TRUE(CreateIndex(d.Index()));
  ObjectPtr o = OpenIndex(d.Index());
  ASSERT_TRUE(o);
  EXPECT_EQ(1, o->IsReadOnly());
  // Operations that change the index switch by themselves.
  ASSERT_EQ(1, PutRecord(o.get(), "/r"));
  EXPECT_EQ(0, o->IsReadOnly());
  ASSERT_EQ(1, o->CloseIndex());
  ASSERT_EQ(1, o->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
  ASSERT_EQ(1, o->BeginWrite());
  EXPECT_EQ(0, o->IsReadOnly());
  EXPECT_EQ(1, o->Records());
}

TEST(BeginWrite, OpensForWritingWhenNoIndexIsOpen) {
  ScratchDir d;
  ASSERT_TRUE(CreateIndex(d.Index()));
  // A fresh object, and one whose index was closed.
  ObjectPtr o = MakeObject(d.Index());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(1, o->BeginWrite());
    EXPECT_EQ(0, o->GetError());
    EXPECT_EQ(0, o->IsReadOnly());
    EXPECT_NE(nullptr, o->GetAlpha());
    EXPECT_EQ(40, o->MaxWordLen());  // from the files
    ASSERT_EQ(1, PutRecord(o.get(), "/r" + std::to_string(round)));
    ASSERT_EQ(1, o->CloseIndex());
    EXPECT_EQ(1, o->IsReadOnly());
  }
  o = OpenIndex(d.Index());
  EXPECT_EQ(2, o->Records());
  // Where there is no index, nothing opens.
  ObjectPtr none = MakeObject(d.path() + "/nothing");
  EXPECT_EQ(0, none->BeginWrite());
  EXPECT_EQ(6, none->GetError());
  EXPECT_EQ(1, none->IsReadOnly());
  EXPECT_EQ(-1, none->Records());
}

TEST(SafeUpdate, WorkingCopiesDuringWritingAndNoneAfterClose) {
  ScratchDir d;
  {
    ObjectPtr o = CreateIndex(d.Index());
    ASSERT_EQ(1, PutRecord(o.get(), "/first"));
    ASSERT_EQ(1, PutWord(o.get(), "alpha", 0));
    ASSERT_EQ(1, PutField(o.get(), "/f"));
    ASSERT_EQ(1, o->CloseIndex());
  }
  const std::string dir = d.Index() + "/";
  const auto originalHash = ReadBytes(dir + "000.WHS");
  const auto originalChunk = ReadBytes(dir + "000.RTB");
  ObjectPtr o = OpenIndex(d.Index(), true);
  ASSERT_EQ(1, o->BeginWrite());
  for (const char* copy : {"000_WHS", "000_RHS", "000_RTB", "000_TTB", "000_WTB", "127_WTB"}) {
    EXPECT_TRUE(Exists(dir + copy)) << copy;
  }
  EXPECT_FALSE(Exists(dir + "000_STS"));
  EXPECT_FALSE(Exists(dir + "000_ENT"));
  ASSERT_EQ(1, PutRecord(o.get(), "/second"));
  ASSERT_EQ(1, PutWord(o.get(), "beta", 0));
  // The originals stay as they were until the close.
  EXPECT_EQ(originalHash, ReadBytes(dir + "000.WHS"));
  EXPECT_EQ(originalChunk, ReadBytes(dir + "000.RTB"));
  ASSERT_EQ(1, o->CloseIndex());
  platform::DirectoryReader reader;
  ASSERT_TRUE(platform::DirectoryReader::Open(dir, &reader).ok());
  platform::DirectoryEntry e;
  while (reader.Next(&e).ok()) EXPECT_EQ(std::string::npos, e.name.find('_')) << e.name;
  IndexDump dump = ReadIndex(dir);
  ASSERT_EQ(2u, dump.records.size());
  EXPECT_EQ("/second", dump.records[1].name);
  EXPECT_EQ(1u, dump.words["beta"].count);
  EXPECT_EQ(2u * 10 + 6 + 7, FileSize(dir + "000.RTB"));
}

TEST(OpenIndex, RemovesLeftoverSpillFilesAndWorkingCopies) {
  ScratchDir d;
  ASSERT_TRUE(CreateIndex(d.Index()));
  const std::string dir = d.Index() + "/";
  (void)platform::MakeDirectory(dir + "005");
  (void)platform::MakeDirectory(dir + "005/sub");
  (void)platform::MakeDirectory(dir + "005/.keep");
  WriteBytes(dir + "005/0.TMP", {1, 2, 3});
  WriteBytes(dir + "005/1.TMP", {1});
  (void)platform::MakeDirectory(dir + "127");
  WriteBytes(dir + "127/0.TMP", {1});
  WriteBytes(dir + "000_WHS", {1});
  ObjectPtr o = OpenIndex(d.Index());  // also when opening for reading
  ASSERT_TRUE(o);
  EXPECT_FALSE(Exists(dir + "005/0.TMP"));
  EXPECT_FALSE(Exists(dir + "005/1.TMP"));
  EXPECT_FALSE(Exists(dir + "005/sub"));
  EXPECT_TRUE(Exists(dir + "005/.keep"));  // names with a leading '.' stay
  EXPECT_FALSE(Exists(dir + "127"));
  EXPECT_FALSE(Exists(dir + "000_WHS"));
}

TEST(LogFile, HoldsTheLastFailureWithItsFile) {
  ScratchDir d;
  std::string before;
  ASSERT_TRUE(platform::CurrentDirectory(&before).ok());
  ASSERT_TRUE(platform::ChangeDirectory(d.path()).ok());
  ObjectPtr o = MakeObject(d.path() + "/missing");
  EXPECT_EQ(0, o->OpenIndex(3, nullptr, nullptr, 0, 0, 0));
  EXPECT_EQ(6, o->GetError());
  std::vector<unsigned char> log = ReadBytes(d.path() + "/index.log");
  std::string text(log.begin(), log.end());
  EXPECT_EQ(std::string(std::strerror(ENOENT)) + "\n" + d.path() + "/missing/000.LNG\n", text);
  (void)platform::ChangeDirectory(before);
}

TEST(DeleteIndex, RemovesTheDirectory) {
  ScratchDir d;
  ObjectPtr o = CreateIndex(d.Index());
  ASSERT_EQ(1, PutRecord(o.get(), "/r"));
  ASSERT_EQ(1, PutWord(o.get(), "word", 0));
  ASSERT_EQ(1, o->DeleteIndex());
  EXPECT_FALSE(Exists(d.Index()));
  EXPECT_EQ(-1, o->Records());
  EXPECT_EQ(0, o->DeleteIndex());  // nothing open any more
}

TEST(CloseIndex, WithoutIndexSucceeds) {
  ScratchDir d;
  ObjectPtr o = MakeObject(d.Index());
  EXPECT_EQ(1, o->CloseIndex());
}

}  // namespace
}  // namespace varnix_test
