// Words for people in the user's language. Only what a person reads goes
// through here (the hints, --help, the editor's comment block and
// questions): the "Error: ... !!" lines, the listing and every view that a
// script reads stay as they are, whatever the locale.
//
// Nothing is set up until the first text is looked up: a run that tells a
// person nothing never reads the locale or the catalogue.
#ifndef OVPRINTCONF_TOOL_TRANSLATE_H
#define OVPRINTCONF_TOOL_TRANSLATE_H

#include <initializer_list>
#include <string>
#include <string_view>

namespace ov {

// The catalogues' directory (DIR/ja/LC_MESSAGES/ovprintconf.mo), fixed
// when the tool is built; the text domain is "ovprintconf".
void SetLocaleDir(const char* pszDir) noexcept;

// Sets up the user's language now, once: the messages and the character
// set of the locale, and nothing else (numbers and the rest stay those of
// C). For a text about to be shown that does not come through _(), such as
// the system's reason for a failure (strerror).
void UseUsersLanguage();

// text in the language of the user's locale (LC_ALL, LC_MESSAGES, LANG,
// and LANGUAGE beside them), or text itself where the catalogue has none
// or the locale is C. The first call sets up the language, as
// UseUsersLanguage does.
[[gnu::format_arg(1)]] const char* _(const char* pszText);

// Marks a text for the catalogue where it is written (a constexpr table);
// it is translated where it is shown, with _().
constexpr const char* N_(const char* pszText) noexcept { return pszText; }

// pattern with its placeholders filled in: "%s" takes the next of args,
// "%2$s" the second (a translation may reorder them), "%%" is "%".
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_TRANSLATE_H
