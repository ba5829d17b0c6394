// Any argument vector applied to the record: the walk ends with a known
// result, and a record it accepted can be written.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tool/apply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ov::ResetRcInfo();
    if (size == 0) return 0;
    // First byte: permit everything (as a generous capability file does) or
    // keep the built-in permissions.
    if (data[0] & 1) {
        for (int i = 0; i < RC_PARAM_COUNT; ++i) {
            RcParam& p = g_RcInfo.pParams[i];
            for (int j = 0; j < p.nCount; ++j) p.nEnable[j] = 1;
            p.nMin = -100;
            p.nMax = 100;
        }
    }
    // The rest: arguments separated by NUL bytes.
    std::vector<std::string> words{"ovprintconf_fuzz"};
    std::string word;
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    const int result = ApplyCommandParameters(static_cast<int>(words.size()), argv.data(), &g_RcInfo);
    ovfuzz::Check(result == 0 || result == ERR_INVALID_OPTION || result == ERR_PROHIBITED || result == ERR_OUT_OF_RANGE,
                  "walk result");
    if (result == 0) ov::FormatRcFile(&g_RcInfo);
    return 0;
}
