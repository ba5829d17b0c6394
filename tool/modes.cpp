// The modes chosen by a first argument that begins with "--": help,
// version, the current settings, one value, a JSON description and a dry
// run. The reading modes read the files exactly as an update run does, take
// no lock and write nothing.
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "src_header/fileutil.h"
#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/rcfile.h"
#include "src_header/report.h"
#include "src_header/table.h"
#include "tool/json.h"
#include "tool/model_lists.h"
#include "tool/ovprintconf.h"
#include "tool/tables.h"

namespace ov {
namespace {

constexpr std::string_view kHelp =
    "usage: ovprintconf_<model> [OPTION VALUE]... [-rcfile PATH]\n"
    "       ovprintconf_<model> --show | --json [-rcfile PATH]\n"
    "       ovprintconf_<model> --get OPTION [-rcfile PATH]\n"
    "       ovprintconf_<model> --dry-run [OPTION VALUE]... [-rcfile PATH]\n"
    "       ovprintconf --help | --version\n"
    "\n"
    "Views and changes the stored print settings of one printer model; the\n"
    "model is the part of the program name after \"ovprintconf_\".\n"
    "\n"
    "  OPTION VALUE    check each pair against what the model permits and\n"
    "                  write the settings file (e.g. -md Inkjet -brit 5)\n"
    "  -rcfile PATH    read and write PATH instead of the model's settings file\n"
    "  (no arguments)  list every option with its choices\n"
    "  --show          the current settings, permitted choices and ranges\n"
    "  --get OPTION    the current value of one option (e.g. --get -md)\n"
    "  --json          the model's options and current settings as JSON\n"
    "  --dry-run ...   what the pairs would change; writes nothing\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "\n"
    "Run the program without arguments for the listing; see ovprintconf(1).\n";

constexpr std::size_t kShowWidth = 80;

bool IsNumerical(int i) { return GetParamType(i, &g_RcInfo) == PARAM_TYPE_NUMBER; }

// The current setting of entry i as it is written to the settings file.
std::string CurrentValue(int i, const RcParam& param) {
    if (!IsNumerical(i)) {
        // The settings file reader never leaves a selection without a choice.
        OV_ASSERT(param.nIndex >= 0 && param.nIndex < param.nCount);
        return param.ppszValue[param.nIndex];
    }
    char digits[8];
    const auto result = std::to_chars(digits, digits + sizeof digits, param.nValue);
    return {digits, result.ptr};
}

Hidden HiddenHere() { return HiddenFor(g_RcInfo.szPrinter); }

void Print(std::string_view text) { (void)std::fwrite(text.data(), 1, text.size(), stdout); }  // checked at the end

// One option of --show, in the spirit of lpoptions -l: the permitted choices
// with the current one marked, or the number with its range. Wrapped at 80
// columns; continuation lines are indented.
class ShowLine {
public:
    ShowLine(std::string& out, const RcParam& param) : m_out(out), m_nStart(out.size()) {
        m_out += param.pszOption;
        m_out += '/';
        m_out += param.pszName;
        m_out += ':';
    }
    ShowLine(const ShowLine&) = delete;
    ShowLine& operator=(const ShowLine&) = delete;
    ~ShowLine() { m_out += '\n'; }

    // One word: text, marked with "*" as the current choice, and marked as
    // a choice the capability file does not permit.
    void Word(std::string_view text, bool current = false, bool refused = false) {
        const std::size_t nWord = text.size() + (current ? 1 : 0) + (refused ? kRefused.size() : 0);
        const std::size_t nColumn = m_out.size() - m_nStart;
        if (nColumn + 1 + nWord > kShowWidth && nColumn > kIndent.size()) {
            m_out += '\n';
            m_nStart = m_out.size();
            m_out += kIndent;
        }
        m_out += current ? " *" : " ";
        m_out += text;
        if (refused) m_out += kRefused;
    }

private:
    static constexpr std::string_view kIndent = "   ";
    static constexpr std::string_view kRefused = "(not permitted)";
    std::string& m_out;
    std::size_t m_nStart;  // where the current output line starts
};

void AppendShowLine(std::string& out, int i, const RcParam& param, Hidden hidden) {
    ShowLine line(out, param);
    if (IsNumerical(i)) {
        line.Word(CurrentValue(i, param));
        line.Word("(range " + std::to_string(param.nMin) + ".." + std::to_string(param.nMax) + ")");
        return;
    }
    for (int j = 0; j < param.nCount; ++j) {
        if (!ShowsChoice(hidden, param, j)) continue;
        const bool current = j == param.nIndex;
        const bool permitted = param.nEnable[j] == 1;
        if (permitted || current) line.Word(param.ppszValue[j], current, !permitted);
    }
}

int Show() {
    const Hidden hidden = HiddenHere();
    std::string out;
    out.reserve(4096);
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = g_RcInfo.pParams[i];
        if (ShowsEntry(hidden, param)) AppendShowLine(out, i, param, hidden);
    }
    Print(out);
    return 0;
}

int Get(const char* pszOption) {
    const int i = FindParamByOption(pszOption);
    if (i < 0) return ov::Report(ERR_INVALID_OPTION, pszOption);
    Print(CurrentValue(i, g_RcInfo.pParams[i]) + '\n');
    return 0;
}

// The options and choices come from the built-in table, whose JSON was
// formatted when the tool was built; only the names given at run time (the
// printer, the paths) are escaped here.
int Json(const std::string& rcPath) {
    OV_ASSERT(HasBuiltinNames(&g_RcInfo));
    const Hidden hidden = HiddenHere();
    std::string out;
    out.reserve(16384);  // the document of the built-in table is about 10 KB
    out += "{\"printer\":";
    AppendJsonString(out, g_RcInfo.szPrinter);
    out += ",\"model\":";
    AppendJsonString(out, g_RcInfo.szModel);
    out += ",\"capability_file\":";
    AppendJsonString(out, FuncFilePath(g_RcInfo.szModel));
    out += ",\"settings_file\":";
    AppendJsonString(out, rcPath);
    out += ",\"options\":[";
    bool firstEntry = true;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = g_RcInfo.pParams[i];
        if (!ShowsEntry(hidden, param)) continue;
        if (!firstEntry) out += ',';
        firstEntry = false;
        out += tables::JsonEntryHead(i);
        if (IsNumerical(i)) {
            out += CurrentValue(i, param);
            out += ",\"min\":" + std::to_string(param.nMin) + ",\"max\":" + std::to_string(param.nMax) + '}';
            continue;
        }
        OV_ASSERT(param.nIndex >= 0 && param.nIndex < param.nCount);
        out += tables::JsonValue(i, param.nIndex);
        out += ",\"choices\":[";
        std::size_t nSkip = 1;  // the first choice needs no comma
        for (int j = 0; j < param.nCount; ++j) {
            if (!ShowsChoice(hidden, param, j)) continue;
            out += tables::JsonChoice(i, j, param.nEnable[j] == 1).substr(nSkip);
            nSkip = 0;
        }
        out += "]}";
    }
    out += "]}\n";
    Print(out);
    return 0;
}

// Everything an update run does but the write: the same refusals, then what
// would change.
int DryRun(int argc, char** argv, const std::string& rcPath) {
    // One descriptor for both reads: the settings, and the bytes the
    // normalised form is compared with, streamed so that memory stays flat
    // whatever the file's size.
    UniqueFd fd;
    if (const int nResult = OpenSettingsToRead(rcPath, fd)) return nResult;
    const FilePtr fp = StreamOf(fd);
    if (!fp) return ov::Report(ERR_OPEN_FILE, rcPath.c_str());
    if (const int nResult = LoadRcStream(fp.get(), rcPath.c_str(), &g_RcInfo)) return nResult;

    // The pairs as an update run sees them: argument 0, then the pairs.
    std::vector<char*> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    const int nArgs = static_cast<int>(args.size());
    if (nArgs % 2 == 0) return ov::Report(ERR_INVALID_OPTION, nullptr);

    std::array<RcParam, RC_PARAM_COUNT> before{};
    std::copy(g_RcInfo.pParams, g_RcInfo.pParams + RC_PARAM_COUNT, before.begin());
    if (const int nResult = ApplyCommandParameters(nArgs, args.data(), &g_RcInfo)) return nResult;

    switch (CompareWithFile(fd, FormatRcFile(&g_RcInfo))) {
    case Comparison::kSame:
        return 0;
    case Comparison::kDifferent:
        break;
    case Comparison::kError:
        return ov::Report(ERR_OPEN_FILE, rcPath.c_str());
    }

    std::string out;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const std::string oldValue = CurrentValue(i, before[static_cast<std::size_t>(i)]);
        const std::string newValue = CurrentValue(i, g_RcInfo.pParams[i]);
        if (oldValue == newValue) continue;
        out += g_RcInfo.pParams[i].pszName;
        out += ": ";
        out += oldValue;
        out += " -> ";
        out += newValue;
        out += '\n';
    }
    if (out.empty()) out = "No setting changes; " + rcPath + " would only be normalised\n";
    Print(out);
    return 0;
}

}  // namespace

bool IsInfoMode(std::string_view arg) { return arg == "--help" || arg == "--version"; }

int RunInfoMode(std::string_view mode) {
    if (mode == "--help") {
        Print(kHelp);
    } else {
        Print("ovprintconf " + std::string(kVersion) + '\n');
    }
    return 0;
}

bool IsReadMode(std::string_view arg) {
    return arg == "--show" || arg == "--get" || arg == "--json" || arg == "--dry-run";
}

int RunReadMode(int argc, char** argv, const std::string& rcPath) {
    const std::string_view mode = argv[1];
    if (mode == "--dry-run") return FinishOutput(DryRun(argc, argv, rcPath));
    if (const int nResult = ReadSettings(rcPath)) return nResult;

    // Besides --get's option, only "-rcfile PATH" pairs may follow.
    const int nFirst = mode == "--get" ? 3 : 2;
    if (argc < nFirst || (argc - nFirst) % 2 != 0) return ov::Report(ERR_INVALID_OPTION, nullptr);
    for (int i = nFirst; i < argc; i += 2) {
        if (std::strcmp(argv[i], "-rcfile") != 0) return ReportRefusedPair(-1, argv[i], argv[i + 1]);
    }
    if (mode == "--show") return FinishOutput(Show());
    if (mode == "--get") return FinishOutput(Get(argv[2]));
    return FinishOutput(Json(rcPath));
}

}  // namespace ov
