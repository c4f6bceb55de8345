// The container-access library's own failures, and status codes passing
// through from the driver unchanged.
#include <gtest/gtest.h>

#include <string>

#include "calib.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace {

const std::string kSample = std::string(SUITE_FIXTURES_DIR) + "/pst/ansi_note_jpeg_attachment_html.pst";

TEST(Calib, OwnFailuresAreDistinctNonZeroCodes) {
  uint32_t id;
  EXPECT_EQ(caInstallDriver("libno-such-driver.so", &id), static_cast<uint32_t>(CA_ERR_DRIVER_NOT_FOUND));
  EXPECT_EQ(caInstallDriver(nullptr, &id), static_cast<uint32_t>(CA_ERR_BAD_ARGUMENT));
  // A library that is not a driver (libcalib itself exports no cd* calls).
  EXPECT_EQ(caInstallDriver("libcalib.so", &id), static_cast<uint32_t>(CA_ERR_DRIVER_INCOMPLETE));

  ASSERT_EQ(caInstallDriver("libkestro.so", &id), static_cast<uint32_t>(CA_OK));
  CaStorage* s = nullptr;
  EXPECT_EQ(caOpenStorage("/nonexistent/store.pst", 0, &s), static_cast<uint32_t>(CA_ERR_FILE_NOT_OPENABLE));
  const testing_support::TempDir dir("calib_test");
  const std::string notAStore = dir.Write("not_a_store.bin", std::string(1000, 'x'));
  EXPECT_EQ(caOpenStorage(notAStore.c_str(), 0, &s), static_cast<uint32_t>(CA_ERR_NO_DRIVER_ACCEPTS));
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(caUninstallDriver(id), static_cast<uint32_t>(CA_OK));
  EXPECT_EQ(caUninstallDriver(id), static_cast<uint32_t>(CA_ERR_BAD_ARGUMENT));
}

TEST(Calib, ForwardsCallsAndPassesDriverStatusesThrough) {
  if (!testing_support::Exists(kSample)) GTEST_SKIP() << "fixture " << kSample << " is absent";
  uint32_t id;
  ASSERT_EQ(caInstallDriver("libkestro.so", &id), static_cast<uint32_t>(CA_OK));
  CaStorage* s = nullptr;
  ASSERT_EQ(caOpenStorage(kSample.c_str(), 0, &s), static_cast<uint32_t>(CA_OK));
  s->userWord = 0xABCD;  // the caller's word
  EXPECT_EQ(caUninstallDriver(id), static_cast<uint32_t>(CA_ERR_DRIVER_IN_USE));
  uint32_t root, folder;
  ASSERT_EQ(caGetRootContainerHnd(s, &root), static_cast<uint32_t>(CA_OK));
  EXPECT_EQ(root, 0x122u);
  ASSERT_EQ(caGetFirstSubContainer(s, root, &folder), static_cast<uint32_t>(CA_OK));
  // Buffer too small with needed raised, and an unknown handle, reach the caller as is.
  char small[4];
  DataChunk out{sizeof small, 0, 0, 0, small};
  ObjectRequest r{KESTRO_REQUEST_SUBJECT, 0x200024, 0, 0, 0, 0, nullptr};
  EXPECT_EQ(caGetObjectData(s, &r, &out), KESTRO_BUFFER_TOO_SMALL);
  EXPECT_EQ(out.needed, 24u);
  ObjectRequest unknown{KESTRO_REQUEST_SUBJECT, 0x999999, 0, 0, 0, 0, nullptr};
  EXPECT_EQ(caGetObjectData(s, &unknown, nullptr), KESTRO_UNKNOWN);
  // Results come back in the request words.
  ObjectRequest count{KESTRO_REQUEST_ATTACHMENT_COUNT, 0x200024, 0, 0, 0, 0, nullptr};
  EXPECT_EQ(caGetObjectData(s, &count, nullptr), KESTRO_OK);
  EXPECT_EQ(count.word3, 1u);
  uint32_t m;
  EXPECT_EQ(caGetFirstMessage(s, 0x8082, &m), static_cast<uint32_t>(CA_OK));
  EXPECT_EQ(caGetNextMessage(s, m, &m), KESTRO_NO_MORE);
  EXPECT_EQ(s->userWord, 0xABCDu);
  EXPECT_EQ(caCloseStorage(s), static_cast<uint32_t>(CA_OK));
  EXPECT_EQ(caUninstallDriver(id), static_cast<uint32_t>(CA_OK));
}

}  // namespace
