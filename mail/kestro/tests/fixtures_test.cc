// Whole-store walks of the real sample stores and of the two generated
// stores, checked against facts established outside our code.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "calib_session.h"
#include "common/md5.h"
#include "memory_host.h"
#include "testing/files.h"

namespace kestro_test {
namespace {

const std::string kDir = std::string(SUITE_FIXTURES_DIR) + "/pst/";
constexpr uint32_t kRoot = 0x122;

bool Present(const std::string& name) { return testing_support::Exists(kDir + name); }

std::string Md5(const std::string& s) { return common::Md5::HexOf(s.data(), s.size()); }

// Unicode text of the expected facts to the stores' 8-bit code page 1252.
std::string ToCp1252(const std::string& utf8) {
  static const std::pair<uint32_t, uint8_t> kHigh[] = {
      {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
      {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
      {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
      {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
      {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp;
    int n;
    if (c < 0x80) cp = c, n = 1;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
    else cp = c & 0x07, n = 4;
    for (int k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (cp < 0x100) {
      out += static_cast<char>(cp);
    } else {
      char mapped = '?';
      for (auto [u, b] : kHigh)
        if (u == cp) mapped = static_cast<char>(b);
      out += mapped;
    }
  }
  return out;
}

std::string Str(const nlohmann::json& j) { return j.is_null() ? std::string() : ToCp1252(j.get<std::string>()); }

void CheckMessage(CalibSession& s, uint32_t m, const nlohmann::json& e, const std::string& where) {
  SCOPED_TRACE(where + " / " + e["subject"].get<std::string>());
  EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_SUBJECT).text, Str(e["subject"]));
  // Sender requests prefer the sent-representing values.
  EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_SENDER_NAME).text, Str(e["sent_repr_name"].is_null() ? e["sender_name"] : e["sent_repr_name"]));
  EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_SENDER_ADDRESS).text, Str(e["sent_repr_email"].is_null() ? e["sender_email"] : e["sent_repr_email"]));
  EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_SENT_DATE).text, Str(e["sent"]));
  EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_RECEIVED_DATE).text, Str(e["received"]));
  if (!e["recipients"].empty()) {
    EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_RECIPIENT_NAME).text, Str(e["recipients"][0]["name"]));
    EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_RECIPIENT_ADDRESS).text, Str(e["recipients"][0]["email"]));
  }
  const CalibAnswer body = s.Ask(m, KESTRO_REQUEST_PLAIN_BODY);
  EXPECT_EQ(body.text.empty() ? std::string() : Md5(body.text), Str(e["body_md5"]));
  const CalibAnswer html = s.Ask(m, KESTRO_REQUEST_HTML_BODY);
  EXPECT_EQ(html.text.empty() ? std::string() : Md5(html.text), Str(e["html_md5"]));
  const CalibAnswer headers = s.Ask(m, KESTRO_REQUEST_TRANSPORT_HEADERS);
  EXPECT_EQ(headers.text.empty() ? std::string() : Md5(headers.text), Str(e["transport_headers_md5"]));
  EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_RTF_AS_BYTES).status == KESTRO_OK, e["has_rtf"].get<bool>());

  const auto& attachments = e["attachments"];
  ASSERT_EQ(s.Ask(m, KESTRO_REQUEST_ATTACHMENT_COUNT).words.word3, attachments.size());
  DataChunk separator{1, 0, 1, 0, const_cast<char*>("|")};
  ObjectRequest listWords{};
  listWords.separator = &separator;
  const std::string list = s.Ask(m, KESTRO_REQUEST_ATTACHMENT_LIST, listWords).text;
  std::string expectedList;
  std::vector<uint32_t> embedded;
  size_t at = 0;
  for (size_t i = 0; i < attachments.size(); ++i) {
    const auto& a = attachments[i];
    if (i) expectedList += "|";
    ObjectRequest idWords{};
    idWords.word4 = static_cast<uint32_t>(i);
    const uint32_t id = static_cast<uint32_t>(std::stoul(s.Ask(m, KESTRO_REQUEST_ATTACHMENT_ID, idWords).text));
    if (a.contains("embedded")) {
      // The id of the registered message is in the list: "{ATTMSG}<hex>@...".
      const size_t marker = list.find("{ATTMSG}", at);
      ASSERT_NE(marker, std::string::npos);
      const uint32_t nid = static_cast<uint32_t>(std::stoul(list.substr(marker + 8), nullptr, 16));
      embedded.push_back(nid);
      expectedList += list.substr(marker, list.find('|', marker) - marker);
      continue;
    }
    expectedList += Str(a["long_filename"].is_null() ? a["filename"] : a["long_filename"]);
    const std::string data = s.AttachmentData(m, id);
    EXPECT_EQ(data.size(), a["size"].get<size_t>());
    EXPECT_EQ(Md5(data), a["md5"].get<std::string>());
    at = list.find('|', at) == std::string::npos ? list.size() : list.find('|', at) + 1;
  }
  EXPECT_EQ(list, expectedList);
  size_t k = 0;
  for (const auto& a : attachments)
    if (a.contains("embedded")) CheckMessage(s, embedded[k++], a["embedded"], where + " (embedded)");
}

uint32_t FindFolder(CalibSession& s, uint32_t parent, const std::string& name) {
  for (uint32_t f : s.SubFolders(parent))
    if (s.Ask(f, KESTRO_REQUEST_DISPLAY_NAME).text == name) return f;
  return 0;
}

void CheckFolder(CalibSession& s, uint32_t parent, const nlohmann::json& e, const std::string& where, int* total) {
  const std::string name = Str(e["name"]);
  const uint32_t f = FindFolder(s, parent, name);
  ASSERT_NE(f, 0u) << "folder " << where << "/" << name;
  const std::vector<uint32_t> messages = s.Messages(f);
  ASSERT_EQ(messages.size(), e["messages"].size()) << name;
  for (size_t i = 0; i < messages.size(); ++i) CheckMessage(s, messages[i], e["messages"][i], where + "/" + name);
  *total += static_cast<int>(messages.size());
  for (const auto& sub : e["folders"]) CheckFolder(s, f, sub, where + "/" + name, total);
}

class GeneratedStore : public ::testing::TestWithParam<const char*> {};

// The generated stores come with the facts every reader must report,
// checked by three independent readers (see the fixtures' manifest).
TEST_P(GeneratedStore, MatchesItsExpectedFacts) {
  const std::string name = GetParam();
  if (!Present(name + ".pst")) GTEST_SKIP() << "fixture " << kDir << name << ".pst is absent";
  const nlohmann::json expected = nlohmann::json::parse(testing_support::ReadFile(kDir + name + ".expected.json"));
  CalibSession s;
  ASSERT_EQ(s.InstallStatus(), CA_OK);
  ASSERT_EQ(s.Open(kDir + name + ".pst"), CA_OK);
  const uint32_t top = FindFolder(s, kRoot, Str(expected["top_folder_name"]));
  ASSERT_NE(top, 0u);
  int total = 0;
  for (const auto& folder : expected["folders"]) CheckFolder(s, top, folder, "", &total);
  EXPECT_GT(total, 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GeneratedStore, ::testing::Values("generated_embedded", "generated_2000_messages"));

// The four real ANSI samples. Expected values were established with
// Debian's pff-tools, run as a black box: `pffexport -m all -f text` (and
// `-f html` for the HTML bodies) on each file; its Message.txt,
// InternetHeaders.txt and attachment files were hashed with md5sum, and the
// folder names, subjects, senders and times read off OutlookHeaders.txt.
// pffexport writes 8-bit strings as code page 1252 turned into UTF-8; for
// the Shift-JIS store the bytes below are its text mapped back to 1252.
// pffexport skips the IPM.Post item of ansi_post_html.pst; its subject,
// sender name and plain body were read off the debug output of
// `readpst -D -j 0 -d FILE` (Debian pst-utils) instead, and its dates are
// not checked.
struct RealStore {
  const char* file;
  std::vector<std::string> folderPath;  // below the root folder
  std::string subject;
  std::string sender;  // KESTRO_REQUEST_SENDER_NAME
  std::string sent;    // client submit time ("" when absent, "*" not established)
  std::string received;
  std::string bodyMd5;
  std::string htmlMd5;     // "" when there is none
  std::string headersMd5;  // "" when there are none
  bool hasRtf;
  std::string attachmentName, attachmentMd5;
  std::string recipientName;  // first recipient (Recipients.txt); "" when none
};

const std::string kCp932Top = "Outlook \x83" "f\x81[\x83^ \x83t\x83@\x83" "C\x83\x8B\x82\xCC\x83g\x83" "b\x83v";

const RealStore kRealStores[] = {
    {"ansi_note_jpeg_attachment_html.pst", {"Top of Outlook data file", "Sample2"}, "Here is a sample message",
     "Terry Mahaffey", "2010-03-15 17:12:05.000", "2010-03-15 17:12:07.951", "1087441c2f03f007941ea1040390bf1c",
     "eea650d897949db444299110384c3541", "96e159ec41cf9eefe014e8fa7032f3af", false, "leah_thumper.jpg",
     "ebf3b666f48665188894443118c0bc6b", "Terry Mahaffey"},
    {"ansi_note_cp932_rtf.pst", {kCp932Top}, "\x93\xFA\x96{\x8C\xEA Non Unicode \x83^\x83" "C\x83g\x83\x8B", "", "",
     "2021-11-05 10:25:17.315", "61274aca4db301fdd0bfce95c452abb1", "", "", true, "", "", "xmailuser2@xmailserver.test"},
    {"ansi_contact_distlist_rtf.pst", {kCp932Top, "\x98" "A\x97\x8D\x90\xE6 (Contact dedicated)"},
     "\x83R\x83\x80 \x83h\x83" "b\x83g \x83" "C\x83O\x83U\x83\x93\x83v\x83\x8B \x93" "a", "xmailuser",
     "2022-07-20 17:36:38.015", "2022-07-20 17:36:38.013", "81051bcc2cf1bedf378224b0a93e2877", "", "", true, "", "",
     ""},
    {"ansi_post_html.pst", {"Top of Personal Folders", "Folder"}, "Post", "Terry Mahaffey", "*", "*",
     "35808bc311902d4b5970ec8302d9f616" /* "Post\r\n\r\n" */, "*", "", false, "", "", ""},
};

TEST(RealStores, WalkEveryFolderAndTheirOneMessage) {
  for (const RealStore& r : kRealStores) {
    SCOPED_TRACE(r.file);
    if (!Present(r.file)) GTEST_SKIP() << "fixture " << kDir << r.file << " is absent";
    CalibSession s;
    ASSERT_EQ(s.Open(kDir + r.file), CA_OK);
    uint32_t folder = kRoot;
    for (const std::string& name : r.folderPath) {
      folder = FindFolder(s, folder, name);
      ASSERT_NE(folder, 0u) << name;
    }
    const std::vector<uint32_t> messages = s.Messages(folder);
    ASSERT_EQ(messages.size(), 1u);
    const uint32_t m = messages[0];
    EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_SUBJECT).text, r.subject);
    EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_SENDER_NAME).text, r.sender);
    EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_RECIPIENT_NAME).text, r.recipientName);
    if (r.sent != "*") {
      EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_SENT_DATE).text, r.sent);
    }
    if (r.received != "*") {
      EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_RECEIVED_DATE).text, r.received);
    }
    EXPECT_EQ(Md5(s.Ask(m, KESTRO_REQUEST_PLAIN_BODY).text), r.bodyMd5);
    // Real stores keep the HTML body as binary.
    const std::string html = s.Ask(m, KESTRO_REQUEST_HTML_BODY).text;
    if (r.htmlMd5 == "*") {
      EXPECT_EQ(html.substr(0, 5), "<html");
    } else {
      EXPECT_EQ(html.empty() ? "" : Md5(html), r.htmlMd5);
    }
    const std::string headers = s.Ask(m, KESTRO_REQUEST_TRANSPORT_HEADERS).text;
    EXPECT_EQ(headers.empty() ? "" : Md5(headers), r.headersMd5);
    EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_RTF_AS_BYTES).status == KESTRO_OK, r.hasRtf);
    // A plain-text body exists in each, so none counts as RTF-only.
    EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_RTF_ONLY).words.word3, 0u);
    if (r.hasRtf) {
      // Compressed RTF carries "LZFu" at offset 8 of its header.
      const std::string rtf = s.Ask(m, KESTRO_REQUEST_RTF_AS_BYTES).text;
      ASSERT_GE(rtf.size(), 16u);
      EXPECT_EQ(rtf.substr(8, 4), "LZFu");
      const std::string text = s.Ask(m, KESTRO_REQUEST_RTF_AS_TEXT).text;
      EXPECT_EQ(text.size(), 3 * rtf.size());
      EXPECT_EQ(text.substr(24, 12), "=4C=5A=46=75");
    }
    // The path of names ends with the message's folder.
    const std::string path = s.Ask(m, KESTRO_REQUEST_FOLDER_NAME_PATH).text;
    EXPECT_EQ(path.substr(path.size() - r.folderPath.back().size()), r.folderPath.back());
    if (!r.attachmentName.empty()) {
      DataChunk separator{1, 0, 1, 0, const_cast<char*>("|")};
      ObjectRequest w{};
      w.separator = &separator;
      EXPECT_EQ(s.Ask(m, KESTRO_REQUEST_ATTACHMENT_LIST, w).text, r.attachmentName);
      ObjectRequest idWords{};
      const uint32_t id = static_cast<uint32_t>(std::stoul(s.Ask(m, KESTRO_REQUEST_ATTACHMENT_ID, idWords).text));
      EXPECT_EQ(Md5(s.AttachmentData(m, id)), r.attachmentMd5);
    }
  }
}

TEST(RealStores, SixtyFourBitVariantIsNotRecognised) {
  for (const char* file : {"unicode_post_html.pst", "unicode_note_jpeg_attachment_html.pst"}) {
    SCOPED_TRACE(file);
    if (!Present(file)) GTEST_SKIP() << "fixture " << kDir << file << " is absent";
    MemoryHost host(testing_support::ReadBytes(kDir + file));
    cdInitCtlStruct(host.Ctl());
    EXPECT_EQ(cdCheckFile(host.Ctl()), KESTRO_NOT_A_STORE);
    CalibSession s;  // so no driver takes it
    EXPECT_EQ(s.Open(kDir + file), static_cast<uint32_t>(CA_ERR_NO_DRIVER_ACCEPTS));
  }
}

}  // namespace
}  // namespace kestro_test
