// The readers stream: a settings file and a capability file far larger than
// the memory the run may use are read line by line.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using ovtest::DefaultRc;
using ovtest::ScratchModel;

constexpr long kFileBytes = 96L << 20;     // 96 MiB of input
constexpr long kAddressSpace = 48L << 20;  // half of it as the whole address space

void WriteLargeFile(const std::string& path, const std::string& head, const std::string& block) {
    std::ofstream out(path, std::ios::binary);
    out << head;
    std::string chunk;
    while (chunk.size() < (1u << 20)) chunk += block;
    for (long written = 0; written < kFileBytes; written += static_cast<long>(chunk.size())) out << chunk;
    ASSERT_TRUE(out.flush());
}

TEST(Streaming, LargeInputsAreReadInBoundedMemory) {
#ifdef OV_SANITIZED
    GTEST_SKIP() << "a sanitizer runtime reserves more address space than the limit";
#endif
    ScratchModel model;
    WriteLargeFile(model.FuncPath(), "[SelectionItem]\n",
                   "# permitted media\nMedia = {Plain, Inkjet, Glossy}\nBrightness = {\"-20~20\"}\n");
    const std::string rc = model.Scratch() / "large-rc";
    WriteLargeFile(rc, "[" + model.Name() + "]\n", "# setting\nMedia=Glossy\nBrightness=-7\nUnknown=1\n");

    // A dry run compares the file with what it would write as a stream, in
    // the memory of any small run.
    constexpr long kSmallRun = 4L << 20;
    const ovtest::RunResult dry =
        model.Run({"--dry-run", "-rcfile", rc, "-md", "Inkjet"}, {.addressSpaceLimit = kSmallRun});
    EXPECT_EQ(dry.status, 0) << dry.err;
    // Media changes, Brightness keeps its stored -7, and the keys the file
    // lacks are written anew.
    EXPECT_TRUE(dry.out.starts_with("Media: Glossy -> Inkjet\nOVResolution: (missing) -> 600\n")) << dry.out;
    EXPECT_EQ(dry.out.find("Brightness"), std::string::npos) << dry.out;

    const ovtest::RunResult r = model.Run({"-rcfile", rc, "-md", "Inkjet"}, {.addressSpaceLimit = kAddressSpace});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ovtest::ReadFile(rc), DefaultRc(model.Name(), {"Media=Inkjet", "Brightness=-7"}));
}

// The static tool starts and answers in the address space of a small
// process (1,600 KiB: code, data, stack and the readers' buffers), where
// one twice its size died before main with a status that says nothing of
// the file. Each mode that reads and the update, on the real files.
TEST(Streaming, ASmallAddressSpaceIsEnoughToAnswer) {
#ifdef OV_SANITIZED
    GTEST_SKIP() << "a sanitizer runtime reserves more address space than the limit";
#endif
    constexpr long kSmallProcess = 1600L << 10;
    ScratchModel model;
    model.WriteFunc(ovtest::PermitAllFunc());
    model.WriteRc(DefaultRc(model.Name(), {}));
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--get", "-md"}, "PlainDuplex\n"},
        {{"-md", "Glossy"}, ""},
        {{"--get", "-md"}, "Glossy\n"},
    };
    for (const auto& [args, out] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const ovtest::RunResult r = model.Run(args, {.addressSpaceLimit = kSmallProcess});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, out);
    }
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Glossy"}));
}

}  // namespace
