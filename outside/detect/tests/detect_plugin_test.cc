#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "outside/detect/detect.h"
#include "outside/detect/encryption_probe.h"
#include "outside/dfk/tests/sample_files.h"
#include "platform/dynamic_library.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

class DetectPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    const suite::Status loaded = library_.Load(SUITE_BINARY_DIR "/bin/detect/detect.so");
    ASSERT_TRUE(loaded.ok()) << loaded.ToString();
    detect_ = reinterpret_cast<DetectFileTypeFn>(library_.Symbol(DETECT_EXPORT_NAME));
    ASSERT_NE(detect_, nullptr);
  }
  platform::DynamicLibrary library_;
  DetectFileTypeFn detect_ = nullptr;
};

constexpr int32_t kEncrypted = 0x40000000;

TEST_F(DetectPlugin, NamesEncryptedContainersAndLeavesTheRestToTheKit) {
  testing_support::TempDir t("detect_test");
  t.Write("secret.txt", "the secret text, long enough to be compressed, the secret text\n");
  ASSERT_EQ(testing_support::RunShell("zip -q -P password locked.zip secret.txt && zip -q open.zip secret.txt",
                                      testing_support::InDirectory(t.path()))
                .exitCode,
            0);
  std::string pdfBody = "%PDF-1.4\n1 0 obj<<>>endobj\n" + std::string(8000, ' ');
  t.Write("locked.pdf", pdfBody + "trailer<</Root 1 0 R/Encrypt 2 0 R>>\n%%EOF\n");
  t.Write("open.pdf", pdfBody + "trailer<</Root 1 0 R>>\n%%EOF\n");
  t.Write("locked.docx", sample_files::CompoundDocument({"EncryptionInfo", "EncryptedPackage"}));
  t.Write("plain.doc", sample_files::CompoundDocument({"WordDocument"}));
  t.Write("empty", "");
  struct Case {
    const char* name;
    int32_t expected;
  } cases[] = {
      {"locked.zip", kEncrypted | 1}, {"open.zip", 0},   {"locked.pdf", kEncrypted | 2}, {"open.pdf", 0},
      {"locked.docx", kEncrypted | 3}, {"plain.doc", 0}, {"secret.txt", 0},             {"empty", 0},
      {"missing", 0},                  {".", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect_((t / c.name).c_str()), c.expected);
  }
  EXPECT_EQ(detect_(nullptr), 0);
  EXPECT_EQ(detect_("/dev/null"), 0);
}

// The plug-in reads a file's first bytes and stops there when they rule out
// every container; the answer must be the one the probe gives on the whole
// head and tail. Checked over crafted near-misses, the fixtures and a few
// hundred real files.
TEST_F(DetectPlugin, LeadTestNeverChangesTheAnswer) {
  testing_support::TempDir t("detect_test");
  std::vector<std::string> paths;
  for (const char* bytes : {"PK\x03", "PK\x03\x04", "PK\x03\x04\x14\x00\x01", "%PDF", "%PDF-/Encrypt", "%PDF-",
                            "\xD0\xCF\x11\xE0\xA1\xB1\x1A", "x%PDF-1.4 /Encrypt", " PK\x03\x04\x14\x00\x01\x00"}) {
    paths.push_back(t.Write("case" + std::to_string(paths.size()), bytes));
  }
  paths.push_back(t.Write("locked.docx", sample_files::CompoundDocument({"EncryptionInfo", "EncryptedPackage"})));
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const char* root : {SUITE_FIXTURES_DIR, "/usr/share/doc"}) {
    size_t taken = 0;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator() && taken < 300; it.increment(ec)) {
      if (it->is_regular_file(ec)) paths.push_back(it->path().string()), ++taken;
    }
  }
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string head = all.substr(0, detect::kProbeHeadBytes);
    const std::string tail = all.substr(all.size() > detect::kProbeTailBytes ? all.size() - detect::kProbeTailBytes : 0);
    const int32_t whole = all.empty() ? 0
                                      : detect::ProbeEncryption(reinterpret_cast<const unsigned char*>(head.data()),
                                                                head.size(),
                                                                reinterpret_cast<const unsigned char*>(tail.data()),
                                                                tail.size());
    EXPECT_EQ(detect_(path.c_str()), whole);
  }
}

}  // namespace
