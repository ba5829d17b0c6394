// The readers and the command-line walk in isolation.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "src_header/fdutil.h"
#include "src_header/funcfile.h"
#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "src_header/rcfile.h"
#include "tests/support/memory_file.h"
#include "tool/apply.h"

namespace {

// A sample that cannot be opened gives an empty string rather than an error.
std::string ReadSample(const std::string& name) {
    std::ifstream in(std::string(OV_SAMPLE_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One memory file per benchmark, read again from its start each time.
void Rewind(const ov::UniqueFd& fd) { (void)::lseek(fd.Get(), 0, SEEK_SET); }

void BM_SettingsReader(benchmark::State& state) {
    std::string text = ReadSample("tk201/bin/inf/ovtk201rc");
    const ov::UniqueFd fd = ovtest::MemoryFd(text);
    for (auto _ : state) {
        // The reset is inside the timed loop, so each pass fills a fresh record and its cost is
        // part of the result.
        ov::ResetRcInfo();
        Rewind(fd);
        benchmark::DoNotOptimize(ov::LoadRcFd(fd.Get(), &g_RcInfo));
    }
    // Total bytes are passes times file size: 1000 passes over a 2000-byte sample count as
    // 2,000,000.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SettingsReader);

void BM_CapabilityReader(benchmark::State& state) {
    std::string text = ReadSample("tk201/bin/inf/ovtk201func");
    const ov::UniqueFd fd = ovtest::MemoryFd(text);
    for (auto _ : state) {
        ov::ResetRcInfo();
        Rewind(fd);
        benchmark::DoNotOptimize(ov::LoadFuncFd(fd.Get(), &g_RcInfo));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CapabilityReader);

void BM_CommandLineWalk(benchmark::State& state) {
    std::string func = ReadSample("tk201/bin/inf/ovtk201func");
    std::vector<std::string> words{"ovprintconf_tk201"};
    const std::vector<std::vector<std::string>> pairs = {
        {"-md", "Inkjet"}, {"-duplex", "DuplexTumble"}, {"-pt", "A4"},  {"-brit", "-10"}, {"-feed", "Tray1"},
        {"-reso", "High"}, {"-corm", "Color"},          {"-cont", "5"}, {"-log", "ON"},   {"-gdx", "LOW"}};
    // The pairs are taken in turn and wrap round: 2 gives "-md" and "-duplex", while 100 goes
    // through the ten pairs ten times.
    for (int i = 0; i < state.range(0); ++i) {
        const auto& pair = pairs[static_cast<size_t>(i) % pairs.size()];
        words.insert(words.end(), pair.begin(), pair.end());
    }
    std::vector<char*> argv;
    // These pointers lead into the strings of words, so words must not grow or change from here
    // on: a reallocation would leave them dangling.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // The record is set up once, before the timing, so the loop measures the walk alone and later
    // passes apply the same pairs to an already changed record.
    ov::ResetRcInfo();
    const ov::UniqueFd fd = ovtest::MemoryFd(func);
    (void)ov::LoadFuncFd(fd.Get(), &g_RcInfo);
    for (auto _ : state) {
        // The count passed is words.size(), which leaves out the closing null: 5 for two pairs,
        // 201 for a hundred.
        benchmark::DoNotOptimize(ApplyCommandParameters(static_cast<int>(words.size()), argv.data(), &g_RcInfo));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("items = pairs");
}
BENCHMARK(BM_CommandLineWalk)->Arg(2)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
