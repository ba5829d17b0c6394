// The run sequence of ovprintconf_<model>, driven by the table of modes:
// what each reads, whether it locks and writes, and its handler; and the
// one report of what failed.
#include "tool/run.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "src_header/failure.h"
#include "src_header/funcfile.h"
#include "src_header/ovfiletool.h"
#include "src_header/statuses.h"
#include "src_header/text.h"
#include "tool/change.h"
#include "tool/cmdline.h"
#include "tool/config.h"
#include "tool/diagnosis.h"
#include "tool/mode_table.h"
#include "tool/paths.h"
#include "tool/suggestions.h"
#include "tool/translate.h"

namespace ov {
namespace {

constexpr std::string_view kMarker = "ovprintconf_";

// The hint a failure calls for, chosen by its step and, on a file, by
// which file it was and the reason.
void HintFor(const Failure& failure, const Run& run) {
    switch (failure.step) {
    case Step::kProgramName:
        if (failure.nCode == ERR_OPEN_FILE) HintHowToRun(DriverRoot());
        return;
    case Step::kMisuse:
        HintMisuse(run.cmd, run.pszProgram, run.Info());
        return;
    case Step::kPair:
        HintRefusal(run.refusal, run.Info(), run.cmd, run.pszProgram);
        return;
    case Step::kName:
        if (failure.nCode == ERR_PROHIBITED) {
            HintHiddenOption(*failure.subject, run.Info());
        } else {
            HintUnknownName(*failure.subject, run.Info(), run.pszProgram, ModeOf(run.cmd.mode).Changes());
        }
        return;
    case Step::kBusy:
        HintBusy(run.rcPath);
        return;
    case Step::kReportLost:
        HintReportLost();
        return;
    case Step::kEditTerminal:
        HintEditNeedsTerminal();
        return;
    case Step::kEditorStart:
        HintFileError(failure.nErrno);
        return;
    case Step::kOutput:
    case Step::kNoMemory:
    case Step::kEditorEnd:
    case Step::kEditChanged:
    case Step::kEditSignalled:
    case Step::kTold:
    case Step::kNone:
        return;
    case Step::kOpen:
    case Step::kRead:
    case Step::kHeader:
    case Step::kLock:
    case Step::kScratch:
    case Step::kWrite:
    case Step::kAccess:
    case Step::kRename:
        break;
    }
    switch (failure.file) {
    case File::kCapabilities:
        HintCapabilitiesFailed(failure, run.Info().szModel, DriverRoot());
        return;
    case File::kSettings:
        if (failure.step == Step::kOpen) {
            HintSettingsNotOpened(failure.nErrno, run.rcPath, run.Info(), run.cmd, run.pszProgram);
        } else if (failure.step == Step::kRead || failure.step == Step::kLock) {
            HintFileError(failure.nErrno);
        } else if (failure.step != Step::kHeader) {
            HintSaveFailed(failure, run.rcPath, run.readStatus);
        }
        return;
    case File::kEditCopy:
        HintFileError(failure.nErrno);
        return;
    case File::kNone:
        return;
    }
}

// The model from the program's file name, into szModel and szPrinter.
Failure TakeModelFromProgramName(const char* pszProgram, RcInfo& info) {
    // Only the file name counts: a directory such as /opt/ovprintconf_1.0/
    // must not lend the printer name its text.
    std::string_view program(pszProgram);
    program = BaseName(program);
    const std::size_t nMarker = program.find(kMarker);
    if (nMarker == std::string_view::npos) return Failed(ERR_OPEN_FILE, Step::kProgramName);
    // A longer name would be written into a settings header that no run
    // could read back.
    const std::string_view printer = program.substr(nMarker + kMarker.size());
    if (printer.size() >= RC_NAME_SIZE) {
        return Failed(ERR_MODEL_UNSUPPORTED, Step::kProgramName).About(std::string(printer));
    }
    printer.copy(info.szModel, printer.size());
    info.szModel[printer.size()] = '\0';
    std::memcpy(info.szPrinter, info.szModel, sizeof info.szPrinter);
    return {};
}

Failure LoadCapabilities(RcInfo& info) { return ReadFuncFile(FuncFilePath(info.szPrinter).c_str(), &info); }

Failure MisuseFailure(const Run& run) {
    const Misuse& misuse = run.cmd.misuse;
    Failure failure = Failed(ERR_INVALID_OPTION, Step::kMisuse);
    if (misuse.kind == Misuse::Kind::kStrayPair || misuse.kind == Misuse::Kind::kRepeatedFlag) {
        failure.subject = misuse.subject;
    }
    return failure;
}

// The mode's handler: a change changes the record (in a dry run, only the
// record), a reading mode sees it const.
Failure Handle(const ModeInfo& mode, Run& run) { return mode.Changes() ? mode.change(run) : mode.read(run); }

Failure RunMode(const ModeInfo& mode, Run& run) {
    const bool bMisused = run.cmd.misuse.kind != Misuse::Kind::kNone;
    if (mode.reads == Reads::kNothing) return bMisused ? MisuseFailure(run) : Handle(mode, run);
    if (Failure failure = TakeModelFromProgramName(run.pszProgram, run.Info())) return failure;
    if (Failure failure = LoadCapabilities(run.Info())) return failure;
    // The one place the settings path is worked out, for every mode that
    // may read the file (--edit reads it itself).
    run.rcPath = run.cmd.rcPath.value_or(RcFilePath(run.Info().szPrinter));
    if (mode.reads == Reads::kCapabilities) return bMisused ? MisuseFailure(run) : Handle(mode, run);

    // Only a run that will change the file takes the lock; everything else
    // reads the file as the driver's other programs do, since it is
    // replaced in one step.
    if (mode.Changes() && !run.cmd.bDryRun && !bMisused) return Change(mode.change, run);
    if (Failure failure = ReadUnlocked(run, run.cmd.bDryRun || mode.bTellsStored)) return failure;
    if (bMisused) return MisuseFailure(run);
    if (Failure failure = Handle(mode, run)) return failure;
    if (!mode.Changes()) return {};
    Failure failure = ReportUnwritten(run);
    if (!failure) HintRealRunRefused(run.rcPath, run.settings);
    return failure;
}

}  // namespace

int ReportFailure(const Failure& failure, const Run& run) {
    if (!failure) return 0;
    WriteMessageOf(failure);
    HintFor(failure, run);
    return failure.nCode;
}

int RunOvPrintConf(int argc, char** argv, const ToolConfig& config) {
    SetDriverRoot(config.pszDriverRoot);
    SetLocaleDir(config.pszLocaleDir);
    // Nothing to tell a run without even a program name but its message.
    if (argc <= 0) {
        WriteMessageOf(Failed(ERR_INVALID_OPTION, Step::kMisuse));
        return ERR_INVALID_OPTION;
    }
    const Failure noMemory = Failed(ERR_NO_MEMORY, Step::kNoMemory);
    try {
        const CommandLine cmd = ParseCommandLine(argc, argv);
        // A program that shows the messages to a person asks for the hints.
        if (cmd.bHints) ForceHints();
        Run run(cmd, argv[0], g_RcInfo);
        run.nLockTimeoutMs = config.nLockTimeoutMs;
        try {
            return ReportFailure(RunMode(ModeOf(cmd.mode), run), run);
        } catch (const std::bad_alloc&) {
            // Whatever the run had begun is undone by the way out: a
            // scratch file is removed, the settings file is as it was.
            return ReportFailure(noMemory, run);
        }
    } catch (const std::bad_alloc&) {
        WriteMessageOf(noMemory);  // allocates nothing
        return ERR_NO_MEMORY;
    }
}

}  // namespace ov
