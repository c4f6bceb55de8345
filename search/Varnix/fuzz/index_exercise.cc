/*
 * Builds a small index through IndexObject, snapshots its regular files into a FileSet, writes a
 * given set back, then drives reads, searches and writes over whatever is on disk.
 * BuildSampleIndex uses two sessions: a mode 2 open that adds words, records, a field zone and
 * widely spaced positions, then a mode 3 reopen that adds and removes records. WriteFiles first
 * removes regular files whose names are not in the set and then writes the set. ExerciseIndex
 * returns the open error, or 0 if the open worked, and caps each enumeration at 1000 steps.
 */
#include "index_exercise.h"

#include "IndexObject.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_info.h"

namespace varnix_fuzz {
namespace {

// Digits and lowercase letters map to themselves, uppercase maps to lowercase (+32), and every
// other byte maps to 0. The static table is refilled with the same values on each call.
const unsigned char* Table() {
  static unsigned char table[256] = {};
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<unsigned char>(c + 32);
  return table;
}

void Put(IndexObject* o, const char* word, int32_t position, int32_t zone = 0) {
  std::string w(word);
  o->PutWord(w.data(), static_cast<uint8_t>(w.size()), position, zone);
}

void Record(IndexObject* o, const std::string& name, int32_t stamp) {
  // Every record gets size 1000; only the name and stamp vary.
  o->PutRecord(name.data(), static_cast<uint16_t>(name.size()), stamp, 1000);
}

}  // namespace

FileSet BuildSampleIndex(const std::string& dir) {
  IndexObject* o = CreateIndexObject(dir.c_str(), 0);
  o->OpenIndex(2, "english", Table(), 40, 2, 3);
  Put(o, "the", 0);
  Put(o, "and", 0);
  Record(o, "/mail/inbox/1.eml", 1);
  // The returned zone is passed with the next two words to place them under /mail/subject.
  int32_t zone = o->PutField("/mail/subject", 13);
  Put(o, "hello", 0, zone);
  Put(o, "world", 1, zone);
  Put(o, "the", 2);
  Put(o, "12/03/2024", 3);
  // The date-like word and "<DATE>" share position 3.
  Put(o, "<DATE>", 3);
  Record(o, "/mail/inbox/2.eml", 2);
  Put(o, "hello", 0);
  Put(o, "again", 300);
  // Positions jump to 300 and 70000, past the 255 and 65535 that one and two bytes can hold.
  Put(o, "worlds", 70000);
  o->CloseIndex();
  // The reopen adds a record and removes 2.eml after the first close, so the files hold changes
  // from two sessions.
  o->OpenIndex(3, nullptr, nullptr, 0, 0, 0);
  Record(o, "/mail/sent/3.eml", 3);
  Put(o, "hello", 0);
  Put(o, "sent", 1);
  o->PutField("/mail/body", 10);
  o->RemoveRecord("/mail/inbox/2.eml", 17);
  o->CloseIndex();
  DestroyIndexObject(o);

  FileSet files;
  platform::DirectoryReader reader;
  if (!platform::DirectoryReader::Open(dir, &reader).ok()) return files;
  platform::DirectoryEntry e;
  while (reader.Next(&e).ok()) {
    // Only regular files are collected, keyed by name.
    if (e.kind != platform::FileKind::kRegular) continue;
    platform::File f;
    if (!platform::File::OpenForReading(dir + "/" + e.name, &f).ok()) continue;
    platform::FileInfo info;
    (void)f.Info(&info);
    std::vector<unsigned char> bytes(info.sizeBytes);
    size_t got = 0;
    (void)f.ReadFully(bytes.data(), bytes.size(), &got);
    files[e.name] = std::move(bytes);
  }
  return files;
}

void WriteFiles(const std::string& dir, const FileSet& files) {
  platform::DirectoryReader reader;
  if (platform::DirectoryReader::Open(dir, &reader).ok()) {
    platform::DirectoryEntry e;
    while (reader.Next(&e).ok()) {
      // Regular files missing from the set are removed first, so files left from an earlier case
      // do not stay in the directory.
      if (e.kind == platform::FileKind::kRegular && !files.count(e.name)) (void)platform::RemoveFile(dir + "/" + e.name);
    }
  }
  (void)platform::MakeDirectory(dir);
  for (const auto& [name, bytes] : files) {
    platform::File f;
    if (platform::File::Create(dir + "/" + name, &f).ok()) (void)f.Write(bytes.data(), bytes.size());
  }
}

int ExerciseIndex(const std::string& dir) {
  IndexObject* o = CreateIndexObject(dir.c_str(), 0);
  if (!o) return -1;
  int openError = 0;
  // A failed open destroys the object and returns GetError's code.
  if (!o->OpenIndex(3, nullptr, nullptr, 0, 0, 0)) {
    openError = o->GetError();
    DestroyIndexObject(o);
    return openError;
  }
  const char* name;
  uint16_t length;
  // first is 1 on the first call and 0 after it; the walk continues while EnumRecords returns -1
  // and stops after 1000 records.
  for (int i = 0, first = 1; i < 1000 && o->EnumRecords(first, &name, &length) == -1; ++i, first = 0) {
    int32_t stamp, slot;
    o->GetRecordStamp(name, length, &stamp);
    o->FindRecord(name, length, &slot);
  }
  int fields = o->Fields();
  // i == 0 starts the field enumeration, which runs Fields() + 1 times, capped at 1000.
  for (int i = 0; i <= fields && i < 1000; ++i) o->EnumFields(i == 0, &name, &length);
  const char* word;
  uint8_t wordLength;
  for (const char* pattern : {"", "*o*", "he*", "*ld", "*2024"}) {
    // The pattern is passed only on the first call; nullptr continues the same enumeration.
    for (int i = 0; i < 1000 && o->EnumWords(i == 0 ? pattern : nullptr, &word, &wordLength) == -1; ++i) {
      o->IsStopWord(word, wordLength);
    }
  }
  for (const char* w : {"the", "hello", "world", "/mail", "12/03/2024"}) {
    o->IsStopWord(w, static_cast<uint8_t>(std::string(w).size()));
  }
  o->Records();
  o->Words();
  o->UniqWords();
  // Searching the damaged index: every term kind reads its own files.
  for (const char* query : {"hello", "hello world", "the world", "he* | *ld", "*o*", "^hello", "hello ,3, sent",
                            "/mail/subject[hello]", "//body[sent]", "<01/01/2000 31/12/2030>", "[hello[world]again]"}) {
    int32_t count = 0, hits = 0;
    // Failed searches are skipped; the results are sorted with mode 2 and at most 1000 are read.
    if (!o->Search(query, &count, &hits)) continue;
    o->SortResults(2);
    for (int32_t i = 0; i < count && i < 1000; ++i) {
      const Hit* h = nullptr;
      int32_t n = 0;
      int32_t stamp = 0;
      o->GetResult(static_cast<uint32_t>(i), &name, &length, &stamp);
      o->GetResultHits(static_cast<uint32_t>(i), &h, &n);
      // Every hit's position is read, touching the hit array up to n.
      for (int32_t k = 0; k < n; ++k) (void)h[k].position;
    }
  }
  // Writing over the damaged index: lookups, growth and the merge.
  if (o->BeginWrite()) {
    std::string r = "/mail/inbox/1.eml";
    o->PutRecord(r.data(), static_cast<uint16_t>(r.size()), 9, 10);
    Put(o, "hello", 0);
    Put(o, "fresh", 1, 2);
    o->PutField("/mail/subject", 13);
    o->RemoveFolder("/mail/inbox", 11);
    o->RestoreRecord(r.data(), static_cast<int32_t>(r.size()), 9);
  }
  o->CloseIndex();
  DestroyIndexObject(o);
  // openError is still 0 here, so a run that gets this far returns 0.
  return openError;
}

}  // namespace varnix_fuzz
