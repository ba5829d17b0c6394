// Any argument vector applied to the record: the walk ends with a known
// result, and a record it accepted can be written. The settings file the
// command line names and the pairs applied are those of a plain reading of
// the rule: an "-rcfile" pair names the file, and the pair after it is a
// setting whatever it says.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tool/apply.h"
#include "tool/cmdline.h"

namespace {

void CheckFileAndPairsAgree(std::vector<char*>& argv) {
    const std::size_t argc = argv.size() - 1;  // the last entry is the terminating null
    std::optional<std::string> file;
    std::vector<std::string> settings;
    bool bAfterRcFile = false;
    for (std::size_t i = 1; i + 1 < argc; i += 2) {
        if (!bAfterRcFile && std::string(argv[i]) == "-rcfile") {
            file = argv[i + 1];
            bAfterRcFile = true;
        } else {
            settings.push_back(std::string(argv[i]) + '\n' + argv[i + 1]);
            bAfterRcFile = false;
        }
    }
    const ov::CommandLine cmd = ov::ParseCommandLine(static_cast<int>(argc), argv.data());
    // A mode word or a flag first: read otherwise.
    if (cmd.mode != ov::ModeId::kUpdate || cmd.bHints || cmd.bDryRun || cmd.bReport) {
        return;
    }
    ovfuzz::Check(cmd.rcPath == file, "the file found is the last one the walk takes");
    std::vector<std::string> applied;
    for (const ov::OptionValue& pair : cmd.pairs) applied.push_back(std::string(pair.option) + '\n' += pair.value);
    ovfuzz::Check(applied == settings, "every other pair is applied");
}

}  // namespace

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

    CheckFileAndPairsAgree(argv);
    const int result = ApplyCommandParameters(static_cast<int>(words.size()), argv.data(), &g_RcInfo);
    ovfuzz::Check(result == 0 || result == ERR_INVALID_OPTION || result == ERR_PROHIBITED || result == ERR_OUT_OF_RANGE,
                  "walk result");
    if (result == 0) ov::FormatRcFile(&g_RcInfo);
    return 0;
}
