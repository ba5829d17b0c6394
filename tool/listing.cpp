#include "tool/listing.h"

#include <string>
#include <string_view>

#include "src_header/ovassert.h"
#include "src_header/paramtable.h"
#include "tool/model_lists.h"
#include "tool/output.h"
#include "tool/paths.h"
#include "tool/text_out.h"

namespace {

// indent, then name left-aligned in width characters (a longer one whole),
// then " : " and text: what printf makes of "<indent>%-<width>s : %s\n".
void AppendLine(std::string& out, std::string_view indent, std::size_t width, std::string_view name,
                std::string_view text) {
    out += indent;
    out += name;
    if (name.size() < width) out.append(width - name.size(), ' ');
    out += " : ";
    out += text;
    out += '\n';
}

}  // namespace

int PrintUsage(const char* pszProgramName, const RcInfo* pRcInfo) {
    OV_ASSERT(pszProgramName != nullptr && pRcInfo != nullptr);
    // The printer name comes from the settings file's header: shown safely.
    const std::string_view printer = pRcInfo->szPrinter;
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
    out += pszProgramName;
    out += " <[option command] [setting]>...\n";
    for (int i = 0; i < pRcInfo->nParamCount; ++i) {
        const RcParam& param = pRcInfo->pParams[i];
        if (!ov::ShowsEntry(hidden, param)) continue;
        AppendLine(out, " ", 6, param.pszOption, param.pszName);
        if (param.nCount <= 0) {
            out += "   numerical value\n";
            continue;
        }
        // The built-in choices' lines are formatted already.
        const ov::ChoiceTexts* pTexts = ov::BuiltinChoiceTexts(param);
        for (int j = 0; j < param.nCount; ++j) {
            if (!ov::ShowsChoice(hidden, param, j)) continue;
            if (pTexts != nullptr) {
                out += pTexts->ListingLine(j);
            } else {
                AppendLine(out, "   ", 9, param.ppszValue[j], param.ppszDisplay[j]);
            }
        }
    }
    out += " -rcfile \n The rc file full path\n";
    return ov::WriteOutput(out);
}
