#include "index_commit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "index_format.h"
#include "log_file.h"
#include "platform/durable_write.h"
#include "platform/file.h"
#include "platform/file_info.h"
#include "segment.h"
#include "status_errno.h"

namespace varnix {

namespace {

constexpr char kMarkerHead[] = "varnix commit 1\n";
constexpr char kMarkerEnd[] = "end\n";

// Copies `size` bytes of `from` over `to` in place (never emptying it first:
// readers that have it mapped must not see it shorter) and cuts it to
// `size`; the caller flushes.
int CopyBack(const std::string& from, const std::string& to, uint64_t size) {
  platform::File in;
  if (int err = ErrnoOf(platform::File::OpenForReading(from, &in))) return err;
  platform::File out;
  if (int err = ErrnoOf(platform::File::OpenOrCreate(to, &out))) return err;
  std::vector<unsigned char> buffer(1 << 20);
  for (uint64_t done = 0; done < size;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - done));
    size_t got = 0;
    if (int err = ErrnoOf(in.ReadFullyAt(done, buffer.data(), n, &got))) return err;
    if (got != n) return EIO;
    if (int err = ErrnoOf(out.WriteAt(done, buffer.data(), n))) return err;
    done += n;
  }
  return ErrnoOf(out.Truncate(size));
}

}  // namespace

std::string OriginalOfCopy(const std::string& copyName) {
  if (copyName.size() != 7 || copyName[3] != '_') return std::string();
  for (int i = 0; i < 3; ++i) {
    if (copyName[i] < '0' || copyName[i] > '9') return std::string();
  }
  std::string ext = copyName.substr(4);
  for (const char* known : {kExtHeader, kExtWordTable, kExtWordHash, kExtPostings, kExtRecordChunk, kExtRecordHash,
                            kExtFieldTable}) {
    if (ext == known) return copyName.substr(0, 3) + "." + ext;
  }
  return std::string();
}

std::string EncodeCommitMarker(const std::vector<CommitEntry>& entries) {
  std::string text = kMarkerHead;
  for (const CommitEntry& e : entries) text += e.copyName + " " + std::to_string(e.size) + "\n";
  text += kMarkerEnd;
  return text;
}

bool DecodeCommitMarker(const std::string& text, std::vector<CommitEntry>* entries) {
  entries->clear();
  const size_t headLength = sizeof kMarkerHead - 1;
  const size_t endLength = sizeof kMarkerEnd - 1;
  if (text.size() < headLength + endLength || text.compare(0, headLength, kMarkerHead) != 0 ||
      text.compare(text.size() - endLength, endLength, kMarkerEnd) != 0)
    return false;
  size_t at = headLength;
  const size_t stop = text.size() - endLength;
  while (at < stop) {
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos || eol > stop) return false;
    std::string line = text.substr(at, eol - at);
    at = eol + 1;
    size_t space = line.find(' ');
    if (space == std::string::npos) return false;
    CommitEntry e;
    e.copyName = line.substr(0, space);
    if (OriginalOfCopy(e.copyName).empty()) return false;
    std::string digits = line.substr(space + 1);
    if (digits.empty() || digits.size() > 12) return false;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      e.size = e.size * 10 + static_cast<uint64_t>(c - '0');
    }
    entries->push_back(std::move(e));
  }
  return true;
}

int WriteCommitMarker(const std::string& directory, const std::vector<CommitEntry>& entries) {
  return ErrnoOf(platform::WriteFileAtomically(directory, kCommitMarkerName, EncodeCommitMarker(entries)));
}

int ReadCommitMarker(const std::string& directory, std::vector<CommitEntry>* entries) {
  platform::File file;
  if (int err = ErrnoOf(platform::File::OpenForReading(directory + kCommitMarkerName, &file))) return err;
  platform::FileInfo info;
  if (int err = ErrnoOf(file.Info(&info))) return err;
  // A marker lists at most every file of an index.
  if (info.kind != platform::FileKind::kRegular || info.sizeBytes > 65536) return EINVAL;
  std::string text(static_cast<size_t>(info.sizeBytes), '\0');
  size_t got = 0;
  if (int err = ErrnoOf(file.ReadFully(text.data(), text.size(), &got))) return err;
  if (got != text.size()) return EINVAL;
  return DecodeCommitMarker(text, entries) ? 0 : EINVAL;
}

int CompleteCommit(const std::string& directory, const std::vector<CommitEntry>& entries) {
  // Every copy must be there whole before anything is written: a copy back
  // cannot be undone.
  for (const CommitEntry& e : entries) {
    platform::FileInfo info;
    int err = ErrnoOf(platform::GetLinkInfo(directory + e.copyName, &info));
    if (err == ENOENT) return EINVAL;
    if (err) return err;
    if (info.kind != platform::FileKind::kRegular || info.sizeBytes != e.size) return EINVAL;
  }
  for (const CommitEntry& e : entries) {
    std::string original = directory + OriginalOfCopy(e.copyName);
    if (int err = CopyBack(directory + e.copyName, original, e.size)) {
      LogFailure(err, original);
      return err;
    }
  }
  // Every original on the disk before the marker goes.
  if (int err = ErrnoOf(platform::SyncFileSystem(directory))) return err;
  if (int err = ErrnoOf(platform::RemoveFileDurably(directory, kCommitMarkerName))) return err;
  for (const CommitEntry& e : entries) (void)platform::RemoveFile(directory + e.copyName);
  return 0;
}

}  // namespace varnix
