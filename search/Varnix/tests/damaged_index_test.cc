// Damaged index files: truncated files, sizes that disagree with the header,
// garbage slots and offsets. Each gives an error code or reads what is
// sound; nothing reads out of bounds (run under the sanitizers).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "common/byte_order.h"
#include "index_exercise.h"
#include "test_support.h"

namespace varnix_test {
namespace {

// What opening a damaged index may give: success (what is sound is read),
// or the error of a damaged structure, header or file.
const std::set<int> kOpenResults = {0, 2, 4, 5, 6};

class DamagedIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = varnix_fuzz::BuildSampleIndex(d_.Index());
    ASSERT_GT(files_.size(), 10u);
  }
  int Run(const varnix_fuzz::FileSet& files) {
    varnix_fuzz::WriteFiles(d_.Index(), files);
    return varnix_fuzz::ExerciseIndex(d_.Index());
  }
  ScratchDir d_{MemoryRoot()};  // every case writes and opens the index's files
  varnix_fuzz::FileSet files_;
};

TEST_F(DamagedIndex, SampleIsSound) { EXPECT_EQ(0, Run(files_)); }

TEST_F(DamagedIndex, TruncatedFiles) {
  for (const auto& [name, bytes] : files_) {
    if (bytes.size() <= 1) continue;  // the empty tables: nothing to cut
    for (size_t keep : {size_t{0}, size_t{1}, bytes.size() / 2, bytes.size() ? bytes.size() - 1 : 0}) {
      SCOPED_TRACE(name + " cut to " + std::to_string(keep));
      varnix_fuzz::FileSet damaged = files_;
      damaged[name].resize(std::min(keep, bytes.size()));
      EXPECT_TRUE(kOpenResults.count(Run(damaged)));
    }
  }
}

TEST_F(DamagedIndex, HeaderSizesThatDisagreeWithTheFiles) {
  struct Case {
    const char* name;
    size_t offset;
    uint32_t value;
    int error;
  };
  const Case cases[] = {
      {"word table used size", 588, 0x00100000, 2},
      {"record chunk used size", 1100, 0x00100000, 2},
      {"field table used size", 1612, 0x7FFFFFFF, 2},
      {"word hash slots", 580, 0x00FFFFFF, 2},
      {"record hash slots", 584, 0, 2},
      {"zone width code", 0, 7, 5},
      // Counts that disagree with the tables open, and the damage shows
      // only when a merge meets it.
      {"bucket postings", 48, 0x7FFFFFFF, 0},
      {"record count", 16, 0xFFFFFFFF, 0},
      {"used size inside the table", 588, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    varnix_fuzz::FileSet damaged = files_;
    common::StoreU32Le(damaged["000.STS"].data() + c.offset, c.value);
    EXPECT_EQ(c.error, Run(damaged));
  }
}

// A file larger than its header says, such as a sparse file of zeros in
// place of a hash or table, is not this index's: read, it would look like an
// index without words or records.
TEST_F(DamagedIndex, FilesLargerThanTheHeaderSaysAreRefused) {
  constexpr uint64_t k64GiB = uint64_t{64} << 30;
  for (const char* name : {"000.WHS", "000.RHS", "000.RTB", "000.TTB", "003.WTB"}) {
    for (bool zeros : {true, false}) {
      SCOPED_TRACE(std::string(name) + (zeros ? " of zeros" : " with its bytes") + ", 64 GiB");
      varnix_fuzz::FileSet damaged = files_;
      if (zeros) damaged[name].clear();
      varnix_fuzz::WriteFiles(d_.Index(), damaged);
      std::filesystem::resize_file(d_.Index() + "/" + name, k64GiB);
      EXPECT_EQ(6, varnix_fuzz::ExerciseIndex(d_.Index()));
      ObjectPtr writer = MakeObject(d_.Index());
      EXPECT_EQ(0, writer->BeginWrite());
      EXPECT_EQ(6, writer->GetError());
    }
  }
  // Less than one growth step more is what a writer that stopped before
  // cutting its files leaves: read as before.
  for (const char* name : {"000.RTB", "000.TTB", "003.WTB"}) {
    SCOPED_TRACE(std::string(name) + " a little longer");
    varnix_fuzz::FileSet longer = files_;
    longer[name].resize(longer[name].size() + 1000, 0);
    EXPECT_EQ(0, Run(longer));
  }
}

TEST_F(DamagedIndex, GarbageSlotsAndEntries) {
  const uint32_t garbage[] = {0x7F123456, 0x00FFFFF0, 0x0A000003, 0x80000001, 0x00000004, 0x01000000};
  for (const char* file : {"000.WHS", "000.RHS", "000.WTB", "001.WTB", "003.WTB", "010.WTB", "000.RTB", "000.TTB",
                           "000.ENT"}) {
    if (!files_.count(file)) continue;
    for (uint32_t value : garbage) {
      SCOPED_TRACE(std::string(file) + " " + std::to_string(value));
      varnix_fuzz::FileSet damaged = files_;
      std::vector<unsigned char>& bytes = damaged[file];
      // Every seventh 4-byte word gets the value: slots, offsets, counts,
      // lengths and names all see it somewhere.
      for (size_t at = 0; at + 4 <= bytes.size(); at += 4 * 7) common::StoreU32Le(bytes.data() + at, value);
      EXPECT_TRUE(kOpenResults.count(Run(damaged)));
    }
  }
}

}  // namespace
}  // namespace varnix_test
