// The run sequence of ovprintconf_<model>.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "src_header/fileutil.h"
#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/rcfile.h"
#include "src_header/report.h"
#include "tool/ovprintconf.h"
#include "trace/debugtrace.h"

namespace ov {
namespace {

constexpr std::string_view kMarker = "ovprintconf_";
constexpr std::string_view kRcFileOption = "-rcfile";

constinit ToolConfig g_config;

std::string DriverPath(const char* pszPrinter, std::string_view suffix) {
    std::string path = g_config.pszDriverRoot;
    path += '/';
    path += pszPrinter;
    path += "/bin/inf/ov";
    path += pszPrinter;
    path += suffix;
    return path;
}

unsigned ErrorCodeOf(int nSetterResult) {
    switch (nSetterResult) {
    case -2:
        return ERR_PROHIBITED;
    case -3:
        return ERR_OUT_OF_RANGE;
    default:
        return ERR_INVALID_OPTION;
    }
}

// The last "-rcfile" pair in an option position names the settings file.
void ScanForRcFile(int argc, char** argv, std::string& rcPath) {
    for (int i = 1; i + 1 < argc; i += 2) {
        if (argv[i] == kRcFileOption) rcPath = argv[i + 1];
    }
}

}  // namespace

int ReportBusy(const std::string& rcPath) {
    const std::string text = "Error: " + rcPath + " :settings file is locked by another run !!\n";
    (void)std::fwrite(text.data(), 1, text.size(), stderr);  // as ReportError, output errors are not ours to handle
    return ERR_SETTINGS_BUSY;
}

int OpenSettingsToRead(const std::string& rcPath, UniqueFd& fd) {
    fd = OpenRegularFd(rcPath.c_str());
    if (fd) return 0;
    // A lease (F_SETLEASE) makes the open fail at once; a run that only
    // reads says "busy" rather than wait for its owner.
    if (errno == EWOULDBLOCK) return ReportBusy(rcPath);
    return ov::Report(ERR_OPEN_FILE, rcPath.c_str());
}

int ReadSettings(const std::string& rcPath) {
    UniqueFd fd;
    if (const int nResult = OpenSettingsToRead(rcPath, fd)) return nResult;
    const FilePtr fp = StreamOf(fd);
    if (!fp) return ov::Report(ERR_OPEN_FILE, rcPath.c_str());
    return LoadRcStream(fp.get(), rcPath.c_str(), &g_RcInfo);
}

namespace {

// The read-modify-write of an update run, under the settings file's lock.
int UpdateSettings(int argc, char** argv, const std::string& rcPath) {
    SettingsLock lock;
    switch (lock.Acquire(rcPath, g_config.nLockTimeoutMs)) {
    case SettingsLock::Result::kBusy:
        return ReportBusy(rcPath);
    case SettingsLock::Result::kCannotOpen:
    case SettingsLock::Result::kCannotLock:
        return ov::Report(ERR_OPEN_FILE, rcPath.c_str());
    case SettingsLock::Result::kLocked:
    case SettingsLock::Result::kUnlocked:
        break;
    }
    // Read the very file that is locked, not whatever the path names now.
    const FilePtr fp = StreamOf(lock.Fd());
    if (!fp) return ov::Report(ERR_OPEN_FILE, rcPath.c_str());
    if (const int nResult = LoadRcStream(fp.get(), rcPath.c_str(), &g_RcInfo)) return nResult;
    if (const int nResult = ApplyCommandParameters(argc, argv, &g_RcInfo)) return nResult;
    return SaveRcFile(rcPath.c_str(), &g_RcInfo);
}

}  // namespace

std::string FuncFilePath(const char* pszPrinter) { return DriverPath(pszPrinter, "func"); }
std::string RcFilePath(const char* pszPrinter) { return DriverPath(pszPrinter, "rc"); }

int ReportRefusedPair(int nResult, const char* pszOption, const char* pszValue) {
    const std::string subject = std::string(pszOption) + ' ' + pszValue;
    return ov::Report(ErrorCodeOf(nResult), subject.c_str());
}

int FinishOutput(int nResult) {
    // What was printed and could not be written (a full disk, a closed
    // descriptor) must not pass for success. A reader that closed the pipe
    // early ends the run by SIGPIPE as usual.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return ov::Report(ERR_OPEN_FILE, "standard output");
    return nResult;
}

int RunOvPrintConf(int argc, char** argv, const ToolConfig& config) {
    g_config = config;
    if (argc <= 0) return ov::Report(ERR_INVALID_OPTION, nullptr);
    // Help and version need no printer and read no file.
    if (argc >= 2 && IsInfoMode(argv[1])) return FinishOutput(RunInfoMode(argv[1]));

    // Only the file name counts: a directory such as /opt/ovprintconf_1.0/
    // must not lend the printer name its text.
    std::string_view program(argv[0]);
    program.remove_prefix(program.rfind('/') + 1);  // npos + 1 is 0: no directory
    const std::size_t nMarker = program.find(kMarker);
    if (nMarker == std::string_view::npos) {
        (void)std::fputs("No printer!\n", stdout);  // the run fails with 1 either way
        return 1;
    }
    // A longer name would be written into a settings header that no run
    // could read back.
    const std::string_view printer = program.substr(nMarker + kMarker.size());
    if (printer.size() >= RC_NAME_SIZE) {
        return ov::Report(ERR_MODEL_UNSUPPORTED, std::string(printer).c_str());
    }
    printer.copy(g_RcInfo.szModel, printer.size());
    g_RcInfo.szModel[printer.size()] = '\0';
    std::memcpy(g_RcInfo.szPrinter, g_RcInfo.szModel, sizeof g_RcInfo.szPrinter);

    if (const int nResult = LoadFuncFile(FuncFilePath(g_RcInfo.szPrinter).c_str(), &g_RcInfo)) return nResult;

    std::string rcPath = RcFilePath(g_RcInfo.szPrinter);
    if (argc >= 2 && IsReadMode(argv[1])) {
        // The mode's own arguments follow it: "-rcfile" pairs stand at the
        // odd positions after the mode word (and after --get's option).
        const int nFirst = std::string_view(argv[1]) == "--get" ? 3 : 2;
        if (argc > nFirst) ScanForRcFile(argc - nFirst + 1, argv + nFirst - 1, rcPath);
        return RunReadMode(argc, argv, rcPath);
    }
    if (argc >= 3) ScanForRcFile(argc, argv, rcPath);

    // Runs that only read take no lock: the file is replaced in one step,
    // so it can always be read whole.
    if (argc == 1 || argc % 2 == 0) {
        if (const int nResult = ReadSettings(rcPath)) return nResult;
        if (argc == 1) return FinishOutput(PrintUsage(argv[0], &g_RcInfo));
        return ov::Report(ERR_INVALID_OPTION, nullptr);
    }
    return UpdateSettings(argc, argv, rcPath);
}

}  // namespace ov

int ApplyCommandParameters(int argc, char** argv, RcInfo* pRcInfo) {
    OV_ASSERT(argv != nullptr && pRcInfo != nullptr);
    for (int i = 1; i + 1 < argc; i += 2) {
        if (argv[i] == ov::kRcFileOption) {
            if (i == argc - 2) break;
            // The pair after "-rcfile" is taken as a setting, even when it is
            // another "-rcfile".
            i += 2;
            if (i + 1 >= argc) break;
        }
        const int nIndex = FindParamByOption(argv[i]);
        int nResult = -1;
        switch (GetParamType(nIndex, pRcInfo)) {
        case PARAM_TYPE_LIST:
            nResult = SetSelectParam(nIndex, argv[i + 1], pRcInfo, 1);
            break;
        case PARAM_TYPE_NUMBER:
            nResult = SetNumericalParam(nIndex, argv[i + 1], pRcInfo, 1);
            break;
        default:
            break;
        }
        DebugTrace("ApplyCommandParameters: index(%d) nRet(%d)\n", nIndex, nResult);
        if (nResult != 0) return ov::ReportRefusedPair(nResult, argv[i], argv[i + 1]);
    }
    return 0;
}
