// Error reports: one fixed message per code on standard error.
#include <array>
#include <cstdio>
#include <string>

#include "src_header/ovfiletool.h"

namespace {

struct Message {
    // Text after "Error: <subject>" when the code shows a subject; null when
    // it never does.
    const char* pszAfterSubject;
    // The whole message without a subject; null when the code writes nothing.
    const char* pszPlain;
};

// One row for every code from 0 to ERR_OUT_OF_RANGE; the tool's own codes
// above it are said by the tool.
constexpr std::array<Message, ERR_OUT_OF_RANGE + 1> kMessages = {{
    {nullptr, nullptr},
    {" :cannot open file !!\n", "Error: cannot open file !!\n"},
    {" :invalid option !!\n", "Error: invalid option !!\n"},
    {nullptr, "Error: exception handling !!\n"},
    {nullptr, "Error: section not found !!\n"},
    {nullptr, "Error: invalid printer name at rc-file !!\n"},
    {" :invalid format found in paperinf !!\n", "Error: invalid format found in paperinf !!\n"},
    {": paper info not found in paperinf !!\n", "Error: paper info not found in paperinf !!\n"},
    {": this model is not supported !!\n", "Error: this model is not supported !!\n"},
    {nullptr, "Error: memory allocation failed !!\n"},
    {nullptr, "Error: error occurred at print phase !!\n"},
    {" :prohibited item is selected !!\n", "Error: prohibited item is selected !!\n"},
    {" :out of setting range !!\n", "Error: out of setting range !!\n"},
}};
static_assert(kMessages.back().pszPlain != nullptr && kMessages.size() == ERR_OUT_OF_RANGE + 1,
              "a message for every code the module reports");

}  // namespace

unsigned ReportError(unsigned nCode, const char* pszSubject) {
    if (nCode >= kMessages.size()) return nCode;
    const Message& message = kMessages[nCode];
    if (message.pszPlain == nullptr) return nCode;
    if (pszSubject == nullptr || message.pszAfterSubject == nullptr) {
        (void)std::fputs(message.pszPlain, stderr);  // nowhere left to report a failing stderr
        return nCode;
    }
    // One write, so that a message is never interleaved with another's.
    std::string text = "Error: ";
    text += pszSubject;
    text += message.pszAfterSubject;
    (void)std::fwrite(text.data(), 1, text.size(), stderr);  // as above
    return nCode;
}
