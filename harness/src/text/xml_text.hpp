// Text for an XML 1.0 document in UTF-8, from any bytes: the markup characters as entities, and
// what XML 1.0 cannot hold at all (most C0 controls, U+FFFE, U+FFFF, ill-formed UTF-8) as a
// visible "\xHH" per byte, so that nothing a test printed is dropped or breaks the document.
#pragma once

#include <string>
#include <string_view>

namespace harness::internal {

enum class XmlPlace : bool { content, attribute };

// In an attribute value also the quote, tab, line feed and carriage return become character
// references, which a reader's attribute normalisation leaves as they are.
std::string xml_text(std::string_view bytes, XmlPlace place);

}  // namespace harness::internal
