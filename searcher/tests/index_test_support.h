// Reading back an evidence index in tests: parsing it with libxml2 (a real
// XML parser), collecting its File elements, and undoing the byte escapes
// of names so they compare with the bytes on disk.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <string>
#include <vector>

#include "searcher/escape_xml.h"

namespace index_support {

using Attributes = std::map<std::string, std::string>;

// Parses the index; returns false (with the parser's message) when it is
// not well-formed. Each File element's attributes, in document order.
inline bool ParseIndex(const std::string& bytes, std::vector<Attributes>* files, std::string* error) {
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "index.eidx", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    const xmlError* e = xmlGetLastError();
    *error = e && e->message ? e->message : "not well-formed";
    return false;
  }
  xmlNodePtr root = xmlDocGetRootElement(doc);
  for (xmlNodePtr n = root ? root->children : nullptr; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || xmlStrcmp(n->name, BAD_CAST "File") != 0) continue;
    Attributes a;
    for (xmlAttrPtr attr = n->properties; attr; attr = attr->next) {
      xmlChar* value = xmlNodeListGetString(doc, attr->children, 1);
      a[reinterpret_cast<const char*>(attr->name)] = value ? reinterpret_cast<const char*>(value) : "";
      xmlFree(value);
    }
    files->push_back(a);
  }
  xmlFreeDoc(doc);
  return true;
}

}  // namespace index_support
