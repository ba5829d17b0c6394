// What the model lists hide, where the capability file permits it: one rule
// in every mode, checked as a property over the sample tree's models and
// over generated capability files, settings files and updates.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "src_header/ovfiletool.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using ovtest::RunResult;
using Json = nlohmann::json;
using Words = std::set<std::string>;

namespace {

constexpr int kPaperSource = 5;

Words Lines(const std::string& text) {
    Words out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) out.insert(line);
    return out;
}

// One model as the checks see it: how to run its program, and the settings
// file its runs use.
struct Subject {
    std::string label;
    std::function<RunResult(std::vector<std::string>)> run;
    std::string rcPath;
    std::vector<std::string> rcArgs;  // what names the settings file, if not the default
};

RunResult RunWithRc(const Subject& s, std::vector<std::string> args) {
    args.insert(args.end(), s.rcArgs.begin(), s.rcArgs.end());
    return s.run(args);
}

// The update and every reading mode agree on each choice of entry i: an
// update takes exactly the choices --choices lists, which are the ones the
// completion offers and --json calls permitted; an option that --choices
// refuses, no update changes and no view shows.
// Returns the choices --choices lists.
Words CheckAgreement(const Subject& s, int i) {
    const RcParam& param = g_RcInfo.pParams[i];
    const std::string option = param.pszOption;
    SCOPED_TRACE(s.label + " " + option);
    const RunResult choices = s.run({"--choices", option});
    EXPECT_TRUE(choices.status == 0 || choices.status == ERR_PROHIBITED) << choices.err;
    const bool bShown = choices.status == 0;
    const Words listed = Lines(choices.out);
    const Words offered = Lines(s.run({"--complete", option, ""}).out);
    const Json doc = Json::parse(RunWithRc(s, {"--json"}).out);
    Words permittedInJson;
    bool bInJson = false;
    for (const Json& o : doc.at("options")) {
        if (o.at("option") != option) continue;
        bInJson = true;
        for (const Json& c : o.at("choices"))
            if (c.at("permitted") == true) permittedInJson.insert(c.at("value").get<std::string>());
    }
    bool bInHidden = false;
    for (const Json& o : doc.at("hidden_options")) bInHidden = bInHidden || o.at("option") == option;
    EXPECT_EQ(bInJson, bShown);
    EXPECT_EQ(bInHidden, !bShown);
    EXPECT_EQ(Lines(s.run({"--choices"}).out).count(option), bShown ? 1u : 0u);
    EXPECT_EQ(("\n" + RunWithRc(s, {"--show"}).out).find("\n" + option + "/") != std::string::npos, bShown);
    const RunResult get = RunWithRc(s, {"--get", option});
    EXPECT_EQ(get.status, bShown ? 0 : ERR_PROHIBITED) << get.err;
    Words taken;
    for (int j = 0; j < param.nCount; ++j) {
        const RunResult dry = RunWithRc(s, {"--dry-run", option, param.ppszValue[j]});
        EXPECT_TRUE(dry.status == 0 || dry.status == ERR_PROHIBITED) << dry.err;
        if (dry.status == 0) taken.insert(param.ppszValue[j]);
    }
    EXPECT_EQ(taken, listed);
    EXPECT_EQ(offered, listed);
    if (bShown) {
        EXPECT_EQ(permittedInJson, listed);
    }
    return listed;
}

// A capability file of random lists and ranges: each key absent (the
// built-in permissions stay), empty, or a random part of its choices, now
// and then with a name of no choice.
std::string RandomFunc(std::mt19937& rng) {
    std::string out = "[SelectionItem]\n";
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& p = g_RcInfo.pParams[i];
        const unsigned roll = rng() % 8;
        if (roll == 0) continue;
        out += p.pszName;
        if (p.nCount == 0) {
            const int a = static_cast<int>(rng() % 101) - 50;
            const int b = static_cast<int>(rng() % 101) - 50;
            out += "={\"" + std::to_string(a) + "~" + std::to_string(b) + "\"}\n";
            continue;
        }
        std::string items;
        if (roll > 1) {
            for (int j = 0; j < p.nCount; ++j) {
                if (rng() % 2 == 0) items += std::string(items.empty() ? "" : ",") + p.ppszValue[j];
            }
            if (rng() % 5 == 0) items += std::string(items.empty() ? "" : ",") + "NoSuchChoice";
        }
        out += "={" + items + "}\n";
    }
    return out;
}

// A value for entry i: any of its choices (permitted or not), or a number
// in or out of any range the generator makes.
std::string RandomValue(std::mt19937& rng, int i) {
    const RcParam& p = g_RcInfo.pParams[i];
    if (p.nCount == 0) return std::to_string(static_cast<int>(rng() % 161) - 80);
    return p.ppszValue[rng() % static_cast<std::mt19937::result_type>(p.nCount)];
}

// Some settings as another program might have left them: random choices
// and numbers, permitted or not.
std::string RandomRc(std::mt19937& rng, const std::string& printer) {
    std::vector<std::string> overrides;
    for (int n = static_cast<int>(rng() % 4); n > 0; --n) {
        const int i = static_cast<int>(rng() % RC_PARAM_COUNT);
        overrides.push_back(std::string(g_RcInfo.pParams[i].pszName) + "=" + RandomValue(rng, i));
    }
    if (rng() % 2 == 0) overrides.push_back("PaperSource=" + RandomValue(rng, kPaperSource));
    return ovtest::DefaultRc(printer, overrides);
}

// A random update; after it succeeds, --get of each changed option gives
// what was written (the last pair for it), and so does the file; after it
// fails, the file is as it was.
void CheckUpdate(const Subject& s, std::mt19937& rng) {
    std::vector<std::string> args;
    std::map<std::string, std::string> written;
    for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) {
        // The paper source half the time: the option the lists hide.
        const int i = rng() % 2 == 0 ? kPaperSource : static_cast<int>(rng() % RC_PARAM_COUNT);
        const std::string value = RandomValue(rng, i);
        args.insert(args.end(), {g_RcInfo.pParams[i].pszOption, value});
        written[g_RcInfo.pParams[i].pszOption] = value;
    }
    std::string trace = s.label;
    for (const std::string& arg : args) trace += " " + arg;
    SCOPED_TRACE(trace);
    const std::string before = ovtest::ReadFile(s.rcPath);
    const RunResult update = RunWithRc(s, args);
    ASSERT_TRUE(update.status == 0 || update.status == ERR_PROHIBITED || update.status == ERR_OUT_OF_RANGE)
        << update.err;
    if (update.status != 0) {
        EXPECT_EQ(ovtest::ReadFile(s.rcPath), before);
        return;
    }
    for (const auto& [option, value] : written) {
        const RunResult get = RunWithRc(s, {"--get", option});
        EXPECT_EQ(get.status, 0) << option << ": " << get.err;
        EXPECT_EQ(get.out, value + "\n") << option;
    }
}

TEST(Visibility, SampleModelsAgreeInEveryModeAndReadBackEveryUpdate) {
    std::mt19937 rng(20270103);
    for (const std::string model : {"tk101", "tk201", "tk305"}) {
        ovtest::ScopedTempDir dir;
        const std::string program = dir / ("ovprintconf_" + model);
        fs::create_symlink(OV_SAMPLE_BINARY, program);
        const std::string rc = dir / "rc";
        const std::string sampleRc = std::string(OV_SAMPLE_ROOT) + "/" + model + "/bin/inf/ov" + model + "rc";
        const Subject s{
            model, [&](std::vector<std::string> args) { return ovtest::Run(program, args); }, rc, {"-rcfile", rc}};
        ovtest::WriteFile(rc, ovtest::ReadFile(sampleRc));
        for (int i = 0; i < RC_PARAM_COUNT; ++i) {
            if (g_RcInfo.pParams[i].nCount > 0) CheckAgreement(s, i);
        }
        for (int n = 0; n < 30; ++n) {
            if (n % 10 == 0) ovtest::WriteFile(rc, RandomRc(rng, model));
            CheckUpdate(s, rng);
        }
    }
}

TEST(Visibility, GeneratedCapabilityFilesAgreeInEveryModeAndReadBackEveryUpdate) {
    // A model of each list and one of neither, each under a name no other
    // test uses.
    std::mt19937 rng(45);
    int nListsOverruled = 0;  // scenarios where the capability file permits what the lists hide
    for (const std::string name : {"tk107", "tk209", ""}) {
        const ovtest::ScratchModel model(name);
        const Subject s{
            model.Name(), [&](std::vector<std::string> args) { return model.Run(args); }, model.RcPath(), {}};
        for (int scenario = 0; scenario < 25; ++scenario) {
            const std::string func = RandomFunc(rng);
            SCOPED_TRACE(func);
            model.WriteFunc(func);
            model.WriteRc(RandomRc(rng, model.Name()));
            const Words sources = CheckAgreement(s, kPaperSource);
            if ((name == "tk107" && !sources.empty()) || (name == "tk209" && sources.count("Tray2") == 1))
                ++nListsOverruled;
            CheckAgreement(s, static_cast<int>(rng() % 21));  // another selection entry
            for (int n = 0; n < 3; ++n) CheckUpdate(s, rng);
            if (::testing::Test::HasFailure()) return;  // one scenario's failures tell it
        }
    }
    // The generator reaches the case the rule is for, not only the ones
    // where lists and capability file agree.
    ::testing::Test::RecordProperty("lists_overruled", nListsOverruled);
    EXPECT_GE(nListsOverruled, 10);
}

}  // namespace
