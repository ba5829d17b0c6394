#include "tool/hints.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace ov {
namespace {

bool g_bHintsForced = false;  // --hints: a program shows them to a person

}  // namespace

void ForceHints() { g_bHintsForced = true; }

bool HintsWanted() {
    // The terminal is asked about once, at the first call, and the answer is kept even if
    // descriptor 2 is redirected later. The forced flag is read at each call, so ForceHints also
    // works after that.
    static const bool bTerminal = ::isatty(2) == 1;
    return bTerminal || g_bHintsForced;
}

void SayHint(std::string_view text) {
    std::string line = "hint: ";
    line += text;
    line += '\n';
    (void)std::fwrite(line.data(), 1, line.size(), stderr);  // nowhere left to report a failing stderr
}

}  // namespace ov
