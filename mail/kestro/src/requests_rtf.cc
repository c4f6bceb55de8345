// The compressed RTF body (as text and as bytes), the RTF-only test and the
// code page.
#include "output.h"
#include "property_lookup.h"
#include "request.h"
#include "value.h"

namespace kestro {

namespace {

// Reads the compressed RTF value; `present` is false when the tag is absent.
Status ReadRtf(Request& r, ValueRange* value, bool* present) {
  RawProperty raw;
  Status status = LookupRawProperty(r.ctl, *r.node, tag::kCompressedRtf, &raw);
  *present = raw.found;
  if (!status.ok()) return status;
  if (!raw.found) return NotThere("rtf");
  r.found = true;
  r.matchedTag = tag::kCompressedRtf;
  if (raw.value == 0) return Status::Ok();
  return ResolveHnid(r.ctl, *r.node, raw.value, false, value);
}

Status Has(Request& r, uint32_t t, bool* present) {
  RawProperty raw;
  const Status status = LookupRawProperty(r.ctl, *r.node, t, &raw);
  *present = raw.found;
  return status;
}

}  // namespace

// Each byte as "=" and two uppercase hexadecimal digits, no line breaks.
Status AnswerRtfAsText(Request& r) {
  ValueRange value(r.ctl);
  bool present;
  Status status = ReadRtf(r, &value, &present);
  if (!status.ok() || value.size == 0) return status;
  uint8_t* destination;
  status = ReserveCountingFirst(r.out, uint64_t{value.size} * 3, &destination);
  if (!status.ok() || !destination) return status;
  static const char kDigits[] = "0123456789ABCDEF";
  for (uint32_t i = 0; i < value.size; ++i) {
    destination[3 * i] = '=';
    destination[3 * i + 1] = static_cast<uint8_t>(kDigits[value.data[i] >> 4]);
    destination[3 * i + 2] = static_cast<uint8_t>(kDigits[value.data[i] & 0xF]);
  }
  return Status::Ok();
}

Status AnswerRtfAsBytes(Request& r) {
  ValueRange value(r.ctl);
  bool present;
  Status status = ReadRtf(r, &value, &present);
  if (!status.ok() || value.size == 0) return status;
  return AppendCountingFirst(r.ctl, r.out, value.data, value.size);
}

// Word 3 becomes 0 when a plain-text or HTML body exists, 1 when only the
// compressed RTF body does; none of them: 10.
Status AnswerRtfOnly(Request& r) {
  for (uint32_t t : {tag::kPlainBody, tag::kHtmlBody, tag::kHtmlBodyBinary}) {
    bool present;
    const Status status = Has(r, t, &present);
    if (!status.ok()) return status;
    if (present) {
      r.words->word3 = 0;
      return Status::Ok();
    }
  }
  bool present;
  const Status status = Has(r, tag::kCompressedRtf, &present);
  if (!status.ok()) return status;
  if (!present) return NotThere("rtf");
  r.words->word3 = 1;
  return Status::Ok();
}

Status AnswerCodePage(Request& r) {
  RawProperty raw;
  const Status status = LookupRawProperty(r.ctl, *r.node, tag::kCodePage, &raw);
  if (!status.ok()) return status;
  r.words->word5 = raw.found ? raw.value : 0;
  return raw.found ? Status::Ok() : NotThere("code page");
}

}  // namespace kestro
