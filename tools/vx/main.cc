// vx: a full-text index of directory trees, built, updated and searched from
// the command line.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "indexer.h"
#include "platform/interrupt.h"
#include "platform/path_util.h"
#include "query_commands.h"

namespace {

constexpr char kUsage[] =
    "usage: vx COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "  vx index [OPTIONS] INDEX PATH...   build or update the index in directory INDEX\n"
    "      from the files below each PATH (HTML, XML and text files; other files\n"
    "      are skipped). Unchanged files (same modification time) are skipped,\n"
    "      changed ones indexed again, records of vanished files removed.\n"
    "      --in-place         change the index files directly: faster, but an update\n"
    "                         that does not finish leaves the index damaged (the\n"
    "                         default works on copies and commits them at the end,\n"
    "                         so Ctrl-C, a crash or a full disk keeps the index as\n"
    "                         it was; --safe asks for that explicitly)\n"
    "      --rebuild          build the index anew (a damaged one, or new word lengths)\n"
    "      --keep             keep records of files that are gone\n"
    "      --stop-words FILE  words never indexed (only when the index is new)\n"
    "      --min N, --max N   word lengths indexed (new index; default 2 and 64)\n"
    "      --progress / --quiet   force or silence the progress display\n"
    "  vx search [OPTIONS] INDEX QUERY    list the records that match QUERY\n"
    "      --sort score|name|none  (default score, highest first)\n"
    "      --reverse          the other way round\n"
    "      --limit N          show at most N records\n"
    "      --positions        list the word position of every hit\n"
    "      --excerpts[=N]     show up to N excerpts (default 2) around the hits\n"
    "  vx words INDEX PATTERN             words matching abc*, *abc or *abc*\n"
    "                                     (\"\" lists the stop words)\n"
    "  vx stats INDEX                     the index's counters\n"
    "\n"
    "Query language:\n"
    "  word  wor*  *ord  *or*     a word; words by prefix, suffix or part\n"
    "  a b                        phrase: b right after a (stop words keep their place)\n"
    "  a & b   a | b   ^a         and, or, not\n"
    "  a ,N, b                    near: b begins fewer than N words after a\n"
    "  ( ... )                    grouping; operators apply left to right\n"
    "  /html/body[q]  //title[q]  q inside XML elements of that path\n"
    "  <01/01/2020 31/12/2020>    dates (dd/mm/yyyy) in the range\n"
    "  [a[b]c]                    b between a and c\n"
    "\n"
    "Exit status: 0 success, 1 nothing found, 2 usage or query error, 3 failure\n"
    "(an interrupted update included).\n";

int Usage(const std::string& message) {
  std::cerr << "vx: " << message << "\n(vx --help for help)\n";
  return vx::kExitUsage;
}

bool ParseNumber(const char* text, long* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < 0) return false;
  *out = v;
  return true;
}

int Index(const std::vector<std::string>& args) {
  vx::IndexOptions o;
  o.progress = platform::IsTerminal(2);
  bool quiet = false;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](long* v) { return i + 1 < args.size() && ParseNumber(args[++i].c_str(), v); };
    long v = 0;
    if (a == "--safe") {
      o.safeUpdate = true;
    } else if (a == "--in-place") {
      o.safeUpdate = false;
    } else if (a == "--rebuild") {
      o.rebuild = true;
    } else if (a == "--keep") {
      o.prune = false;
    } else if (a == "--progress") {
      o.progress = true;
    } else if (a == "--quiet") {
      o.progress = false;
      quiet = true;
    } else if (a == "--stop-words") {
      if (i + 1 >= args.size()) return Usage("--stop-words needs a file");
      o.stopWordsFile = args[++i];
    } else if (a == "--min" || a == "--max") {
      if (!value(&v) || v < 1 || v > 100) return Usage(a + " needs a length from 1 to 100");
      (a == "--min" ? o.minWordLength : o.maxWordLength) = static_cast<uint32_t>(v);
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() < 2) return Usage("index needs an index directory and at least one path");
  if (o.minWordLength > o.maxWordLength) return Usage("--min is above --max");
  o.index = positional[0];
  o.roots.assign(positional.begin() + 1, positional.end());
  // Ctrl-C and SIGTERM stop the update cleanly instead of killing it.
  platform::CatchInterrupts();
  vx::IndexStats s;
  int code = vx::BuildIndex(o, &s, std::cerr);
  if (!quiet) {
    std::cout << s.seen << " files: " << s.added << " added, " << s.replaced << " changed, " << s.unchanged
              << " unchanged, " << s.removed << " removed, " << s.ignored << " not documents, " << s.failed
              << " unreadable; " << s.words << " words\n";
  }
  return code;
}

int Search(const std::vector<std::string>& args) {
  vx::SearchOptions o;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    long v = 0;
    if (a == "--sort") {
      if (i + 1 >= args.size()) return Usage("--sort needs score, name or none");
      const std::string& s = args[++i];
      if (s == "score") o.sort = vx::SortOrder::kScore;
      else if (s == "name") o.sort = vx::SortOrder::kName;
      else if (s == "none") o.sort = vx::SortOrder::kNone;
      else return Usage("--sort needs score, name or none");
    } else if (a == "--reverse") {
      o.reverse = true;
    } else if (a == "--limit") {
      if (i + 1 >= args.size() || !ParseNumber(args[++i].c_str(), &v)) return Usage("--limit needs a number");
      o.limit = v;
    } else if (a == "--positions") {
      o.positions = true;
    } else if (a == "--excerpts") {
      o.excerpts = 2;
    } else if (a.rfind("--excerpts=", 0) == 0) {
      if (!ParseNumber(a.c_str() + 11, &v) || v > 1000) return Usage("--excerpts=N needs a number");
      o.excerpts = static_cast<int>(v);
    } else if (a == "--") {
      positional.insert(positional.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    } else if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
      return Usage("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return Usage("search needs an index directory and one query (quote it)");
  o.index = positional[0];
  o.query = positional[1];
  o.leaveToExit = true;
  return vx::RunSearch(o, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("a command is needed: index, search, words or stats");
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return vx::kExitOk;
  }
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return vx::kExitOk;
    }
  }
  if (command == "index") return Index(args);
  if (command == "search") return Search(args);
  if (command == "words") {
    if (args.size() != 2) return Usage("words needs an index directory and a pattern");
    return vx::RunWords(args[0], args[1], std::cout, std::cerr);
  }
  if (command == "stats") {
    if (args.size() != 1) return Usage("stats needs an index directory");
    return vx::RunStats(args[0], std::cout, std::cerr);
  }
  return Usage("unknown command " + command);
}
