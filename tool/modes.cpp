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
#include "src_header/ovfiletool.h"
#include "src_header/ovfiletool_internal.h"
#include "tool/json.h"
#include "tool/ovprintconf.h"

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
    if (!IsNumerical(i)) return param.ppszValue[param.nIndex];
    char digits[8];
    const auto result = std::to_chars(digits, digits + sizeof digits, param.nValue);
    return {digits, result.ptr};
}

std::string_view Printer() { return g_RcInfo.szPrinter; }

void Print(std::string_view text) { (void)std::fwrite(text.data(), 1, text.size(), stdout); }  // checked at the end

// One option of --show, in the spirit of lpoptions -l: the permitted choices
// with the current one marked, or the number with its range. Wrapped at 80
// columns; continuation lines are indented.
std::string ShowLine(int i, const RcParam& param) {
    std::string line = std::string(param.pszOption) + '/' + param.pszName + ':';
    std::vector<std::string> words;
    if (IsNumerical(i)) {
        words.push_back(CurrentValue(i, param));
        words.push_back("(range " + std::to_string(param.nMin) + ".." + std::to_string(param.nMax) + ")");
    } else {
        for (int j = 0; j < param.nCount; ++j) {
            if (!ShowsChoice(Printer(), param, j)) continue;
            const bool current = j == param.nIndex;
            const bool permitted = param.nEnable[j] == 1;
            if (!permitted && !current) continue;
            std::string word = current ? "*" : "";
            word += param.ppszValue[j];
            if (!permitted) word += "(not permitted)";
            words.push_back(std::move(word));
        }
    }
    std::size_t column = line.size();
    for (const std::string& word : words) {
        if (column + 1 + word.size() > kShowWidth && column > 4) {
            line += "\n   ";
            column = 3;
        }
        line += ' ';
        line += word;
        column += 1 + word.size();
    }
    line += '\n';
    return line;
}

int Show() {
    std::string out;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = g_RcInfo.pParams[i];
        if (ShowsEntry(Printer(), param)) out += ShowLine(i, param);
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

int Json(const std::string& rcPath) {
    JsonWriter json;
    json.BeginObject();
    json.Key("printer").String(g_RcInfo.szPrinter);
    json.Key("model").String(g_RcInfo.szModel);
    json.Key("capability_file").String(FuncFilePath(g_RcInfo.szModel));
    json.Key("settings_file").String(rcPath);
    json.Key("options").BeginArray();
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = g_RcInfo.pParams[i];
        if (!ShowsEntry(Printer(), param)) continue;
        json.BeginObject();
        json.Key("option").String(param.pszOption);
        json.Key("key").String(param.pszName);
        if (IsNumerical(i)) {
            json.Key("kind").String("number");
            json.Key("value").Number(param.nValue);
            json.Key("min").Number(param.nMin);
            json.Key("max").Number(param.nMax);
        } else {
            json.Key("kind").String("selection");
            json.Key("value").String(param.ppszValue[param.nIndex]);
            json.Key("choices").BeginArray();
            for (int j = 0; j < param.nCount; ++j) {
                if (!ShowsChoice(Printer(), param, j)) continue;
                json.BeginObject();
                json.Key("value").String(param.ppszValue[j]);
                json.Key("display").String(param.ppszDisplay[j]);
                json.Key("permitted").Bool(param.nEnable[j] == 1);
                json.EndObject();
            }
            json.EndArray();
        }
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    Print(json.Finish());
    return 0;
}

// Everything an update run does but the write: the same refusals, then what
// would change.
int DryRun(int argc, char** argv, const std::string& rcPath) {
    // The pairs as an update run sees them: argument 0, then the pairs.
    std::vector<char*> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    const int nArgs = static_cast<int>(args.size());
    if (nArgs % 2 == 0) return ov::Report(ERR_INVALID_OPTION, nullptr);

    std::array<RcParam, RC_PARAM_COUNT> before{};
    std::copy(g_RcInfo.pParams, g_RcInfo.pParams + RC_PARAM_COUNT, before.begin());
    if (const int nResult = ApplyCommandParameters(nArgs, args.data(), &g_RcInfo)) return nResult;

    std::string stored;
    if (!ReadWholeFile(rcPath.c_str(), stored)) return ov::Report(ERR_OPEN_FILE, rcPath.c_str());
    if (stored == FormatRcFile(&g_RcInfo)) return 0;

    std::string out;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const std::string oldValue = CurrentValue(i, before[static_cast<std::size_t>(i)]);
        const std::string newValue = CurrentValue(i, g_RcInfo.pParams[i]);
        if (oldValue != newValue)
            out += std::string(g_RcInfo.pParams[i].pszName) + ": " + oldValue + " -> " + newValue + '\n';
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
    if (const int nResult = LoadRcFile(rcPath.c_str(), &g_RcInfo)) return nResult;
    if (mode == "--dry-run") return FinishOutput(DryRun(argc, argv, rcPath));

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
