#include "common/md5.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/file.h"
#include "testing/files.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

TEST(Md5, Rfc1321TestSuite) {
  struct Case { const char* input; const char* digest; };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(common::Md5::HexOf(c.input, std::string(c.input).size()), c.digest);
  }
}

// Feeding in pieces of any size must give the digest of the whole.
TEST(Md5, SplitUpdatesMatchOneShot) {
  std::vector<unsigned char> data(5000);
  std::mt19937 rng(7);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  const std::string whole = common::Md5::HexOf(data.data(), data.size());
  for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 1024u}) {
    common::Md5 md5;
    for (size_t off = 0; off < data.size(); off += piece) {
      md5.Update(data.data() + off, std::min(piece, data.size() - off));
    }
    unsigned char digest[16];
    md5.Final(digest);
    EXPECT_EQ(common::Md5::ToHex(digest), whole) << "piece " << piece;
  }
}

std::string RunMd5sum(const std::string& path) {
  const testing_support::ProgramRun run = testing_support::RunProgram("/usr/bin/md5sum", {path});
  return run.exitCode == 0 ? run.output.substr(0, 32) : std::string();
}

// The same digest as the system's md5sum on real files of sizes around the
// 1024-byte read block and of several MiB.
TEST(Md5, AgreesWithMd5sumOnRealFiles) {
  const testing_support::TempDir dir("md5_test");
  std::mt19937 rng(42);
  for (size_t size : {0u, 1u, 1023u, 1024u, 1025u, 6u * 1024 * 1024 + 17}) {
    SCOPED_TRACE(size);
    std::vector<unsigned char> data(size);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    const std::string path = dir / (std::to_string(size) + ".bin");
    testing_support::WriteBytes(path, data);
    platform::File f;
    ASSERT_TRUE(platform::File::OpenForReading(path, &f).ok());
    common::Md5 md5;
    unsigned char block[1024];
    for (size_t n; f.Read(block, sizeof block, &n).ok() && n > 0;) md5.Update(block, n);
    unsigned char digest[16];
    md5.Final(digest);
    EXPECT_EQ(common::Md5::ToHex(digest), RunMd5sum(path));
  }
}

}  // namespace
