// The replayer of the crash test: from the recorder's log of one save, the
// device as a power cut could leave it at each crash point.
//
// The writes between two flushes form an epoch. A disk may persist the
// writes of the epoch in flight in any order and any part of them, but
// everything before the epoch's opening flush. So each crash state is
// every earlier epoch whole, then a choice from the current one:
//   - nothing of it (the state at its opening flush);
//   - each prefix, in the order sent;
//   - every other subset, when the epoch has few writes, and a bounded
//     number of seeded random subsets otherwise, each applied in a random
//     order (overlapping writes then land either way round).
// A state counts as after a mark when its epoch ends after it: a power cut
// after the test's mark can leave any state of that epoch. The test writes
// a mark when a writer has ended (two for two saves in a row), and AFTER is
// how many marks came before the state's epoch ended.
//
// usage: crash_replay list LOG SEED           one line per state: ID AFTER WHAT
//        crash_replay build LOG SEED ID BASE OUT   the image of state ID
//        crash_replay stats LOG                 writes, flushes, bytes
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "crash_log.h"

namespace {

// Every subset of an epoch of at most this many writes is tried.
constexpr std::size_t kAllSubsetsUpTo = 4;
// Random subsets tried of a larger epoch.
constexpr int kRandomSubsets = 6;

struct Write {
    std::uint64_t offset;
    std::uint64_t length;
    std::size_t data;  // where its bytes start in the log
};

struct Epoch {
    std::vector<Write> writes;
    int nMarksBefore = 0;  // marks logged before the epoch ends
};

struct Log {
    std::string bytes;
    std::vector<Epoch> epochs;
    std::size_t nFlushes = 0;
    int nMarks = 0;
};

struct State {
    std::size_t epoch;
    std::vector<std::size_t> writes;  // of the epoch, in the order applied
    std::string what;
};

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "crash_replay: %s: %s\n", what.c_str(), errno ? std::strerror(errno) : "bad input");
    std::exit(1);
}

// RAII for a descriptor.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    [[nodiscard]] int Get() const { return m_fd; }

private:
    int m_fd;
};

std::string ReadWhole(const char* path) {
    const Fd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) Fail(path);
    std::string out;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(path);
        if (n == 0) return out;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

Log ReadLog(const char* path) {
    Log log;
    log.bytes = ReadWhole(path);
    log.epochs.emplace_back();
    std::size_t at = 0;
    while (at < log.bytes.size()) {
        crash_record header{};
        errno = 0;
        if (log.bytes.size() - at < sizeof header) Fail(std::string(path) + ": torn record");
        std::memcpy(&header, log.bytes.data() + at, sizeof header);
        at += sizeof header;
        if (header.length > log.bytes.size() - at) Fail(std::string(path) + ": torn record");
        switch (header.kind) {
        case CRASH_WRITE:
            log.epochs.back().writes.push_back({header.offset, header.length, at});
            break;
        case CRASH_FLUSH:
            ++log.nFlushes;
            log.epochs.emplace_back();
            break;
        case CRASH_MARK:
            ++log.nMarks;
            break;
        default:
            Fail(std::string(path) + ": unknown record");
        }
        // Every epoch from the one a mark falls in ends after it.
        log.epochs.back().nMarksBefore = log.nMarks;
        at += header.length;
    }
    return log;
}

std::string Describe(std::size_t epoch, std::string_view kind, const std::vector<std::size_t>& writes, std::size_t of) {
    std::string what = "epoch " + std::to_string(epoch) + " " + std::string(kind) + " {";
    for (std::size_t i = 0; i < writes.size(); ++i) what += (i ? "," : "") + std::to_string(writes[i]);
    return what + "} of " + std::to_string(of);
}

bool IsPrefix(const std::vector<std::size_t>& writes) {
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (writes[i] != i) return false;
    }
    return true;
}

std::vector<State> States(const Log& log, std::uint64_t seed) {
    std::vector<State> states;
    for (std::size_t e = 0; e < log.epochs.size(); ++e) {
        const std::size_t n = log.epochs[e].writes.size();
        std::mt19937_64 rng(seed * 1000003U + e);
        // The prefixes; the whole epoch is the next one's empty prefix.
        const bool bLast = e + 1 == log.epochs.size();
        for (std::size_t k = 0; k < n + (bLast ? 1 : 0); ++k) {
            std::vector<std::size_t> writes(k);
            for (std::size_t i = 0; i < k; ++i) writes[i] = i;
            states.push_back({e, writes, Describe(e, "prefix", writes, n)});
        }
        std::vector<std::vector<std::size_t>> subsets;
        if (n <= kAllSubsetsUpTo) {
            for (std::uint32_t bits = 1; bits < (1U << n); ++bits) {
                std::vector<std::size_t> writes;
                for (std::size_t i = 0; i < n; ++i) {
                    if (bits & (1U << i)) writes.push_back(i);
                }
                if (!IsPrefix(writes)) subsets.push_back(writes);
            }
        } else {
            for (int r = 0; r < kRandomSubsets; ++r) {
                std::vector<std::size_t> writes;
                for (std::size_t i = 0; i < n; ++i) {
                    if (rng() & 1U) writes.push_back(i);
                }
                if (!writes.empty() && !IsPrefix(writes)) subsets.push_back(writes);
            }
        }
        for (std::vector<std::size_t>& writes : subsets) {
            // A plain shuffle with the seeded engine: the same states on
            // every run with the same seed.
            for (std::size_t i = writes.size(); i > 1; --i) std::swap(writes[i - 1], writes[rng() % i]);
            states.push_back({e, writes, Describe(e, n <= kAllSubsetsUpTo ? "subset" : "random", writes, n)});
        }
    }
    return states;
}

void CopySparse(const char* from, const char* to) {
    const Fd in(::open(from, O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) Fail(from);
    struct stat st {};
    if (::fstat(in.Get(), &st) != 0) Fail(from);
    const Fd out(::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out.Get() < 0) Fail(to);
    if (::ftruncate(out.Get(), st.st_size) != 0) Fail(to);
    off_t at = 0;
    for (;;) {
        const off_t data = ::lseek(in.Get(), at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) return;
        if (data < 0) Fail(from);
        const off_t hole = ::lseek(in.Get(), data, SEEK_HOLE);
        if (hole < 0) Fail(from);
        off_t src = data;
        off_t dst = data;
        while (src < hole) {
            const ssize_t n =
                ::copy_file_range(in.Get(), &src, out.Get(), &dst, static_cast<std::size_t>(hole - src), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Fail(to);
        }
        at = hole;
    }
}

void Apply(int fd, const Log& log, const Write& write) {
    std::uint64_t done = 0;
    while (done < write.length) {
        const ssize_t n = ::pwrite(fd, log.bytes.data() + write.data + done, write.length - done,
                                   static_cast<off_t>(write.offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("write of the image");
        done += static_cast<std::uint64_t>(n);
    }
}

void Build(const Log& log, const State& state, const char* base, const char* out) {
    CopySparse(base, out);
    const Fd fd(::open(out, O_WRONLY | O_CLOEXEC));
    if (fd.Get() < 0) Fail(out);
    for (std::size_t e = 0; e < state.epoch; ++e) {
        for (const Write& write : log.epochs[e].writes) Apply(fd.Get(), log, write);
    }
    for (const std::size_t i : state.writes) Apply(fd.Get(), log, log.epochs[state.epoch].writes[i]);
    if (::fsync(fd.Get()) != 0) Fail(out);
}

std::uint64_t ParseNumber(const char* text) {
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (errno || end == text || *end) Fail(std::string("not a number: ") + text);
    return n;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: crash_replay list LOG SEED\n"
                 "       crash_replay build LOG SEED ID BASE OUT\n"
                 "       crash_replay stats LOG\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string_view command = argv[1];
    const Log log = ReadLog(argv[2]);
    if (command == "stats" && argc == 3) {
        std::size_t nWrites = 0;
        std::uint64_t nBytes = 0;
        for (const Epoch& epoch : log.epochs) {
            nWrites += epoch.writes.size();
            for (const Write& write : epoch.writes) nBytes += write.length;
        }
        std::printf("%zu writes, %zu flushes, %llu bytes\n", nWrites, log.nFlushes,
                    static_cast<unsigned long long>(nBytes));
        return 0;
    }
    if (argc < 4) return Usage();
    const std::vector<State> states = States(log, ParseNumber(argv[3]));
    if (command == "list" && argc == 4) {
        for (std::size_t i = 0; i < states.size(); ++i) {
            std::printf("%zu\t%d\t%s\n", i, log.epochs[states[i].epoch].nMarksBefore, states[i].what.c_str());
        }
        return 0;
    }
    if (command == "build" && argc == 7) {
        const std::uint64_t id = ParseNumber(argv[4]);
        if (id >= states.size()) Fail("no such state");
        Build(log, states[id], argv[5], argv[6]);
        return 0;
    }
    return Usage();
}
