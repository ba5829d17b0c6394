// The run sequence of ovprintconf_<model>.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/ovfiletool_internal.h"
#include "tool/ovprintconf.h"
#include "trace/debugtrace.h"

namespace ov {
namespace {

constexpr std::string_view kMarker = "ovprintconf_";
constexpr std::string_view kRcFileOption = "-rcfile";

std::string DriverPath(const char* pszPrinter, std::string_view suffix) {
    std::string path = kDriverRoot;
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

// Serialises the read-modify-write of settings files across runs: an
// advisory lock on the directory that holds the settings file, taken before
// the file is read and released when the process ends. The settings file
// itself cannot carry the lock, since the writer replaces it; a lock file
// would leave a new file behind. A directory that cannot be opened is run
// unlocked, exactly as before, so that a run never fails for the lock alone
// unless another run holds it for too long.
class SettingsLock {
public:
    // False when another run kept the lock for kLockTimeoutMs.
    bool Acquire(const std::string& rcPath) {
        m_fd = UniqueFd(::open(DirectoryOf(rcPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!m_fd) return true;

        timespec pause{0, 1'000'000};
        long nWaitedNs = 0;
        for (;;) {
            if (::flock(m_fd.Get(), LOCK_EX | LOCK_NB) == 0) return true;
            if (errno != EWOULDBLOCK && errno != EINTR) return true;  // no locking on this file system
            if (nWaitedNs >= static_cast<long>(kLockTimeoutMs) * 1'000'000) return false;
            ::nanosleep(&pause, nullptr);
            nWaitedNs += pause.tv_nsec;
            if (pause.tv_nsec < 16'000'000) pause.tv_nsec *= 2;
        }
    }

private:
    UniqueFd m_fd;
};

}  // namespace

std::string FuncFilePath(const char* pszPrinter) { return DriverPath(pszPrinter, "func"); }
std::string RcFilePath(const char* pszPrinter) { return DriverPath(pszPrinter, "rc"); }

int RunOvPrintConf(int argc, char** argv) {
    if (argc <= 0) return ov::Report(ERR_INVALID_OPTION, nullptr);

    const std::string_view program(argv[0]);
    const std::size_t nMarker = program.find(kMarker);
    if (nMarker == std::string_view::npos) {
        std::fputs("No printer!\n", stdout);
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
    if (argc >= 3) ScanForRcFile(argc, argv, rcPath);

    SettingsLock lock;
    if (!lock.Acquire(rcPath)) return ov::Report(ERR_SETTINGS_BUSY, rcPath.c_str());
    if (const int nResult = LoadRcFile(rcPath.c_str(), &g_RcInfo)) return nResult;

    if (argc == 1) return PrintUsage(argv[0], &g_RcInfo);
    if (argc % 2 == 0) return ov::Report(ERR_INVALID_OPTION, nullptr);
    if (const int nResult = ApplyCommandParameters(argc, argv, &g_RcInfo)) return nResult;
    return SaveRcFile(rcPath.c_str(), &g_RcInfo);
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
        if (nResult != 0) {
            const std::string subject = std::string(argv[i]) + ' ' + argv[i + 1];
            return ov::Report(ov::ErrorCodeOf(nResult), subject.c_str());
        }
    }
    return 0;
}
