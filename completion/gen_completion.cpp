// Writes the bash completion script: the template with the tool's mode
// words filled in from its table of modes, so that the two cannot drift
// apart. Everything about options and choices the script asks the tool.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tool/cmdline.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gen_completion TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    std::string words;
    for (const std::string_view word : ov::ModeWords()) (words += words.empty() ? "" : " ") += word;
    const std::string marker = "@MODE_WORDS@";
    const std::size_t at = script.find(marker);
    if (at == std::string::npos) {
        std::cerr << "gen_completion: no " << marker << " in " << argv[1] << '\n';
        return 1;
    }
    script.replace(at, marker.size(), words);
    std::ofstream out(argv[2]);
    out << script;
    return in && out ? 0 : 1;
}
