#include "searcher/evidence_index.h"

#include <cinttypes>
#include <cstdio>

#include "searcher/escape_xml.h"

namespace searcher {
namespace {

constexpr size_t kFlushThresholdBytes = 64 * 1024;

}  // namespace

void IndexOutput::Write(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= kFlushThresholdBytes) Flush();
}

void IndexOutput::Flush() {
  if (buffer_.empty()) return;
  if (error_.ok()) error_ = file_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
}

std::string IndexHeader(std::string_view name, int64_t startUnixMillis) {
  std::string h;
  h += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  h += "<!DOCTYPE EvidenceIndex SYSTEM \"EvidenceIndex.dtd\">\r\n";
  h += "<!--\r\n";
  h += "    Document   : ";
  h += name;
  h += ".eidx\r\n";
  h += "    Created on : \r\n";
  h += "    Author     : Quillon\r\n";
  h += "    Description:\r\n";
  h += "        File entry information.\r\n";
  h += "-->\r\n";
  h += "\r\n";
  char line[96];
  std::snprintf(line, sizeof line, "<EvidenceIndex version=\"1.0\" TimeSortStart=\"%" PRId64 "\">\r\n", startUnixMillis);
  h += line;
  h += "<StandardHeader Header = \"\"/>\r\n";
  h += "<SpecificHeader Header = \"\"/>\r\n";
  return h;
}

void WriteFileElement(IndexOutput& out, int64_t fileNumber, std::string_view fileName, std::string_view directoryPath,
                      std::string_view relativeDirectoryPath, std::string_view digest, uint32_t typeCode,
                      bool encrypted, std::string_view timeSizeText) {
  const std::string name = EscapeXml(fileName);
  std::string e;
  e.reserve(512 + 2 * name.size() + 2 * directoryPath.size());
  e += "<File FileNumber=\"";
  e += std::to_string(fileNumber);
  e += "\" VolumeNumber=\"0\" OrigName=\"";
  e += name;
  e += "\" OrigPath=\"";
  e += EscapeXml(directoryPath);
  e += "\" FOCHHit=\"False\" LocalPath=\"";
  e += EscapeXml(relativeDirectoryPath);
  e += "\" Category=\"MISC\" Encrypted=\"";
  e += encrypted ? "True" : "False";
  e += "\" LocalName=\"";
  e += name;
  char type[16];
  std::snprintf(type, sizeof type, "0x%x", typeCode);
  e += "\" FileType=\"";
  e += type;
  e += "\" MD5Hash=\"";
  e += digest.substr(0, 32);
  e += "\" IncidentCounter=\"0\" Deleted=\"False\" ";
  e += timeSizeText;
  e += " ClusterMap=\"\"/>\r\n";
  out.Write(e);
}

}  // namespace searcher
