// What the tool prints for people and programs: the listing, --show,
// --json, --choices and a dry run's changes, each formatted into one buffer
// and written whole (WriteAll resumes after short writes), so that nothing
// else runs per line and a failed write cannot pass for success. --report's
// JSON alone is written in pieces: see WriteReport.
#include "tool/views.h"

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "src_header/fdutil.h"
#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "src_header/report.h"
#include "src_header/text.h"
#include "tool/cmdline.h"
#include "tool/config.h"
#include "tool/escape.h"
#include "tool/mode_table.h"
#include "tool/model_lists.h"
#include "tool/paths.h"

namespace ov {
namespace {

using namespace std::string_view_literals;

// indent, then name left-aligned in width characters (a longer one whole),
// then " : " and text: what printf makes of "<indent>%-<width>s : %s\n".
void AppendListingLine(std::string& out, std::string_view indent, std::size_t width, std::string_view name,
                       std::string_view text) {
    out += indent;
    out += name;
    if (name.size() < width) out.append(width - name.size(), ' ');
    out += " : ";
    out += text;
    out += '\n';
}

bool IsNumerical(const RcInfo& info, int i) { return GetParamType(i, &info) == PARAM_TYPE_NUMBER; }

std::optional<std::string_view> FileSaysOtherwise(const RcInfo& info, const StoredText& stored, int i) {
    ValueBuffer buf{};
    return FileSaysOtherwise(stored, i, ValueText(info, i, buf));
}

// " (file: <text>)" when the file says otherwise.
void AppendFileNote(std::string& out, const RcInfo& info, const StoredText& stored, int i) {
    if (const auto text = FileSaysOtherwise(info, stored, i)) {
        out += " (file: ";
        AppendSafe(out, *text);
        out += ')';
    }
}

// What marks a current value the model would refuse, in every reading mode.
constexpr std::string_view kNotPermittedMark = "(not permitted)";

// One option of --show on one line, as lpoptions -l: the permitted choices
// with the current one marked (also when the model hides it or would refuse
// it), or the number with its range; then what the file says, when that is
// not the value.
void AppendShowLine(std::string& out, const RcInfo& info, const StoredText& stored, int i) {
    const RcParam& param = info.pParams[i];
    out += param.pszOption;
    out += '/';
    out += param.pszName;
    out += ':';
    if (IsNumerical(info, i)) {
        out += ' ';
        AppendNumber(out, param.nValue);
        if (!ValuePermitted(info, i)) out += kNotPermittedMark;
        out += " (range ";
        AppendNumber(out, param.nMin);
        out += "..";
        AppendNumber(out, param.nMax);
        out += ')';
    } else {
        for (int j = 0; j < param.nCount; ++j) {
            const bool bCurrent = j == param.nIndex;
            const bool bShown = ShowsChoice(info, i, j);
            const bool bPermitted = param.nEnable[j] == 1;
            if (!bCurrent && (!bShown || !bPermitted)) continue;
            out += bCurrent ? " *" : " ";
            out += param.ppszValue[j];
            if (!bPermitted) out += kNotPermittedMark;
            if (!bShown) out += "(hidden)";
        }
    }
    AppendFileNote(out, info, stored, i);
    out += '\n';
}

// ,"value_permitted":<bool>: whether the model would take the current value.
void AppendJsonPermitted(std::string& out, const RcInfo& info, int i) {
    out += ValuePermitted(info, i) ? R"(,"value_permitted":true)"sv : R"(,"value_permitted":false)"sv;
}

// ,"stored":"<text>" when the file says otherwise than the value.
void AppendJsonStored(std::string& out, const RcInfo& info, const StoredText& stored, int i) {
    if (const auto text = FileSaysOtherwise(info, stored, i)) {
        out += R"(,"stored":)";
        AppendJsonString(out, *text);
    }
}

// The quotes of each string stand in the literals around it: half as many
// appends as quoting each string on its own.
void AppendJsonEntry(std::string& out, const RcInfo& info, const StoredText& stored, int i) {
    const RcParam& param = info.pParams[i];
    const RcParam& builtin = BuiltinParam(i);
    out += R"({"option":")"sv;
    out += param.pszOption;  // table strings need no escaping (paramtable.h)
    out += R"(","key":")"sv;
    out += param.pszName;
    if (IsNumerical(info, i)) {
        out += R"(","kind":"number","value":)"sv;
        AppendNumber(out, param.nValue);
        out += R"(,"min":)"sv;
        AppendNumber(out, param.nMin);
        out += R"(,"max":)"sv;
        AppendNumber(out, param.nMax);
        out += R"(,"default":)"sv;
        AppendNumber(out, builtin.nValue);
        AppendJsonPermitted(out, info, i);
        AppendJsonStored(out, info, stored, i);
        out += '}';
        return;
    }
    OV_ASSERT(param.nIndex >= 0 && param.nIndex < param.nCount);
    out += R"(","kind":"selection","value":")"sv;
    out += param.ppszValue[param.nIndex];
    out += '"';
    // A current value the model hides is still the value: say so.
    if (!ShowsChoice(info, i, param.nIndex)) out += R"(,"value_hidden":true)"sv;
    AppendJsonPermitted(out, info, i);
    AppendJsonStored(out, info, stored, i);
    out += R"(,"choices":[)"sv;
    bool bFirst = true;
    for (int j = 0; j < param.nCount; ++j) {
        if (!ShowsChoice(info, i, j)) continue;
        out += bFirst ? R"({"value":")"sv : R"(,{"value":")"sv;
        bFirst = false;
        AppendJsonText(out, param.ppszValue[j]);
        out += R"(","display":")"sv;
        AppendJsonText(out, param.ppszDisplay[j]);
        out += param.nEnable[j] == 1 ? R"(","permitted":true})"sv : R"(","permitted":false})"sv;
    }
    out += R"(],"default":")"sv;
    out += builtin.ppszValue[builtin.nIndex];
    out += R"("})"sv;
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

Failure OutputFailure() { return Failed(ERR_OPEN_FILE, Step::kOutput).About("standard output"); }

Failure WriteOutput(std::string_view text) {
    // A full disk or a closed descriptor must not pass for success. A reader
    // that closed the pipe early ends the run by SIGPIPE as usual.
    if (!WriteAll(1, text)) return OutputFailure();
    return {};
}

// The current setting of entry i as it is written to the settings file;
// a number is formatted into buf, so nothing is allocated.
std::string_view ValueText(const RcInfo& info, int i, ValueBuffer& buf) {
    const RcParam& param = info.pParams[i];
    if (IsNumerical(info, i)) {
        const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), param.nValue);
        return {buf.data(), static_cast<std::size_t>(result.ptr - buf.data())};
    }
    // The settings file reader never leaves a selection without a choice.
    OV_ASSERT(param.nIndex >= 0 && param.nIndex < param.nCount);
    return param.ppszValue[param.nIndex];
}

// What the settings file says for entry i when it is not the value in
// force (text that names no choice, a number the tool reads otherwise), or
// nothing.
std::optional<std::string_view> FileSaysOtherwise(const StoredText& stored, int i, std::string_view value) {
    const std::optional<std::string>& entry = stored.entries[static_cast<std::size_t>(i)];
    if (!entry.has_value() || *entry == value) return std::nullopt;
    return std::string_view(*entry);
}

std::string ShowText(const RcInfo& info, const StoredText& stored) {
    std::string out;
    out.reserve(4096);
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        if (ShowsEntry(info, i)) AppendShowLine(out, info, stored, i);
    }
    return out;
}

std::string ChoicesText(const RcInfo& info, int i) {
    std::string out;
    if (i < 0) {
        for (int k = 0; k < RC_PARAM_COUNT; ++k) {
            if (ShowsEntry(info, k)) (out += info.pParams[k].pszOption) += '\n';
        }
        return out;
    }
    // What an update takes: a permitted choice, which the rule always
    // shows; a number has no choices.
    const RcParam& param = info.pParams[i];
    if (!ShowsEntry(info, i) || IsNumerical(info, i)) return out;
    for (int j = 0; j < param.nCount; ++j) {
        if (param.nEnable[j] == 1 && ShowsChoice(info, i, j)) (out += param.ppszValue[j]) += '\n';
    }
    return out;
}

std::string JsonText(const RcInfo& info, std::string_view rcPath, const StoredText& stored) {
    std::string out;
    out.reserve(16384);  // the document of the built-in table is about 11 KB
    out += R"({"printer":)"sv;
    AppendJsonString(out, info.szPrinter);
    // The tool's version, so that a program can tell which tool it talks to.
    out += R"(,"version":)"sv;
    AppendJsonString(out, kToolVersion);
    out += R"(,"model":)"sv;
    AppendJsonString(out, info.szModel);
    out += R"(,"capability_file":)"sv;
    AppendJsonString(out, FuncFilePath(info.szModel));
    out += R"(,"settings_file":)"sv;
    AppendJsonString(out, rcPath);
    out += R"(,"options":[)"sv;
    bool bFirst = true;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        if (!ShowsEntry(info, i)) continue;
        if (!bFirst) out += ',';
        bFirst = false;
        AppendJsonEntry(out, info, stored, i);
    }
    // The options the model hides, by name only: a program that takes keys
    // passes the tool their options, and the tool refuses them as it does.
    out += R"(],"hidden_options":[)"sv;
    bFirst = true;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = info.pParams[i];
        if (ShowsEntry(info, i)) continue;
        out += bFirst ? R"({"option":")"sv : R"(,{"option":")"sv;
        bFirst = false;
        out += param.pszOption;
        out += R"(","key":")"sv;
        out += param.pszName;
        out += R"("})"sv;
    }
    // The words of the command line that are no settings: a program that
    // passes names as options must never pass one of these.
    out += R"(],"command_words":[")"sv;
    out += kRcFileOption;
    for (const ModeInfo& mode : Modes()) {
        if (mode.word.empty()) continue;
        out += R"(",")"sv;
        out += mode.word;
    }
    for (const FlagInfo& flag : Flags()) {
        out += R"(",")"sv;
        out += flag.word;
    }
    out += "\"]}\n"sv;
    return out;
}

std::string ChangesText(const RcInfo& info, const StoredText& stored) {
    std::string out;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = info.pParams[i];
        if (i == kResolutionIndex) AppendChange(out, kResolutionKey, stored.resolution, ResolutionLineValue(param));
        ValueBuffer buf{};
        AppendChange(out, param.pszName, stored.entries[static_cast<std::size_t>(i)], ValueText(info, i, buf));
    }
    return out;
}

namespace {

// Writes text as the content of a JSON string, escaped a piece at a time.
bool WriteJsonText(std::string& buf, std::string_view text) {
    constexpr std::size_t kPiece = std::size_t{64} * 1024;
    while (!text.empty()) {
        const std::size_t nCut = text.size() <= kPiece ? text.size() : Utf8Cut(text, kPiece);
        buf.clear();
        AppendJsonText(buf, text.substr(0, nCut));
        if (!WriteAll(1, buf)) return false;
        text.remove_prefix(nCut);
    }
    return true;
}

}  // namespace

bool WriteReport(const RcInfo& info, std::string_view rcPath, const StoredText& stored, std::string_view before,
                 std::string_view after, bool bDryRun) {
    std::string out;
    out.reserve(4096);
    out += R"({"settings_file":)"sv;
    AppendJsonString(out, rcPath);
    out += bDryRun ? R"(,"dry_run":true)"sv : R"(,"dry_run":false)"sv;
    out += before != after ? R"(,"changed":true)"sv : R"(,"changed":false)"sv;
    out += R"(,"changes":[)"sv;
    bool bFirst = true;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = info.pParams[i];
        ValueBuffer buf{};
        const std::string_view written = ValueText(info, i, buf);
        const std::optional<std::string>& entry = stored.entries[static_cast<std::size_t>(i)];
        if (entry.has_value() && *entry == written) continue;
        out += bFirst ? R"({"option":")"sv : R"(,{"option":")"sv;
        bFirst = false;
        out += param.pszOption;  // table strings need no escaping (paramtable.h)
        out += R"(","key":")"sv;
        out += param.pszName;
        out += R"(","before":)"sv;
        if (entry.has_value()) {
            AppendJsonString(out, *entry);
        } else {
            out += "null"sv;
        }
        out += R"(,"after":)"sv;
        AppendJsonString(out, written);
        out += '}';
    }
    // The settings the file holds afterwards that the model would refuse,
    // of the options the tool shows, as --show marks them.
    out += R"(],"not_permitted":[)"sv;
    bFirst = true;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        if (!ShowsEntry(info, i) || ValuePermitted(info, i)) continue;
        const RcParam& param = info.pParams[i];
        ValueBuffer buf{};
        out += bFirst ? R"({"option":")"sv : R"(,{"option":")"sv;
        bFirst = false;
        out += param.pszOption;
        out += R"(","key":")"sv;
        out += param.pszName;
        out += R"(","value":)"sv;
        AppendJsonString(out, ValueText(info, i, buf));
        out += '}';
    }
    out += R"(],"before":")"sv;
    // The file's text may be large: it goes out escaped a piece at a time
    // through the same buffer.
    return WriteAll(1, out) && WriteJsonText(out, before) && WriteAll(1, R"(","after":")"sv) &&
           WriteJsonText(out, after) && WriteAll(1, "\"}\n"sv);
}

std::string NormalisedOnlyText(std::string_view rcPath) {
    std::string out = "No setting changes; ";
    AppendSafe(out, rcPath);
    out += " would only be normalised\n";
    return out;
}

}  // namespace ov

int PrintUsage(const char* pszProgramName, const RcInfo* pRcInfo) {
    OV_ASSERT(pszProgramName != nullptr && pRcInfo != nullptr);
    return ov::Report(ov::WriteOutput(ov::UsageText(pszProgramName, *pRcInfo)));
}

std::string ov::UsageText(const char* pszProgramName, const RcInfo& info) {
    const RcInfo* pRcInfo = &info;
    // The printer name comes from the settings file's header: shown safely.
    const std::string_view printer = pRcInfo->szPrinter;
    // The listing shows the built-in table: the lists alone decide, by the
    // settings file's header.
    const ov::Hidden hidden = ov::HiddenFor(printer);
    std::string out;
    out.reserve(8192);  // the whole listing, written at once
    out += "function list : ";
    ov::AppendSafe(out, ov::FuncFilePath(printer));
    out += "\nresource file : ";
    ov::AppendSafe(out, ov::RcFilePath(printer));
    out += "\n\nUsage on ";
    ov::AppendSafe(out, printer);
    out += ":\n";
    // Argument 0 comes from whoever started the program: shown safely too.
    ov::AppendSafe(out, pszProgramName);
    out += " <[option command] [setting]>...\n";
    for (int i = 0; i < pRcInfo->nParamCount; ++i) {
        const RcParam& param = pRcInfo->pParams[i];
        if (!ov::ListsShowEntry(hidden, param)) continue;
        ov::AppendListingLine(out, " ", 6, param.pszOption, param.pszName);
        if (param.nCount <= 0) {
            out += "   numerical value\n";
            continue;
        }
        for (int j = 0; j < param.nCount; ++j) {
            if (ov::ListsShowChoice(hidden, param, j))
                ov::AppendListingLine(out, "   ", 9, param.ppszValue[j], param.ppszDisplay[j]);
        }
    }
    out += " -rcfile \n The rc file full path\n";
    return out;
}
