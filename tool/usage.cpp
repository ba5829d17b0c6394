// The listing printed for a call without arguments.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "tool/ovprintconf.h"

namespace {

// Printers without a paper-source option, and printers without a second tray.
constexpr std::array<std::string_view, 8> kNoPaperSource = {"tk101", "tk102", "tk103", "tk104",
                                                            "tk105", "tk106", "tk107", "tk108"};
constexpr std::array<std::string_view, 10> kNoTray2 = {"tk201", "tk202", "tk203", "tk204", "tk205",
                                                       "tk206", "tk207", "tk208", "tk209", "tk210"};

bool IsListed(const auto& models, std::string_view printer) {
    return std::find(models.begin(), models.end(), printer) != models.end();
}

}  // namespace

namespace ov {

bool ShowsEntry(std::string_view printer, const RcParam& param) {
    return std::strcmp(param.pszOption, "-feed") != 0 || !IsListed(kNoPaperSource, printer);
}

bool ShowsChoice(std::string_view printer, const RcParam& param, int j) {
    return std::strcmp(param.ppszValue[j], "Tray2") != 0 || !IsListed(kNoTray2, printer);
}

}  // namespace ov

int PrintUsage(const char* pszProgramName, const RcInfo* pRcInfo) {
    OV_ASSERT(pszProgramName != nullptr && pRcInfo != nullptr);
    const std::string_view printer(pRcInfo->szPrinter);

    std::printf("function list : %s\n", ov::FuncFilePath(pRcInfo->szPrinter).c_str());
    std::printf("resource file : %s\n", ov::RcFilePath(pRcInfo->szPrinter).c_str());
    std::printf("\n");
    std::printf("Usage on %s:\n", pRcInfo->szPrinter);
    std::printf("%s <[option command] [setting]>...\n", pszProgramName);
    for (int i = 0; i < pRcInfo->nParamCount; ++i) {
        const RcParam& param = pRcInfo->pParams[i];
        if (!ov::ShowsEntry(printer, param)) continue;
        std::printf(" %-6s : %s\n", param.pszOption, param.pszName);
        if (param.nCount <= 0) {
            std::printf("   numerical value\n");
            continue;
        }
        for (int j = 0; j < param.nCount; ++j) {
            if (!ov::ShowsChoice(printer, param, j)) continue;
            std::printf("   %-9s : %s\n", param.ppszValue[j], param.ppszDisplay[j]);
        }
    }
    std::printf(" %-6s \n", "-rcfile");
    std::printf(" %-9s\n", "The rc file full path");
    return 0;
}
