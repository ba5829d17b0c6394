// The settings file: its reader and its writer.
#include "src_header/rcfile.h"

#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "src_header/fdutil.h"
#include "src_header/lines.h"
#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "src_header/replacement.h"
#include "src_header/report.h"
#include "src_header/text.h"

namespace ov {

namespace {

void AppendLine(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += '=';
    out += value;
    out += '\n';
}

// The printer name of a header line: after "[", up to the first "]" or the
// end of the line.
std::string_view HeaderName(const char* pszLine) {
    std::string_view name(pszLine + 1);
    return name.substr(0, name.find(']'));
}

// A line of up to 16 bytes as two words, zeros after its text: two lines
// are the same when their words are, since a line holds no NUL byte.
struct ShortLine {
    static constexpr std::size_t kMaxLength = 16;
    static_assert(kMaxLength <= LineReader::kReadable);
    uint64_t first = 0;
    uint64_t second = 0;
    friend bool operator==(const ShortLine&, const ShortLine&) = default;
};

// The bytes of the first n of 16 in two words, as memcpy lays them.
constexpr std::array<ShortLine, ShortLine::kMaxLength + 1> kShortLineMasks = [] {
    std::array<ShortLine, ShortLine::kMaxLength + 1> masks{};
    for (std::size_t n = 0; n <= ShortLine::kMaxLength; ++n) {
        for (std::size_t at = 0; at < n; ++at) {
            const std::size_t nShift = 8 * (std::endian::native == std::endian::little ? at % 8 : 7 - at % 8);
            (at < 8 ? masks.at(n).first : masks.at(n).second) |= uint64_t{0xFF} << nShift;
        }
    }
    return masks;
}();

// line (of at most 16 bytes, 16 readable) as a ShortLine.
ShortLine ShortLineOf(std::string_view line) noexcept {
    ShortLine words;
    std::memcpy(&words.first, line.data(), 8);
    std::memcpy(&words.second, line.data() + 8, 8);
    words.first &= kShortLineMasks[line.size()].first;
    words.second &= kShortLineMasks[line.size()].second;
    return words;
}

// A settings file grows past a few kilobytes only by lines appended again
// and again: a line that repeats what set its entry last time is passed
// over, since setting it again would change nothing (no other line touches
// the entry in between). Lines of up to 16 bytes, a settings file's, are
// remembered: in a slot by their hash, with the entry their key names; and
// for each entry, the slot of the line that set it last.
class RepeatedLines {
public:
    static constexpr std::size_t kNoSlot = ~std::size_t{0};
    // Whether the line would change nothing; *pnSlot is where to note it.
    bool Repeats(const ShortLine& line, std::size_t* pnSlot) const noexcept {
        const std::size_t nSlot = (line.first ^ std::rotl(line.second, 31)) * 0x9E3779B97F4A7C15U >> (64 - kSlotBits);
        *pnSlot = nSlot;
        const Seen& seen = m_seen[nSlot];
        return seen.line == line && m_lastSetBy[seen.nEntry] == nSlot;
    }
    // Notes that the line in slot nSlot (kNoSlot for a longer line) set
    // entry nIndex, or set nothing (nIndex outside the entries).
    void Note(const ShortLine& line, std::size_t nSlot, int nIndex) noexcept {
        const bool bSets = nIndex >= 0 && nIndex < RC_PARAM_COUNT;
        if (bSets) m_lastSetBy[static_cast<std::size_t>(nIndex)] = nSlot;
        // A line that sets nothing stands for an entry of its slot's own,
        // which always names the slot: it always repeats.
        if (nSlot != kNoSlot) m_seen[nSlot] = {line, bSets ? static_cast<std::size_t>(nIndex) : kSlotsOwn + nSlot};
    }

private:
    static constexpr unsigned kSlotBits = 6;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    static constexpr std::size_t kSlotsOwn = RC_PARAM_COUNT;
    struct alignas(32) Seen {
        ShortLine line;  // none yet: all zeros, which no line is
        std::size_t nEntry = 0;
    };
    std::array<Seen, kSlots> m_seen{};
    // For each entry, then for each slot's own, the slot of the line that
    // set it last.
    std::array<std::size_t, kSlotsOwn + kSlots> m_lastSetBy = [] {
        std::array<std::size_t, kSlotsOwn + kSlots> slots{};
        slots.fill(kNoSlot);
        for (std::size_t nSlot = 0; nSlot < kSlots; ++nSlot) slots.at(kSlotsOwn + nSlot) = nSlot;
        return slots;
    }();
};

// The header line, which only empty lines and comments may come before:
// the printer name into pRcInfo. kHeaderRead, or ERR_PRINTER_NAME. (A file
// of no other lines, or none, sets nothing and is no error.)
constexpr int kHeaderRead = -1;
int ReadHeader(std::string_view line, RcInfo* pRcInfo) {
    if (line[0] != '[') return ERR_PRINTER_NAME;
    const std::string_view name = HeaderName(line.data());
    if (name.empty() || name.size() >= RC_NAME_SIZE) return ERR_PRINTER_NAME;
    name.copy(pRcInfo->szPrinter, name.size());
    pRcInfo->szPrinter[name.size()] = '\0';
    return kHeaderRead;
}

// The lines after the header. With kNoting, also notes every line's stored
// text in *pStored (repeated or not: nothing is passed over).
template <bool kNoting>
int ReadSettings(LineReader& reader, RcInfo* pRcInfo, StoredValues* pStored) {
    RepeatedLines repeated;
    return ForEachLine(reader, [&](std::string_view line, std::size_t nEqual) -> int {
        // A line that repeats is passed over first: it was none of the
        // others below, and the most lines of a large file are such.
        std::size_t nSlot = RepeatedLines::kNoSlot;
        const bool bRemembered = !kNoting && line.size() <= ShortLine::kMaxLength;
        const ShortLine words = bRemembered ? ShortLineOf(line) : ShortLine{};
        if (bRemembered && repeated.Repeats(words, &nSlot)) return 0;
        if (line[0] == '[') return ERR_PRINTER_NAME;  // a second header
        // Unknown keys, lines without "=" and unknown value names are
        // tolerated: the entry keeps its previous setting.
        if (nEqual >= line.size()) {
            repeated.Note(words, nSlot, SET_NOT_FOUND);
            return 0;
        }
        const char* pszValue = nullptr;
        const int nIndex = SplitKeyedLine(line, nEqual, &pszValue);
        const std::string_view value(pszValue, static_cast<std::size_t>(line.data() + line.size() - pszValue));
        (void)SetEntry(nIndex, value, pRcInfo, 0);
        repeated.Note(words, nSlot, nIndex);
        if constexpr (kNoting) pStored->Note(nIndex, line.data(), pszValue);
        return 0;
    });
}

int LoadRcLines(LineReader& reader, const char* pszPath, RcInfo* pRcInfo, StoredValues* pStored) {
    OV_ASSERT(pRcInfo != nullptr);
    int nResult = ForEachLine(reader, [&](std::string_view line, std::size_t) { return ReadHeader(line, pRcInfo); });
    if (nResult == kHeaderRead) {
        nResult = pStored != nullptr ? ReadSettings<true>(reader, pRcInfo, pStored)
                                     : ReadSettings<false>(reader, pRcInfo, nullptr);
    }
    if (nResult != 0) return ov::Report(static_cast<unsigned>(nResult), nullptr);
    // A read error is not the end of the file: settings would be lost.
    if (reader.Failed()) return ov::Report(ERR_OPEN_FILE, pszPath);
    return 0;
}

}  // namespace

int LoadRcFd(int fd, const char* pszPath, RcInfo* pRcInfo, StoredValues* pStored) {
    OV_ASSERT(fd >= 0);
    LineReader reader(fd);
    return LoadRcLines(reader, pszPath, pRcInfo, pStored);
}

void StoredValues::Note(int nIndex, const char* pszLine, const char* pszValue) {
    if (nIndex >= 0 && nIndex < RC_PARAM_COUNT) {
        entries[static_cast<std::size_t>(nIndex)] = pszValue;
    } else if (std::string_view(pszLine).starts_with(kResolutionKey) && pszLine[kResolutionKey.size()] == '=') {
        resolution = pszValue;
    }
}

std::string_view ResolutionLineValue(const RcParam& resolution) {
    return resolution.pnInner[resolution.nIndex] == 0 ? "300" : "600";
}

std::string FormatRcFile(const RcInfo* pRcInfo) {
    OV_ASSERT(pRcInfo != nullptr);
    std::string out;
    out.reserve(1024);
    out += '[';
    out += pRcInfo->szPrinter;
    out += "]\n";
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = pRcInfo->pParams[i];
        if (GetParamType(i, pRcInfo) == PARAM_TYPE_NUMBER) {
            out += param.pszName;
            out += '=';
            AppendNumber(out, param.nValue);
            out += '\n';
            continue;
        }
        OV_ASSERT(param.nIndex >= 0 && param.nIndex < param.nCount);
        if (i == kResolutionIndex) {
            // Derived for the driver's other programs; never read back.
            AppendLine(out, kResolutionKey, ResolutionLineValue(param));
        }
        AppendLine(out, param.pszName, param.ppszValue[param.nIndex]);
    }
    return out;
}

}  // namespace ov

int LoadRcFile(const char* pszPath, RcInfo* pRcInfo) {
    OV_ASSERT(pszPath != nullptr && pRcInfo != nullptr);
    const ov::UniqueFd fd = ov::OpenRegularFd(pszPath);
    if (!fd) return ov::Report(ERR_OPEN_FILE, pszPath);
    return ov::LoadRcFd(fd.Get(), pszPath, pRcInfo);
}

int SaveRcFile(const char* pszPath, RcInfo* pRcInfo) { return ov::SaveRcFile(pszPath, pRcInfo, nullptr); }

int ov::SaveRcFile(const char* pszPath, RcInfo* pRcInfo, SaveFailure* pFailure, const struct stat* pRead) {
    OV_ASSERT(pszPath != nullptr && pRcInfo != nullptr);
    const std::string content = FormatRcFile(pRcInfo);
    // The driver's other programs, run as other users, read and write the
    // file without our lock: it changes in one step, and keeps its owner
    // and permission bits (the driver ships it 0666).
    FileReplacement replacement(pszPath, pRead);
    const bool bCreated = replacement.Create();
    if (bCreated && replacement.Write(content, 0666)) {
        switch (replacement.Commit()) {
        case FileReplacement::Outcome::kDone:
            return 0;
        case FileReplacement::Outcome::kReplaced:
            return kSaveReplaced;
        case FileReplacement::Outcome::kFailed:
            break;
        }
    }
    if (pFailure != nullptr) *pFailure = {errno, !bCreated};
    return Report(ERR_OPEN_FILE, pszPath);
}
