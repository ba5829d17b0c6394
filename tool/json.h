// A small JSON writer for --json: valid JSON (RFC 8259) whatever bytes the
// strings hold. Control characters are escaped and invalid UTF-8 is
// replaced by U+FFFD, one replacement for each maximal invalid subpart.
#ifndef OVPRINTCONF_TOOL_JSON_H
#define OVPRINTCONF_TOOL_JSON_H

#include <string>
#include <string_view>

namespace ov {

// Appends text as a JSON string literal, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

// Writes one document; the caller nests the calls correctly.
class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view key);
    JsonWriter& String(std::string_view text);
    JsonWriter& Number(long long n);
    JsonWriter& Bool(bool b);
    // The document, ending in a newline.
    std::string Finish();

private:
    void BeforeValue();
    std::string m_out;
    bool m_needComma = false;
};

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_JSON_H
