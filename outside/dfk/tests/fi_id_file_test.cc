#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>

#include "outside/dfk/dfkfi.h"
#include "outside/dfk/file_id_table.h"
#include "sample_files.h"
#include "testing/files.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

using sample_files::Bytes;
using testing_support::TempDir;

// Runs a shell command inside `t` (system tools make the real files).
bool Shell(const TempDir& t, const std::string& command) {
  return testing_support::RunShell(command, testing_support::InDirectory(t.path())).exitCode == 0;
}

struct KindCase {
  const char* name;
  std::function<std::string(const TempDir&)> make;  // returns the file's path
  uint16_t expectedId;
};

std::string Bytes_(const TempDir& t, const char* name, const Bytes& b) { return t.Write(name, b); }

std::string Tool(const TempDir& t, const char* command, const char* result) {
  t.Write("payload.txt", "Some text to pack, some text to pack, some text to pack.\n");
  EXPECT_TRUE(Shell(t, command)) << command;
  return t / result;
}

// Zip files in the given order; OOXML and ODF are recognised by their first
// members.
std::string OfficeZip(const TempDir& t, const char* result, const char* folder) {
  Shell(t, std::string("mkdir -p x/_rels x/") + folder);
  t.Write("x/[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>");
  t.Write("x/_rels/.rels", "<Relationships/>");
  t.Write(std::string("x/") + folder + "/document.xml", "<document/>");
  EXPECT_TRUE(Shell(t, std::string("cd x && zip -q -X ../") + result + " '[Content_Types].xml' _rels/.rels " + folder +
                      "/document.xml"));
  return t / result;
}

std::string OpenDocument(const TempDir& t, const char* result, const char* mediaType) {
  Shell(t, "mkdir -p o");
  t.Write("o/mimetype", mediaType);
  t.Write("o/content.xml", "<office:document-content/>");
  EXPECT_TRUE(Shell(t, std::string("cd o && zip -q -X -0 ../") + result + " mimetype && zip -q -X ../" + result +
                      " content.xml"));
  return t / result;
}

const KindCase kKinds[] = {
    {"pdf", [](auto& t) { return Bytes_(t, "a.pdf", "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n"); }, 0x0101},
    {"rtf", [](auto& t) { return Bytes_(t, "a.rtf", "{\\rtf1\\ansi Hello}\n"); }, 0x0102},
    {"word97", [](auto& t) { return Bytes_(t, "a.doc", sample_files::CompoundDocument({"WordDocument", "1Table"})); }, 0x0103},
    {"excel97", [](auto& t) { return Bytes_(t, "a.xls", sample_files::CompoundDocument({"Workbook"})); }, 0x0104},
    {"powerpoint97",
     [](auto& t) { return Bytes_(t, "a.ppt", sample_files::CompoundDocument({"Current User", "PowerPoint Document"})); },
     0x0105},
    {"other compound", [](auto& t) { return Bytes_(t, "a.cfb", sample_files::CompoundDocument({"Contents"})); }, 0x0106},
    {"docx", [](auto& t) { return OfficeZip(t, "a.docx", "word"); }, 0x0110},
    {"xlsx", [](auto& t) { return OfficeZip(t, "a.xlsx", "xl"); }, 0x0111},
    {"pptx", [](auto& t) { return OfficeZip(t, "a.pptx", "ppt"); }, 0x0112},
    {"odt", [](auto& t) { return OpenDocument(t, "a.odt", "application/vnd.oasis.opendocument.text"); }, 0x0120},
    {"ods", [](auto& t) { return OpenDocument(t, "a.ods", "application/vnd.oasis.opendocument.spreadsheet"); }, 0x0121},
    {"html", [](auto& t) { return Bytes_(t, "a.html", "<!DOCTYPE html>\n<html><head><title>t</title></head><body>x</body></html>\n"); }, 0x0201},
    {"xml", [](auto& t) { return Bytes_(t, "a.xml", "<?xml version=\"1.0\"?>\n<root><a/></root>\n"); }, 0x0202},
    {"text", [](auto& t) { return Bytes_(t, "a.txt", "hello world\nplain text\n"); }, 0x0203},
    {"rfc822",
     [](auto& t) {
       return Bytes_(t, "a.eml",
                     "From: a@example.com\nTo: b@example.com\nSubject: hi\nDate: Mon, 1 Jan 2024 00:00:00 +0000\n\nbody\n");
     },
     0x0301},
    {"mbox",
     [](auto& t) {
       return Bytes_(t, "a.mbox",
                     "From alice@example.com Mon Jan  1 00:00:00 2024\nFrom: alice@example.com\nSubject: x\n\nbody\n");
     },
     0x0302},
    {"personal folders", [](auto& t) { return Bytes_(t, "a.pst", sample_files::PersonalFolders()); }, 0x0303},
    {"jpeg", [](auto& t) { return Bytes_(t, "a.jpg", sample_files::Jpeg()); }, 0x0401},
    {"png", [](auto& t) { return Bytes_(t, "a.png", sample_files::Png()); }, 0x0402},
    {"gif", [](auto& t) { return Bytes_(t, "a.gif", sample_files::Gif()); }, 0x0403},
    {"tiff", [](auto& t) { return Bytes_(t, "a.tif", sample_files::Tiff()); }, 0x0404},
    {"bmp", [](auto& t) { return Bytes_(t, "a.bmp", sample_files::Bmp()); }, 0x0405},
    {"webp", [](auto& t) { return Bytes_(t, "a.webp", sample_files::WebP()); }, 0x0406},
    {"mp3", [](auto& t) { return Bytes_(t, "a.mp3", sample_files::Mp3Frames(5)); }, 0x0501},
    {"wav", [](auto& t) { return Bytes_(t, "a.wav", sample_files::Wav()); }, 0x0502},
    {"mp4", [](auto& t) { return Bytes_(t, "a.mp4", sample_files::Mp4()); }, 0x0601},
    {"quicktime", [](auto& t) { return Bytes_(t, "a.mov", sample_files::QuickTime()); }, 0x0602},
    {"avi", [](auto& t) { return Bytes_(t, "a.avi", sample_files::Avi()); }, 0x0603},
    {"zip", [](auto& t) { return Tool(t, "zip -q a.zip payload.txt", "a.zip"); }, 0x0701},
    {"gzip", [](auto& t) { return Tool(t, "gzip -k payload.txt", "payload.txt.gz"); }, 0x0702},
    {"bzip2", [](auto& t) { return Tool(t, "bzip2 -k payload.txt", "payload.txt.bz2"); }, 0x0703},
    {"xz", [](auto& t) { return Tool(t, "xz -k payload.txt", "payload.txt.xz"); }, 0x0704},
    {"7z", [](auto& t) { return Tool(t, "7z a -bd a.7z payload.txt", "a.7z"); }, 0x0705},
    {"rar", [](auto& t) { return Bytes_(t, "a.rar", sample_files::Rar()); }, 0x0706},
    {"tar", [](auto& t) { return Tool(t, "tar cf a.tar payload.txt", "a.tar"); }, 0x0707},
    {"elf", [](auto& t) { return Tool(t, "cp /bin/true a.elf", "a.elf"); }, 0x0801},
    {"pe", [](auto& t) { return Bytes_(t, "a.exe", sample_files::Pe()); }, 0x0802},
    {"dxf ascii",
     [](auto& t) {
       return Bytes_(t, "a.dxf", "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n  0\nEOF\n");
     },
     1544},
    {"dxf binary",
     [](auto& t) {
       return Bytes_(t, "b.dxf", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + std::string("\0\x02SECTION\0", 10));
     },
     1545},
    {"sqlite", [](auto& t) { return Tool(t, "sqlite3 a.db 'create table t(x); insert into t values(1);'", "a.db"); }, 0x0901},
};

TEST(FIIdFileEx, NamesRealFilesOfEveryPublishedKind) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.name);
    TempDir tree;
    const std::string path = c.make(tree);
    uint16_t id = 0;
    char scratch[1024];
    ASSERT_EQ(FIIdFileEx(2, path.c_str(), 0, &id, scratch, 1023), FI_OK);
    EXPECT_EQ(id, c.expectedId) << "media type " << scratch;
  }
}

// Real mail stores and drawings from the shared fixtures, when present.
TEST(FIIdFileEx, NamesRealFixtureFiles) {
  const std::string root = SUITE_FIXTURES_DIR;
  struct Case {
    const char* path;
    uint16_t id;
  } cases[] = {
      {"/pst/ansi_post_html.pst", 0x0303},
      {"/pst/unicode_post_html.pst", 0x0303},
      {"/dxf/ascii_r12_text_insert_line.dxf", 1544},
      {"/dxf/ascii_r2013_crlf_lines_xdata.dxf", 1544},
      {"/dxf/binary_r12_lines.dxf", 1545},
      {"/dxf/binary_r2000_text.dxf", 1545},
  };
  int found = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = root + c.path;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) continue;
    ++found;
    uint16_t id = 0;
    ASSERT_EQ(FIIdFileEx(2, path.c_str(), 0, &id, nullptr, 0), FI_OK);
    EXPECT_EQ(id, c.id);
  }
  if (found == 0) GTEST_SKIP() << "no fixtures under " << root;
}

// A file's leading signature does not settle its identifier: the database
// weighs every pattern, and stronger ones further into the file win. A
// gzip stream that also carries a music module's marker at 1080 or a disc
// image's at 32769 is named by those. (A shortcut that answered "gzip" from
// the first two bytes would get these wrong.)
TEST(FIIdFileEx, StrongerPatternsDeeperInTheFileOutweighTheLeadingSignature) {
  TempDir tree;
  ASSERT_TRUE(Shell(tree, "head -c 60000 /dev/urandom > noise && gzip -c noise > plain.gz"));
  const std::string gz = testing_support::ReadFile(tree / "plain.gz");
  ASSERT_GT(gz.size(), 40000u);
  struct Case {
    const char* name;
    size_t offset;
    std::string marker;
    uint16_t id;
  } cases[] = {
      {"plain.gz", 0, "", 0x0702},
      {"module.gz", 1080, "M.K.", 0x05FF},
      {"disc.gz", 32769, "CD001", 0x0FFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = gz;
    bytes.replace(c.offset, c.marker.size(), c.marker);
    const std::string path = tree.Write(c.name, bytes);
    uint16_t id = 0;
    ASSERT_EQ(FIIdFileEx(2, path.c_str(), 0, &id, nullptr, 0), FI_OK);
    EXPECT_EQ(id, c.id);
  }
}

TEST(FIIdFileEx, DataWithoutANameIsAFailureAndLeavesTheIdAlone) {
  TempDir tree;
  std::string noise;
  for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>((i * 7919 + 13) % 251 + 3));
  const std::string path = tree.Write("noise.bin", noise);
  uint16_t id = 0xBEEF;
  char scratch[1024];
  EXPECT_EQ(FIIdFileEx(2, path.c_str(), 0, &id, scratch, 1023), FI_ERR_UNKNOWN_TYPE);
  EXPECT_EQ(id, 0xBEEF);
}

TEST(FIIdFileEx, RefusesWhatIsNotAReadableRegularFile) {
  TempDir tree;
  const std::string fifo = tree / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    const char* name;
    uint32_t pathType;
    std::string path;
    uint16_t status;
  } cases[] = {
      {"missing", 2, tree / "missing", FI_ERR_OPEN},
      {"directory", 2, tree.path(), FI_ERR_NOT_REGULAR},
      {"fifo without writer", 2, fifo, FI_ERR_NOT_REGULAR},
      {"device", 2, "/dev/null", FI_ERR_NOT_REGULAR},
      {"other path type", 1, tree.Write("t.txt", "text\n"), FI_ERR_ARGUMENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t id = 0x1234;
    char scratch[1024];
    EXPECT_EQ(FIIdFileEx(c.pathType, c.path.c_str(), 0, &id, scratch, 1023), c.status);
    EXPECT_EQ(id, 0x1234);
  }
  uint16_t id = 0;
  EXPECT_EQ(FIIdFileEx(2, nullptr, 0, &id, nullptr, 0), FI_ERR_ARGUMENT);
}

TEST(FIIdFileEx, ScratchHoldsTheMediaTypeWithinItsSize) {
  TempDir tree;
  const std::string path = tree.Write("a.txt", "plain words\n");
  uint16_t id = 0;
  char scratch[8];
  std::memset(scratch, 'X', sizeof scratch);
  ASSERT_EQ(FIIdFileEx(2, path.c_str(), 0, &id, scratch, 7), FI_OK);
  EXPECT_STREQ(scratch, "text/pl");
}

TEST(FIIdFileEx, LoadsTheMagicDatabaseOncePerProcess) {
  TempDir tree;
  const std::string path = tree.Write("a.txt", "plain words\n");
  uint16_t id = 0;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(FIIdFileEx(2, path.c_str(), 0, &id, nullptr, 0), FI_OK);
  EXPECT_EQ(FIMagicLoadCount(), 1u);
}

TEST(FileIdTable, FamiliesFallBackAndUnnamedDataFails) {
  struct Case {
    const char* mediaType;
    bool known;
    uint16_t id;
  } cases[] = {
      {"text/x-c", true, dfk::kIdOtherText},          {"image/x-xcf", true, dfk::kIdOtherImage},
      {"audio/flac", true, dfk::kIdOtherAudio},       {"video/webm", true, dfk::kIdOtherVideo},
      {"application/json", true, dfk::kIdOtherNamedData},
      {"application/octet-stream", false, 0},         {"inode/fifo", false, 0},
      {"inode/x-empty", true, dfk::kIdEmpty},          {"", false, 0},
      {"garbage", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mediaType);
    uint16_t id = 0;
    EXPECT_EQ(dfk::FileIdForMediaType(c.mediaType, &id), c.known);
    if (c.known) {
      EXPECT_EQ(id, c.id);
    }
  }
}

TEST(FileIdTable, EveryExactEntryIsUniqueAndInTheReadme) {
  size_t count = 0;
  const dfk::FileIdEntry* entries = dfk::FileIdEntries(&count);
  const std::string text = testing_support::ReadFile(SUITE_SOURCE_DIR "/outside/dfk/README.md");
  ASSERT_FALSE(text.empty());
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(std::string(entries[i].mediaType));
    char row[128];
    std::snprintf(row, sizeof row, "| 0x%04X | `%.*s` |", entries[i].id, static_cast<int>(entries[i].mediaType.size()),
                  entries[i].mediaType.data());
    EXPECT_NE(text.find(row), std::string::npos) << "README row missing: " << row;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(entries[j].mediaType, entries[i].mediaType);
  }
}

}  // namespace
