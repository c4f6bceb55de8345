// The index command: walks the roots, hands each changed document to the
// parser of its type and puts its words; removes records of vanished files.
#include "indexer.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "IndexObject.h"
#include "Parser.h"
#include "char_table.h"
#include "document_types.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/error_text.h"
#include "platform/file_info.h"
#include "platform/file_time.h"
#include "platform/interrupt.h"
#include "platform/path_util.h"

namespace vx {

namespace {

constexpr char kDateMarker[] = "<DATE>";
constexpr size_t kMaxRecordName = 0x7FFF;
// A record put and removed at once when an index is created: its zone above
// 255 sets two-byte zones before any posting is merged, so that XML element
// paths of later updates can always become fields.
constexpr char kZoneWidthRecord[] = ".vx-zone-width";
// The largest zone, so the largest field number words can carry.
constexpr int32_t kLargestField = 0xFFFF;

std::string Trimmed(const std::string& s) {
  std::string t = s;
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
  return t;
}

bool IsDate(const char* w, size_t n) { return n == 10 && w[2] == '/' && w[5] == '/'; }

struct Parsers {
  Parser* html = nullptr;
  Parser* text = nullptr;
  Parser* xml = nullptr;
  ~Parsers() {
    DestroyHtmlParser(html);
    DestroyTextParser(text);
    DestroyXmlParser(xml);
  }
};

class Indexer {
 public:
  Indexer(const IndexOptions& options, IndexStats* stats, std::ostream& err)
      : options_(options), stats_(*stats), err_(err) {}
  ~Indexer() { DestroyIndexObject(index_); }

  int Run() {
    if (int code = OpenIndex()) return code;
    const unsigned char* table = index_->GetAlpha();
    int maxLen = index_->MaxWordLen(), minLen = index_->MinWordLen();
    parsers_.html = CreateHtmlParserEx(table, maxLen, minLen, 1);
    parsers_.text = CreateTextParserEx(table, maxLen, minLen, 1);
    parsers_.xml = CreateXmlParserEx(table, maxLen, minLen, 1);
    if (!parsers_.html || !parsers_.text || !parsers_.xml) {
      err_ << "vx: out of memory creating the parsers\n";
      return kExitFailure;
    }
    std::vector<std::string> roots;
    for (const std::string& root : options_.roots) {
      std::string absolute;
      if (int e = platform::AbsolutePath(root, &absolute).systemError()) {
        err_ << "vx: " << root << ": " << Trimmed(platform::ErrorText(e)) << "\n";
        return kExitFailure;
      }
      roots.push_back(absolute);
    }
    (void)platform::AbsolutePath(options_.index, &indexAbsolute_);
    for (const std::string& root : roots) {
      if (int code = Walk(root, 0)) return code;
      if (platform::InterruptRequested() || writeFailed_) break;
    }
    if (options_.prune && !platform::InterruptRequested() && !writeFailed_) Prune(roots);
    ShowProgress(true);
    // Called after every bucket merged: shows the merge, and lets an
    // interruption stop it.
    SetIndexProgressCallback(index_, &Indexer::MergeProgress, this);
    // Stopped during the walk: not every file was looked at.
    const bool walkStopped = platform::InterruptRequested();
    if (walkStopped) StopForInterrupt();
    int ok = index_->CloseIndex();
    if (options_.progress) err_ << "\n";
    if (!ok) {
      err_ << "vx: " << options_.index << ": writing the index failed (error " << index_->GetError() << ")"
           << (options_.safeUpdate ? "; the index is left as it was before this update\n"
                                   : "; build it again with: vx index --rebuild\n");
      return kExitFailure;
    }
    // A signal that came after the merge was too late to stop the update,
    // which is then complete.
    if (discarded_ || walkStopped) {
      err_ << "vx: interrupted; "
           << (discarded_ ? "the index is left as it was before this update\n"
                          : "the index holds the files indexed so far; run the command again to finish\n");
      return kExitFailure;
    }
    return kExitOk;
  }

 private:
  static void MergeProgress(void* user, int32_t stage, int32_t value) {
    auto* self = static_cast<Indexer*>(user);
    if (platform::InterruptRequested()) self->StopForInterrupt();
    if (stage == VARNIX_PROGRESS_MERGE && self->options_.progress) {
      self->err_ << "\rmerging postings: bucket " << value + 1 << "/128   " << std::flush;
    }
  }

  // A safe update is dropped whole; one in place cannot be, and finishes
  // with the files indexed so far (their records are whole: the walk stops
  // between files).
  void StopForInterrupt() {
    if (!discarded_ && options_.safeUpdate && DiscardIndexChanges(index_)) discarded_ = true;
  }

  int OpenIndex() {
    index_ = CreateIndexObject(options_.index.c_str(), options_.safeUpdate ? 1 : 0);
    if (!index_ || index_->GetError()) {
      err_ << "vx: " << options_.index << ": not a usable index path\n";
      return kExitFailure;
    }
    platform::FileInfo info;
    bool exists = platform::GetFileInfo(options_.index + "/000.STS", &info).ok();
    if (!exists || options_.rebuild) {
      // The new index is committed empty first, so that the update that
      // fills it is an ordinary update that can be undone.
      if (int code = CreateIndex()) return code;
      if (!index_->CloseIndex()) {
        err_ << "vx: " << options_.index << ": cannot create the index (error " << index_->GetError() << ")\n";
        return kExitFailure;
      }
    }
    if (!index_->OpenIndex(3, nullptr, nullptr, 0, 0, 0)) {
      err_ << "vx: " << options_.index << ": " << OpenErrorText(options_.index, index_->GetError()) << "\n";
      return kExitFailure;
    }
    if (!index_->BeginWrite()) {
      err_ << "vx: " << options_.index
           << ": cannot write to the index: another process is writing to it, or its files cannot be copied"
              " (disk full?)\n";
      return kExitFailure;
    }
    LoadFields();
    return 0;
  }

  int CreateIndex() {
    if (!index_->OpenIndex(2, "default", DefaultCharTable(), options_.maxWordLength, options_.minWordLength, 0)) {
      err_ << "vx: " << options_.index << ": cannot create the index (error " << index_->GetError() << ")\n";
      return kExitFailure;
    }
    if (!options_.stopWordsFile.empty()) {
      std::ifstream in(options_.stopWordsFile);
      if (!in) {
        err_ << "vx: " << options_.stopWordsFile << ": cannot read the stop words\n";
        return kExitFailure;
      }
      std::string w;
      while (in >> w) {
        if (w.size() <= 255) index_->PutWord(w.data(), static_cast<uint8_t>(w.size()), 0, 0);
      }
    }
    index_->PutRecord(kZoneWidthRecord, sizeof kZoneWidthRecord - 1, 0, 0);
    index_->PutWord("zone", 4, 0, 0xFFFF);
    index_->RemoveRecord(kZoneWidthRecord, sizeof kZoneWidthRecord - 1);
    return 0;
  }

  int Walk(const std::string& path, int depth) {
    platform::FileInfo info;
    if (int e = platform::GetLinkInfo(path, &info).systemError()) {
      err_ << "vx: " << path << ": " << Trimmed(platform::ErrorText(e)) << "\n";
      ++stats_.failed;
      return 0;
    }
    if (info.kind == platform::FileKind::kDirectory) {
      if (path == indexAbsolute_) return 0;  // never index the index
      platform::DirectoryReader reader;
      if (int e = platform::DirectoryReader::Open(path, &reader).systemError()) {
        err_ << "vx: " << path << ": " << Trimmed(platform::ErrorText(e)) << "\n";
        ++stats_.failed;
        return 0;
      }
      std::vector<std::string> names;
      platform::DirectoryEntry entry;
      while (reader.Next(&entry).ok()) {
        if (entry.name != "." && entry.name != "..") names.push_back(entry.name);
      }
      std::sort(names.begin(), names.end());
      for (const std::string& name : names) {
        if (platform::InterruptRequested() || writeFailed_) return 0;
        if (int code = Walk(path == "/" ? "/" + name : path + "/" + name, depth + 1)) return code;
      }
      return 0;
    }
    if (info.kind != platform::FileKind::kRegular) return 0;
    // Between files: every record put is whole.
    if (platform::InterruptRequested() || writeFailed_) return 0;
    ++stats_.seen;
    seen_.insert(path);
    IndexFile(path, info);
    ShowProgress(false);
    return 0;
  }

  void IndexFile(const std::string& path, const platform::FileInfo& info) {
    if (path.size() > kMaxRecordName) {
      ++stats_.ignored;
      return;
    }
    int32_t stamp = StampOf(info.lastWriteTime);
    int32_t old = 0;
    bool known = index_->GetRecordStamp(path.data(), static_cast<int32_t>(path.size()), &old) == 1;
    if (known && old == stamp) {
      ++stats_.unchanged;
      return;
    }
    int readError = 0;
    DocumentType type = info.sizeBytes == 0 ? DocumentType::kNone : TypeOfFile(path, &readError);
    if (type == DocumentType::kUnreadable) {
      // Not known to be no document: an old record stays as it was.
      err_ << "vx: " << path << ": cannot be read: " << Trimmed(platform::ErrorText(readError)) << "\n";
      ++stats_.failed;
      return;
    }
    if (type == DocumentType::kNone) {
      // A file that is no document any more loses its record.
      if (known) index_->RemoveRecord(path.data(), static_cast<int32_t>(path.size()));
      ++stats_.ignored;
      return;
    }
    Parser* parser = type == DocumentType::kHtml ? parsers_.html : type == DocumentType::kXml ? parsers_.xml : parsers_.text;
    ParserWord word{};
    if (!parser->Open(path.c_str(), 0, &word)) {
      err_ << "vx: " << path << ": cannot be read\n";
      ++stats_.failed;
      return;
    }
    uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(info.sizeBytes, UINT32_MAX));
    if (!index_->PutRecord(path.data(), static_cast<uint16_t>(path.size()), stamp, size)) {
      parser->Close();
      if (index_->GetError() == 7) {  // a removed record of this stamp came back
        index_->ClearError();
        ++stats_.unchanged;
        return;
      }
      err_ << "vx: " << path << ": cannot add the record (error " << index_->GetError() << ")\n";
      if (index_->GetError() == 1) writeFailed_ = true;
      index_->ClearError();
      ++stats_.failed;
      return;
    }
    ++(known ? stats_.replaced : stats_.added);
    stats_.bytes += info.sizeBytes;
    int32_t zone = 0;
    bool withoutField = false;
    while (parser->NextWord(&word)) {
      if (type == DocumentType::kXml && word.pathLength > 0) {
        zone = FieldZone(std::string(parser->GetTitle(), word.pathLength));
        withoutField = withoutField || zone == 0;
      }
      if (!index_->PutWord(word.text, word.length, word.number, zone) && index_->GetError() == 1) {
        // The disk is full or a file cannot grow: the update cannot finish.
        writeFailed_ = true;
        break;
      }
      ++stats_.words;
      if (type != DocumentType::kHtml && IsDate(word.text, word.length)) {
        index_->PutWord(kDateMarker, sizeof kDateMarker - 1, word.number, 0);
      }
    }
    parser->Close();
    if (withoutField) {
      err_ << "vx: " << path << ": the index has no room for more element paths (" << kLargestField
           << " at most); words of new paths are indexed without their field\n";
    }
  }

  // The zone of an XML element path: its field number, made a field when it
  // is new. Zones are 16 bits wide, so a path beyond the last field number
  // the zones can hold gets zone 0: its words are indexed, only not as
  // words of that field.
  int32_t FieldZone(const std::string& element) {
    auto it = fields_.find(element);
    if (it != fields_.end()) return it->second;
    int32_t number = 0;
    if (index_->Fields() < kLargestField) {
      number = index_->PutField(element.data(), static_cast<uint16_t>(std::min<size_t>(element.size(), 0xFFFF)));
      if (number <= 0 || number > kLargestField) {
        number = 0;
        index_->ClearError();
      }
    }
    fields_.emplace(element, number);
    return number;
  }

  // The fields an existing index has, so that its paths keep their numbers
  // once no new field fits.
  void LoadFields() {
    const char* name = nullptr;
    uint16_t length = 0;
    int32_t count = index_->Fields();
    for (int32_t i = 0; i < count; ++i) {
      index_->EnumFields(i == 0, &name, &length);
      if (!name) break;
      // The number of a path the index has (PutField adds nothing then).
      int32_t number = index_->PutField(name, length);
      fields_.emplace(std::string(name, length), number > 0 && number <= kLargestField ? number : 0);
    }
    index_->ClearError();
  }

  // Removes the records below the roots whose files were not met.
  void Prune(const std::vector<std::string>& roots) {
    std::vector<std::string> gone;
    const char* name = nullptr;
    uint16_t length = 0;
    for (int32_t r = index_->EnumRecords(1, &name, &length); r == -1; r = index_->EnumRecords(0, &name, &length)) {
      std::string record(name, length);
      if (seen_.count(record)) continue;
      for (const std::string& root : roots) {
        bool below = record == root || (record.size() > root.size() && record.compare(0, root.size(), root) == 0 &&
                                        (root.back() == '/' || record[root.size()] == '/'));
        if (below) {
          gone.push_back(record);
          break;
        }
      }
    }
    for (const std::string& record : gone) {
      if (index_->RemoveRecord(record.data(), static_cast<int32_t>(record.size()))) ++stats_.removed;
    }
  }

  void ShowProgress(bool final) {
    if (!options_.progress) return;
    int64_t now = platform::CurrentUnixMillis();
    if (!final && now - lastShown_ < 200) return;
    lastShown_ = now;
    err_ << "\r" << stats_.seen << " files: " << stats_.added << " new, " << stats_.replaced << " changed, "
         << stats_.unchanged << " unchanged, " << stats_.ignored << " not documents, " << stats_.failed
         << " unreadable; " << stats_.bytes / (1024 * 1024) << " MiB   " << std::flush;
    if (final) err_ << "\n";
  }

  const IndexOptions& options_;
  IndexStats& stats_;
  std::ostream& err_;
  IndexObject* index_ = nullptr;
  Parsers parsers_;
  std::string indexAbsolute_;
  std::set<std::string> seen_;
  std::map<std::string, int32_t> fields_;
  int64_t lastShown_ = 0;
  bool discarded_ = false;
  bool writeFailed_ = false;
};

}  // namespace

std::string OpenErrorText(const std::string& index, int error) {
  switch (error) {
    case 2:
    case 5:
      return "the index is damaged (error " + std::to_string(error) +
             "): an update in place did not finish, or its files were changed; build it again with: vx index "
             "--rebuild " + index + " PATH...";
    case 4: return "the index header cannot be opened (error 4)";
    case 6: return "an index file cannot be opened (error 6)";
    case 8: return "another process is changing the index (error 8); try again";
    default: return "cannot open the index (error " + std::to_string(error) + ")";
  }
}

int32_t StampOf(int64_t lastWriteFileTime) {
  int64_t millis = platform::FileTimeToUnixMillis(lastWriteFileTime);
  return static_cast<int32_t>(static_cast<uint32_t>(millis < 0 ? 0 : millis / 1000));
}

int BuildIndex(const IndexOptions& options, IndexStats* stats, std::ostream& err) {
  *stats = IndexStats{};
  Indexer indexer(options, stats, err);
  return indexer.Run();
}

}  // namespace vx
