// The settings file's reader and writer on streams and strings, beside
// LoadRcFile and SaveRcFile of the C interface.
#ifndef OVPRINTCONF_RCFILE_H
#define OVPRINTCONF_RCFILE_H

#include <sys/stat.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "src_header/failure.h"
#include "src_header/fdutil.h"
#include "src_header/ovfiletool.h"

namespace ov {

// What a settings file said: the value text each key last had there, as
// the reader saw it (blanks removed), whether or not it named a choice.
struct StoredText {
    std::array<std::optional<std::string>, RC_PARAM_COUNT> entries;
    std::optional<std::string> resolution;  // the derived "OVResolution" line
    void Note(int nIndex, std::string_view key, const char* pszValue);
};

// The header rule of the settings file. Only empty lines and comments may
// come before the header, "[printer]"; any later line that starts with "["
// is a second header, which no file may have.
inline bool IsHeaderLine(const char* pszLine) noexcept { return pszLine[0] == '['; }
// The printer the header line pszLine (as LineReader gives it) names: its
// text after "[" up to the first "]" or the end of the line. Empty for a
// line the reader does not take as a header: one that does not start with
// "[", or whose name is empty or longer than a record holds.
std::string_view HeaderName(const char* pszLine) noexcept;

// LoadRcFile on a descriptor open for reading from where it stands, without
// a report: ERR_PRINTER_NAME (Step::kHeader) or ERR_OPEN_FILE (Step::kRead).
// With pStored, also notes the stored text of every key.
Failure LoadRcFd(int fd, RcInfo* pRcInfo, StoredText* pStored = nullptr);

// SaveRcFile without a report: the caller says what failed, from the
// step (Step::kAccess where the owner and group the new file could have
// would change someone's reading or writing, see SaveAccessRefusal). With
// pRead (the snapshot of the file the record was read from, taken by
// TakeSnapshot), the save never renames over another file or over a change
// made in place: when the path no longer names that file, or its bytes
// changed since, the save changes nothing and fails at Step::kReplaced, for
// the caller to read and apply again.
Failure SaveRcFile(const char* pszPath, RcInfo* pRcInfo, const FileSnapshot* pRead);

// The key of the line derived from the resolution entry, written before it
// and never read back.
inline constexpr std::string_view kResolutionKey = "OVResolution";

// The value of the derived "OVResolution" line written before the
// resolution entry (which must have a current choice).
std::string_view ResolutionLineValue(const RcParam& resolution);

// The settings file as SaveRcFile writes it.
std::string FormatRcFile(const RcInfo* pRcInfo);

}  // namespace ov

#endif  // OVPRINTCONF_RCFILE_H
