#include "host/host_options.h"

#include <gtest/gtest.h>

namespace {

using host::HostOptionsResult;
using host::parseHostOptions;
using Status = HostOptionsResult::Status;

TEST(HostOptions, DefaultsWithoutArguments) {
    HostOptionsResult r = parseHostOptions({});
    ASSERT_EQ(r.status, Status::Run);
    EXPECT_EQ(r.options.root, "run");
    EXPECT_EQ(r.options.frameWidth, 768);
    EXPECT_EQ(r.options.frameHeight, 1024);
    EXPECT_FALSE(r.options.seed);
    EXPECT_FALSE(r.options.frames);
    EXPECT_FALSE(r.options.headless);
    EXPECT_TRUE(r.options.script.empty());
}

TEST(HostOptions, EveryOptionInBothForms) {
    for (bool joined : {false, true}) {
        std::vector<std::pair<std::string, std::string>> given = {
            {"--root", "/tmp/r"},  {"--res", "/tmp/res"},     {"--frame", "1080x1920"},
            {"--lang", "zh-Hans"}, {"--seed", "4294967295"},  {"--frames", "0"},
            {"--script", "s.txt"}, {"--shots", "/tmp/shots"},
        };
        std::vector<std::string> args = {"--headless"};
        for (const auto& [name, value] : given) {
            if (joined) {
                args.push_back(name + "=" + value);
            } else {
                args.push_back(name);
                args.push_back(value);
            }
        }
        HostOptionsResult r = parseHostOptions(args);
        ASSERT_EQ(r.status, Status::Run) << r.error;
        const host::HostOptions& o = r.options;
        EXPECT_EQ(o.root, "/tmp/r");
        EXPECT_EQ(o.res, "/tmp/res");
        EXPECT_EQ(o.frameWidth, 1080);
        EXPECT_EQ(o.frameHeight, 1920);
        EXPECT_EQ(o.lang, "zh-Hans");
        EXPECT_EQ(o.seed, 4294967295u);
        EXPECT_EQ(o.frames, 0);
        EXPECT_EQ(o.script, "s.txt");
        EXPECT_EQ(o.shots, "/tmp/shots");
        EXPECT_TRUE(o.headless);
    }
}

TEST(HostOptions, HelpWins) {
    EXPECT_EQ(parseHostOptions({"--frames", "3", "--help"}).status, Status::Help);
    EXPECT_EQ(parseHostOptions({"-h"}).status, Status::Help);
}

TEST(HostOptions, BadArgumentsAreErrorsNamingTheProblem) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--window"}, "unknown option --window"},
        {{"-x"}, "unknown option -x"},
        {{"--headless=yes"}, "unknown option --headless=yes"},
        {{"script.txt"}, "unexpected argument script.txt"},
        {{"--root"}, "--root needs a value"},
        {{"--frames", "3", "--script"}, "--script needs a value"},
        {{"--root="}, "bad value for --root: ''"},
        {{"--frame", "1080"}, "bad value for --frame: '1080'"},
        {{"--frame", "0x10"}, "bad value for --frame: '0x10'"},
        {{"--frame", "10x-5"}, "bad value for --frame: '10x-5'"},
        {{"--frame", "10x10x"}, "bad value for --frame: '10x10x'"},
        {{"--seed", "-1"}, "bad value for --seed: '-1'"},
        {{"--seed", "4294967296"}, "bad value for --seed: '4294967296'"},
        {{"--seed", " 7"}, "bad value for --seed: ' 7'"},
        {{"--frames", "ten"}, "bad value for --frames: 'ten'"},
        {{"--frames", "-3"}, "bad value for --frames: '-3'"},
    };
    for (const Case& c : cases) {
        HostOptionsResult r = parseHostOptions(c.args);
        EXPECT_EQ(r.status, Status::Error) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(HostOptions, UsageNamesEveryOption) {
    for (const char* name : {"--root", "--res", "--frame", "--lang", "--seed", "--headless",
                             "--frames", "--script", "--shots"}) {
        EXPECT_NE(host::usageLine().find(name), std::string::npos) << name;
    }
}

} // namespace
