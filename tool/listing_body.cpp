#include <cstring>
#include <string>
#include <string_view>

#include "tool/tables.h"

namespace ov {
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

std::string FormatListingBody(const RcParam* pParams, int nCount, Hidden hidden) {
    std::string out;
    for (int i = 0; i < nCount; ++i) {
        const RcParam& param = pParams[i];
        if (!ShowsEntry(hidden, param)) continue;
        AppendLine(out, " ", 6, param.pszOption, param.pszName);
        if (param.nCount <= 0) {
            out += "   numerical value\n";
            continue;
        }
        for (int j = 0; j < param.nCount; ++j) {
            if (ShowsChoice(hidden, param, j)) AppendLine(out, "   ", 9, param.ppszValue[j], param.ppszDisplay[j]);
        }
    }
    return out;
}

}  // namespace ov
