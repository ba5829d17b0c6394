#include "tool/translate.h"

#include <libintl.h>

#include <clocale>
#include <cstddef>

namespace ov {
namespace {

constexpr const char* kDomain = "ovprintconf";

constinit const char* g_pszLocaleDir = OVPRINTCONF_DEFAULT_LOCALE_DIR;

// The messages and the character set of the user's locale, so that the
// catalogue is found and its text comes in the terminal's encoding. The
// numeric and other categories stay C: the listing and the views do not
// change with the locale.
bool SetUpLanguage() {
    (void)std::setlocale(LC_CTYPE, "");  // an unknown locale leaves C, and the text as written
    (void)std::setlocale(LC_MESSAGES, "");
    (void)::bindtextdomain(kDomain, g_pszLocaleDir);
    return true;
}

}  // namespace

void SetLocaleDir(const char* pszDir) noexcept { g_pszLocaleDir = pszDir; }

void UseUsersLanguage() {
    static const bool bSetUp = SetUpLanguage();
    (void)bSetUp;
}

const char* _(const char* pszText) {
    UseUsersLanguage();
    return ::dgettext(kDomain, pszText);
}

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    std::size_t nNext = 0;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (pattern[k] != '%' || k + 1 == pattern.size()) {
            out += pattern[k];
            continue;
        }
        // "%%", "%s", or "%N$s" with one digit.
        const char c = pattern[k + 1];
        std::size_t nArg = 0;
        if (c == '%') {
            out += '%';
            ++k;
            continue;
        }
        if (c == 's') {
            nArg = nNext++;
            ++k;
        } else if (c >= '1' && c <= '9' && k + 3 < pattern.size() && pattern[k + 2] == '$' && pattern[k + 3] == 's') {
            nArg = static_cast<std::size_t>(c - '1');
            k += 3;
        } else {
            out += '%';
            continue;
        }
        if (nArg < args.size()) out += args.begin()[nArg];  // a placeholder too many stays empty
    }
    return out;
}

}  // namespace ov
