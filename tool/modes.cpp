#include "tool/modes.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "src_header/report.h"
#include "src_header/text.h"
#include "tool/apply.h"
#include "tool/config.h"
#include "tool/hints.h"
#include "tool/listing.h"
#include "tool/mode_table.h"
#include "tool/model_lists.h"
#include "tool/output.h"
#include "tool/paths.h"
#include "tool/text_out.h"

namespace ov {
namespace {

using namespace std::string_view_literals;

bool IsNumerical(int i) { return GetParamType(i, &g_RcInfo) == PARAM_TYPE_NUMBER; }

// The current setting of entry i as it is written to the settings file;
// a number is formatted into buf, so nothing is allocated.
using ValueBuffer = std::array<char, 16>;
std::string_view ValueText(int i, const RcParam& param, ValueBuffer& buf) {
    if (IsNumerical(i)) {
        const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), param.nValue);
        return {buf.data(), static_cast<std::size_t>(result.ptr - buf.data())};
    }
    // The settings file reader never leaves a selection without a choice.
    OV_ASSERT(param.nIndex >= 0 && param.nIndex < param.nCount);
    return param.ppszValue[param.nIndex];
}

// The model lists follow the model the program serves, not the settings
// file's header.
Hidden HiddenHere() { return HiddenFor(g_RcInfo.szModel); }

// What the settings file says for entry i when it is not the value in
// force (text that names no choice, a number the tool reads otherwise), or
// nothing.
std::optional<std::string_view> FileSaysOtherwise(const Run& run, int i, std::string_view value) {
    const std::optional<std::string>& stored = run.stored.entries[static_cast<std::size_t>(i)];
    if (!stored.has_value() || *stored == value) return std::nullopt;
    return std::string_view(*stored);
}

std::optional<std::string_view> FileSaysOtherwise(const Run& run, int i, const RcParam& param) {
    ValueBuffer buf{};
    return FileSaysOtherwise(run, i, ValueText(i, param, buf));
}

// " (file: <text>)" when the file says otherwise.
void AppendFileNote(std::string& out, const Run& run, int i, const RcParam& param) {
    if (const auto stored = FileSaysOtherwise(run, i, param)) {
        out += " (file: ";
        AppendSafe(out, *stored);
        out += ')';
    }
}

// One option of --show on one line, as lpoptions -l: the permitted choices
// with the current one marked (also when the model hides it), or the number
// with its range; then what the file says, when that is not the value.
void AppendShowLine(std::string& out, const Run& run, int i, const RcParam& param, Hidden hidden) {
    out += param.pszOption;
    out += '/';
    out += param.pszName;
    out += ':';
    if (IsNumerical(i)) {
        out += ' ';
        AppendNumber(out, param.nValue);
        out += " (range ";
        AppendNumber(out, param.nMin);
        out += "..";
        AppendNumber(out, param.nMax);
        out += ')';
    } else {
        for (int j = 0; j < param.nCount; ++j) {
            const bool bCurrent = j == param.nIndex;
            const bool bShown = ShowsChoice(hidden, param, j);
            const bool bPermitted = param.nEnable[j] == 1;
            if (!bCurrent && (!bShown || !bPermitted)) continue;
            out += bCurrent ? " *" : " ";
            out += param.ppszValue[j];
            if (!bPermitted) out += "(not permitted)";
            if (!bShown) out += "(hidden)";
        }
    }
    AppendFileNote(out, run, i, param);
    out += '\n';
}

// ,"stored":"<text>" when the file says otherwise than the value.
void AppendJsonStored(std::string& out, const Run& run, int i, const RcParam& param) {
    if (const auto stored = FileSaysOtherwise(run, i, param)) {
        out += R"(,"stored":)";
        AppendJsonString(out, *stored);
    }
}

// The quotes of each string stand in the literals around it: half as many
// appends as quoting each string on its own.
void AppendJsonEntry(std::string& out, const Run& run, int i, const RcParam& param, Hidden hidden) {
    const RcParam& builtin = BuiltinParam(i);
    out += R"({"option":")"sv;
    out += param.pszOption;  // table strings need no escaping (paramtable.h)
    out += R"(","key":")"sv;
    out += param.pszName;
    if (IsNumerical(i)) {
        out += R"(","kind":"number","value":)"sv;
        AppendNumber(out, param.nValue);
        out += R"(,"min":)"sv;
        AppendNumber(out, param.nMin);
        out += R"(,"max":)"sv;
        AppendNumber(out, param.nMax);
        out += R"(,"default":)"sv;
        AppendNumber(out, builtin.nValue);
        AppendJsonStored(out, run, i, param);
        out += '}';
        return;
    }
    OV_ASSERT(param.nIndex >= 0 && param.nIndex < param.nCount);
    out += R"(","kind":"selection","value":")"sv;
    out += param.ppszValue[param.nIndex];
    out += '"';
    // A current value the model hides is still the value: say so.
    if (!ShowsChoice(hidden, param, param.nIndex)) out += R"(,"value_hidden":true)"sv;
    AppendJsonStored(out, run, i, param);
    out += R"(,"choices":[)"sv;
    // The built-in choices' objects are formatted already, a comma before each.
    const ChoiceTexts* pTexts = BuiltinChoiceTexts(param);
    bool bFirst = true;
    for (int j = 0; j < param.nCount; ++j) {
        if (!ShowsChoice(hidden, param, j)) continue;
        const bool bPermitted = param.nEnable[j] == 1;
        if (pTexts != nullptr) {
            out += pTexts->JsonObject(j, bPermitted).substr(bFirst ? 1 : 0);
        } else {
            out += bFirst ? R"({"value":")"sv : R"(,{"value":")"sv;
            AppendJsonText(out, param.ppszValue[j]);
            out += R"(","display":")"sv;
            AppendJsonText(out, param.ppszDisplay[j]);
            out += bPermitted ? R"(","permitted":true})"sv : R"(","permitted":false})"sv;
        }
        bFirst = false;
    }
    out += R"(],"default":")"sv;
    out += builtin.ppszValue[builtin.nIndex];
    out += R"("})"sv;
}

int ReportUnknownName(std::string_view name) {
    const int nCode = Report(ERR_INVALID_OPTION, std::string(name).c_str());
    HintUnknownName(name);
    return nCode;
}

// "Key: old -> new" when the written value differs from the stored text.
void AppendChange(std::string& out, std::string_view key, const std::optional<std::string>& stored,
                  std::string_view written) {
    if (stored.has_value() && *stored == written) return;
    out += key;
    out += ": ";
    if (stored.has_value()) {
        AppendSafe(out, *stored);
    } else {
        out += "(missing)";
    }
    out += " -> ";
    out += written;
    out += '\n';
}

}  // namespace

int HelpMode(const Run& /*run*/) { return WriteOutput(HelpText()); }

int VersionMode(const Run& /*run*/) { return WriteOutput("ovprintconf " + std::string(kVersion) + '\n'); }

int ListingMode(const Run& run) { return PrintUsage(run.pszProgram, &g_RcInfo); }

int ShowMode(const Run& run) {
    const Hidden hidden = HiddenHere();
    std::string out;
    out.reserve(4096);
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = g_RcInfo.pParams[i];
        if (ShowsEntry(hidden, param)) AppendShowLine(out, run, i, param, hidden);
    }
    return WriteOutput(out);
}

int GetMode(const Run& run) {
    const std::string_view name = run.cmd.names.front();
    const int i = FindParamByName(name);
    if (i < 0) return ReportUnknownName(name);
    ValueBuffer buf{};
    const std::string_view value = ValueText(i, g_RcInfo.pParams[i], buf);
    const int nResult = WriteOutput(std::string(value) + '\n');
    if (const auto stored = FileSaysOtherwise(run, i, value)) HintFileSaysOtherwise(*stored, value);
    return nResult;
}

int ChoicesMode(const Run& run) {
    const Hidden hidden = HiddenHere();
    std::string out;
    if (run.cmd.names.empty()) {
        for (int i = 0; i < RC_PARAM_COUNT; ++i) {
            const RcParam& param = g_RcInfo.pParams[i];
            if (ShowsEntry(hidden, param)) (out += param.pszOption) += '\n';
        }
        return WriteOutput(out);
    }
    const std::string_view name = run.cmd.names.front();
    const int i = FindParamByName(name);
    if (i < 0) return ReportUnknownName(name);
    // What an update takes and the tool shows; a number has no choices.
    const RcParam& param = g_RcInfo.pParams[i];
    if (!ShowsEntry(hidden, param) || IsNumerical(i)) return 0;
    for (int j = 0; j < param.nCount; ++j) {
        if (param.nEnable[j] == 1 && ShowsChoice(hidden, param, j)) (out += param.ppszValue[j]) += '\n';
    }
    return WriteOutput(out);
}

int JsonMode(const Run& run) {
    const Hidden hidden = HiddenHere();
    std::string out;
    out.reserve(16384);  // the document of the built-in table is about 11 KB
    out += R"({"printer":)"sv;
    AppendJsonString(out, g_RcInfo.szPrinter);
    out += R"(,"model":)"sv;
    AppendJsonString(out, g_RcInfo.szModel);
    out += R"(,"capability_file":)"sv;
    AppendJsonString(out, FuncFilePath(g_RcInfo.szModel));
    out += R"(,"settings_file":)"sv;
    AppendJsonString(out, run.rcPath);
    out += R"(,"options":[)"sv;
    bool bFirst = true;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = g_RcInfo.pParams[i];
        if (!ShowsEntry(hidden, param)) continue;
        if (!bFirst) out += ',';
        bFirst = false;
        AppendJsonEntry(out, run, i, param, hidden);
    }
    out += "]}\n"sv;
    return WriteOutput(out);
}

int ApplyPairsMode(const Run& run) {
    Refusal refusal;
    const std::vector<char*>& pairs = run.cmd.pairs;
    if (WalkCommandPairs(static_cast<int>(pairs.size()), pairs.data(), &g_RcInfo, &refusal) == SET_OK) return 0;
    const int nCode = ReportRefusal(refusal);
    HintRefusal(refusal, g_RcInfo.szModel);
    return nCode;
}

int ResetMode(const Run& run) {
    Refusal refusal;
    if (ResetToDefaults(run.cmd.names, &g_RcInfo, &refusal) == SET_OK) return 0;
    const int nCode = ReportRefusal(refusal);
    HintUnknownName(refusal.pszOption);
    return nCode;
}

int ReportDryRun(const Run& run) {
    std::string out;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = g_RcInfo.pParams[i];
        if (i == kResolutionIndex) AppendChange(out, kResolutionKey, run.stored.resolution, ResolutionLineValue(param));
        ValueBuffer buf{};
        AppendChange(out, param.pszName, run.stored.entries[static_cast<std::size_t>(i)], ValueText(i, param, buf));
    }
    if (!out.empty()) return WriteOutput(out);
    switch (CompareWithFile(run.settings, FormatRcFile(&g_RcInfo))) {
    case Comparison::kSame:
        return 0;
    case Comparison::kDifferent:
        break;
    case Comparison::kError:
        return Report(ERR_OPEN_FILE, run.rcPath.c_str());
    }
    out = "No setting changes; ";
    AppendSafe(out, run.rcPath);
    out += " would only be normalised\n";
    return WriteOutput(out);
}

}  // namespace ov
