// The vx program end to end: a small tree indexed, changed and indexed
// again, searched with the program's own output checked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "document_types.h"
#include "indexer.h"
#include "query_commands.h"
#include "testing/files.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::WriteFile;

class Vx : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_ = dir_ + "/docs";
    index_ = dir_ + "/index";
    testing_support::MakeDirectories(tree_ + "/sub");
    WriteFile(tree_ + "/page.html",
              "<html><head><title>Report</title></head><body><p>The suspect sold the red car on 12/05/2021."
              "</p><p>Nothing else.</p></body></html>");
    WriteFile(tree_ + "/notes.txt", "Meeting on 03/06/2021 about the blue car.\nThe red herring was noted.\n");
    WriteFile(tree_ + "/sub/mail.xml",
              "<mail><subject>red car sale</subject><body>buyer paid cash for the car</body></mail>");
    WriteFile(tree_ + "/sub/blob.bin", std::string("\0\1\2binary", 9));
  }

  int Index(vx::IndexStats* s) {
    vx::IndexOptions o;
    o.index = index_;
    o.roots = {tree_};
    std::ostringstream err;
    int code = vx::BuildIndex(o, s, err);
    EXPECT_EQ("", err.str());
    return code;
  }
  std::string Search(const std::string& query, int expectCode, vx::SortOrder sort = vx::SortOrder::kName,
                     int excerpts = 0) {
    vx::SearchOptions o;
    o.index = index_;
    o.query = query;
    o.sort = sort;
    o.excerpts = excerpts;
    std::ostringstream out, err;
    EXPECT_EQ(expectCode, vx::RunSearch(o, out, err)) << query << ": " << err.str();
    return out.str() + err.str();
  }

  // Made with mkdtemp: two copies of these tests never share one.
  testing_support::TempDir scratch_{"vx_test"};
  std::string dir_ = scratch_.path();
  std::string tree_, index_;
};

TEST_F(Vx, IndexesByTypeAndSearches) {
  vx::IndexStats s;
  ASSERT_EQ(vx::kExitOk, Index(&s));
  EXPECT_EQ(4u, s.seen);
  EXPECT_EQ(3u, s.added);
  EXPECT_EQ(1u, s.ignored);
  std::string out = Search("red car", vx::kExitOk);
  EXPECT_NE(std::string::npos, out.find("2 records, 2 hits")) << out;
  EXPECT_NE(std::string::npos, out.find(tree_ + "/page.html")) << out;
  EXPECT_NE(std::string::npos, out.find(tree_ + "/sub/mail.xml")) << out;
  // XML element paths are fields; dates from text files are searchable.
  out = Search("//body[car]", vx::kExitOk);
  EXPECT_NE(std::string::npos, out.find("1 record, 1 hit")) << out;
  out = Search("/mail/subject[car]", vx::kExitOk);
  EXPECT_NE(std::string::npos, out.find("mail.xml")) << out;
  out = Search("<01/06/2021 30/06/2021>", vx::kExitOk);
  EXPECT_NE(std::string::npos, out.find("notes.txt")) << out;
  EXPECT_EQ(std::string::npos, out.find("page.html")) << out;
  out = Search("zebra", vx::kExitNothingFound);
  EXPECT_NE(std::string::npos, out.find("0 records")) << out;
  out = Search("(red", vx::kExitUsage);
  EXPECT_NE(std::string::npos, out.find("not valid")) << out;
}

TEST_F(Vx, ExcerptsMarkTheHits) {
  vx::IndexStats s;
  ASSERT_EQ(vx::kExitOk, Index(&s));
  std::string out = Search("herring", vx::kExitOk, vx::SortOrder::kName, 1);
  EXPECT_NE(std::string::npos, out.find("The red [herring] was noted")) << out;
  out = Search("sold", vx::kExitOk, vx::SortOrder::kName, 1);
  EXPECT_NE(std::string::npos, out.find("[sold]")) << out;
}

TEST_F(Vx, UpdatesSkipUnchangedReplaceChangedRemoveVanished) {
  vx::IndexStats s;
  ASSERT_EQ(vx::kExitOk, Index(&s));
  ASSERT_EQ(vx::kExitOk, Index(&s));
  EXPECT_EQ(3u, s.unchanged);
  EXPECT_EQ(0u, s.added + s.replaced);
  // A change with a new modification time, and a file removed.
  WriteFile(tree_ + "/notes.txt", "Only a green bicycle now.\n");
  ASSERT_EQ(0, testing_support::RunProgram("/usr/bin/touch", {"-d", "2030-01-01 00:00:00", tree_ + "/notes.txt"}).exitCode);
  std::remove((tree_ + "/sub/mail.xml").c_str());
  ASSERT_EQ(vx::kExitOk, Index(&s));
  EXPECT_EQ(1u, s.replaced);
  EXPECT_EQ(1u, s.removed);
  EXPECT_EQ(1u, s.unchanged);
  std::string out = Search("car", vx::kExitOk);
  EXPECT_NE(std::string::npos, out.find("1 record,")) << out;  // only page.html now
  EXPECT_NE(std::string::npos, Search("bicycle", vx::kExitOk).find("notes.txt"));
  Search("herring", vx::kExitNothingFound);
}

// A changed file that cannot be read may still be the document it was: its
// record stays, it counts as unreadable and is named. Permissions bind only
// a user without privileges, so as root the program runs as nobody.
TEST_F(Vx, AChangedFileThatCannotBeReadKeepsItsRecord) {
  const std::string vx = std::string(SUITE_BINARY_DIR) + "/bin/vx";
  testing_support::RunOptions options;
  options.workingDirectory = dir_;  // index.log, should the engine write one
  if (geteuid() == 0) {
    options.asUser = 65534;
    ASSERT_EQ(0, chmod(dir_.c_str(), 0777));
  }
  testing_support::ProgramRun run = testing_support::RunProgram(vx, {"index", index_, tree_}, options);
  ASSERT_EQ(0, run.exitCode) << run.output << run.errors;
  const std::string notes = tree_ + "/notes.txt";
  WriteFile(notes, "Only a green bicycle now.\n");
  ASSERT_EQ(0, testing_support::RunProgram("/usr/bin/touch", {"-d", "2030-01-01 00:00:00", notes}).exitCode);
  ASSERT_EQ(0, chmod(notes.c_str(), 0));
  run = testing_support::RunProgram(vx, {"index", index_, tree_}, options);
  ASSERT_EQ(0, run.exitCode) << run.errors;
  EXPECT_NE(std::string::npos, run.output.find("0 removed, 1 not documents, 1 unreadable")) << run.output;
  EXPECT_NE(std::string::npos, run.errors.find(notes + ": cannot be read")) << run.errors;
  EXPECT_NE(std::string::npos, Search("herring", vx::kExitOk).find(notes));
}

// Zones are 16 bits: element paths beyond the last field number they can
// hold lose their field, never their words.
TEST_F(Vx, WordsOfElementPathsBeyondTheLastFieldAreKept) {
  constexpr int kPaths = 0x10000 + 40;
  std::string xml = "<r>";
  for (int i = 0; i < kPaths; ++i) {
    std::string n = std::to_string(i);
    xml += "<e" + n + ">w" + n + "</e" + n + ">";
  }
  WriteFile(tree_ + "/sub/many.xml", xml + "</r>");
  vx::IndexOptions o;
  o.index = index_;
  o.roots = {tree_};
  vx::IndexStats s;
  std::ostringstream err;
  ASSERT_EQ(vx::kExitOk, vx::BuildIndex(o, &s, err));
  EXPECT_NE(std::string::npos, err.str().find("many.xml: the index has no room for more element paths"))
      << err.str();
  // Words of every element are found, those of the first paths also inside
  // their field.
  for (int i : {0, 1000, 0xFFF0, kPaths - 1}) {
    std::string n = std::to_string(i);
    SCOPED_TRACE(n);
    EXPECT_NE(std::string::npos, Search("w" + n, vx::kExitOk).find("many.xml"));
  }
  EXPECT_NE(std::string::npos, Search("/r/e1000[w1000]", vx::kExitOk).find("many.xml"));
  Search("/r/e1000[w1001]", vx::kExitNothingFound);
  Search("/r/e1001[w1000]", vx::kExitNothingFound);
  // Another update adds no fields either, and keeps those there are.
  WriteFile(tree_ + "/more.xml", "<other><e1000>w1000 late</e1000></other>");
  err.str("");
  ASSERT_EQ(vx::kExitOk, vx::BuildIndex(o, &s, err));
  EXPECT_EQ(1u, s.added);
  EXPECT_NE(std::string::npos, err.str().find("more.xml: the index has no room")) << err.str();
  EXPECT_NE(std::string::npos, Search("late", vx::kExitOk).find("more.xml"));
  EXPECT_NE(std::string::npos, Search("//e1000[w1000]", vx::kExitOk).find("1 record"));
}

TEST_F(Vx, WordsAndStats) {
  vx::IndexStats s;
  ASSERT_EQ(vx::kExitOk, Index(&s));
  std::ostringstream out, err;
  EXPECT_EQ(vx::kExitOk, vx::RunWords(index_, "ca*", out, err));
  EXPECT_EQ("car\ncash\n", out.str());
  EXPECT_EQ(vx::kExitUsage, vx::RunWords(index_, "car", out, err));
  std::ostringstream stats;
  EXPECT_EQ(vx::kExitOk, vx::RunStats(index_, stats, err));
  EXPECT_NE(std::string::npos, stats.str().find("fields:          2")) << stats.str();
  std::ostringstream none;
  EXPECT_EQ(vx::kExitFailure, vx::RunStats(dir_ + "/nothing", none, err));
}

TEST_F(Vx, ProgramHelpAndUsageErrors) {
  const std::string vx = SUITE_BINARY_DIR "/bin/vx";
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"--help"}, 0},
      {{}, 2},
      {{"frobnicate"}, 2},
      {{"search", "onlyone"}, 2},
      {{"search", dir_ + "/none", "word"}, 3},
  };
  for (const Case& c : cases) {
    std::string line = "vx";
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE(line);
    EXPECT_EQ(testing_support::RunProgram(vx, c.args).exitCode, c.exitCode);
  }
}

TEST(DocumentTypes, ByExtensionThenByContent) {
  EXPECT_EQ(vx::DocumentType::kHtml, vx::TypeOfFile("/x/A.HTM"));
  EXPECT_EQ(vx::DocumentType::kXml, vx::TypeOfFile("/x/a.svg"));
  EXPECT_EQ(vx::DocumentType::kNone, vx::TypeOfFile("/x/a.gz"));
  // A file whose bytes decide, but cannot be read, is not taken for no document.
  int error = 0;
  EXPECT_EQ(vx::DocumentType::kUnreadable, vx::TypeOfFile("/x/missing", &error));
  EXPECT_EQ(ENOENT, error);
}

}  // namespace
