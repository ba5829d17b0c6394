// Writes the bash completion script: the template with the driver root and
// the option table filled in from the built-in table, so that the two
// cannot drift apart.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "src_header/ovfiletool.h"
#include "tool/model_lists.h"

namespace {

std::string Table() {
    std::ostringstream keys, choices, prePermitted, options;
    for (int i = 0; i < g_RcInfo.nParamCount; ++i) {
        const RcParam& p = g_RcInfo.pParams[i];
        options << ' ' << p.pszOption;
        keys << " [" << p.pszOption << "]=" << p.pszName;
        choices << " [" << p.pszOption << "]='";
        for (int j = 0; j < p.nCount; ++j) choices << (j ? " " : "") << p.ppszValue[j];
        choices << "'";
        if (p.nCount > 0 && p.nEnable[0] == 1) prePermitted << " [" << p.pszOption << "]=1";
    }
    std::ostringstream noFeed, noTray2;
    for (const std::string_view model : ov::kNoPaperSource) noFeed << ' ' << model;
    for (const std::string_view model : ov::kNoTray2) noTray2 << ' ' << model;
    return "_ovprintconf_options=(" + options.str().substr(1) + ")\n" + "_ovprintconf_no_feed=(" +
           noFeed.str().substr(1) + ")\n" + "_ovprintconf_no_tray2=(" + noTray2.str().substr(1) + ")\n" +
           "declare -gA _ovprintconf_keys=(" + keys.str() + " )\n" + "declare -gA _ovprintconf_choices=(" +
           choices.str() + " )\n" + "declare -gA _ovprintconf_prepermitted=(" + prePermitted.str() + " )";
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: gen_completion TEMPLATE DRIVER_ROOT OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    Replace(script, "@DRIVER_ROOT@", argv[2]);
    Replace(script, "@TABLE@", Table());
    std::ofstream out(argv[3]);
    out << script;
    return in && out ? 0 : 1;
}
