#include "query_commands.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "IndexObject.h"
#include "excerpts.h"
#include "indexer.h"
#include "platform/file_info.h"

namespace vx {

namespace {

struct Closer {
  void operator()(IndexObject* o) const { DestroyIndexObject(o); }
};
using IndexPtr = std::unique_ptr<IndexObject, Closer>;

// Opens an existing index for reading; null after a message.
IndexPtr OpenForReading(const std::string& index, std::ostream& err) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(index + "/000.STS", &info).ok()) {
    err << "vx: " << index << ": no index here (build one with: vx index " << index << " DIR)\n";
    return nullptr;
  }
  IndexPtr o(CreateIndexObject(index.c_str(), 0));
  if (!o || o->GetError() || !o->OpenIndex(3, nullptr, nullptr, 0, 0, 0)) {
    err << "vx: " << index << ": " << OpenErrorText(index, o ? o->GetError() : 1) << "\n";
    return nullptr;
  }
  return o;
}

std::string Describe(int error) {
  switch (error) {
    case 0: return "the query is not valid (unbalanced brackets, an operator without operand, or a bad date)";
    case 1: return "out of memory";
    case 2: return "the index is damaged";
    case 6: return "a posting file cannot be read";
    case 8: return "the index is being changed by another process; try again";
    case 10: return "the query holds only stop words";
    default: return "search failed (error " + std::to_string(error) + ")";
  }
}

}  // namespace

int RunSearch(const SearchOptions& options, std::ostream& out, std::ostream& err) {
  IndexPtr o = OpenForReading(options.index, err);
  if (!o) return kExitFailure;
  int32_t count = 0, hits = 0;
  if (!o->Search(options.query.c_str(), &count, &hits)) {
    int e = o->GetError();
    err << "vx: " << Describe(e) << "\n";
    return e == 0 || e == 10 ? kExitUsage : kExitFailure;
  }
  o->SortResults(options.sort == SortOrder::kName ? 1 : options.sort == SortOrder::kScore ? 2 : 0);
  out << count << (count == 1 ? " record, " : " records, ") << hits << (hits == 1 ? " hit\n" : " hits\n");
  long shown = options.limit < 0 ? count : std::min<long>(options.limit, count);
  char line[64];
  for (long k = 0; k < shown; ++k) {
    uint32_t i = static_cast<uint32_t>(options.reverse ? count - 1 - k : k);
    const char* name = nullptr;
    uint16_t length = 0;
    int32_t stamp = 0, n = 0;
    const Hit* h = nullptr;
    float score = 0;
    o->GetResult(i, &name, &length, &stamp);
    o->GetResultHits(i, &h, &n);
    GetResultScore(o.get(), i, &score);
    std::snprintf(line, sizeof line, "%9.3f %6d  ", static_cast<double>(score), n);
    std::string path(name, length);
    out << line << path << "\n";
    if (options.positions && n > 0) {
      out << "    at";
      for (int32_t k2 = 0; k2 < n; ++k2) {
        out << (k2 ? ", " : " ") << h[k2].position;
        if (h[k2].span > 1) out << "+" << h[k2].span;
      }
      out << "\n";
    }
    if (options.excerpts > 0 && n > 0) {
      platform::FileInfo info;
      if (!platform::GetFileInfo(path, &info).ok()) {
        out << "    (file no longer there)\n";
        continue;
      }
      if (StampOf(info.lastWriteTime) != stamp) out << "    (file changed since it was indexed)\n";
      for (const std::string& e :
           Excerpts(path, o->GetAlpha(), o->MaxWordLen(), o->MinWordLen(), h, n, options.excerpts)) {
        out << "    " << e << "\n";
      }
    }
  }
  // A reader changes nothing: its many mappings go with the process, which
  // saves unmapping them one by one on the way out.
  if (options.leaveToExit) (void)o.release();
  return count > 0 ? kExitOk : kExitNothingFound;
}

int RunWords(const std::string& index, const std::string& pattern, std::ostream& out, std::ostream& err) {
  IndexPtr o = OpenForReading(index, err);
  if (!o) return kExitFailure;
  if (!pattern.empty() && pattern.front() != '*' && pattern.back() != '*') {
    err << "vx: a word pattern begins or ends with '*' (empty: the stop words)\n";
    return kExitUsage;
  }
  const char* word = nullptr;
  uint8_t length = 0;
  long found = 0;
  for (int32_t r = o->EnumWords(pattern.c_str(), &word, &length); r == -1; r = o->EnumWords(nullptr, &word, &length)) {
    out << std::string(word, length) << "\n";
    ++found;
  }
  if (found == 0 && !pattern.empty() && pattern.find_first_not_of('*') == std::string::npos) {
    err << "vx: the pattern needs at least one character besides '*'\n";
    return kExitUsage;
  }
  return found > 0 ? kExitOk : kExitNothingFound;
}

int RunStats(const std::string& index, std::ostream& out, std::ostream& err) {
  IndexPtr o = OpenForReading(index, err);
  if (!o) return kExitFailure;
  out << "language:        " << (o->GetLangName() ? o->GetLangName() : "") << "\n"
      << "records:         " << o->Records() << " (" << o->Removed() << " removed)\n"
      << "fields:          " << o->Fields() << "\n"
      << "distinct words:  " << o->UniqWords() << "\n"
      << "postings:        " << o->Words() << "\n"
      << "documents:       " << o->RecordsSize() << " KiB\n"
      << "word text:       " << o->WordsSize() << " KiB\n"
      << "word lengths:    " << o->MinWordLen() << " to " << o->MaxWordLen() << "\n";
  return kExitOk;
}

}  // namespace vx
