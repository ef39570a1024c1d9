/*
 * Feeds argument lists to the option parser and checks the status, the parsed values and the exact
 * error texts. A single result carries all of it: the options matter when the status is Run, the
 * error when it is Error, and Help stands apart from both. The lists start with the first option,
 * without a program name. No host is started, and the paths named here are never created, because
 * the parser takes them as plain text.
 */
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
    // Unset is not the same as 0: --frames 0 in the next test gives a value that is present and 0.
    EXPECT_FALSE(r.options.seed);
    EXPECT_FALSE(r.options.frames);
    EXPECT_FALSE(r.options.headless);
    EXPECT_FALSE(r.options.window);
    EXPECT_TRUE(r.options.script.empty());
    EXPECT_TRUE(parseHostOptions({"--window"}).options.window);
}

// Each option that takes a value is given once as two arguments and once joined with "=", and both
// passes must end in the same options.
TEST(HostOptions, EveryOptionInBothForms) {
    for (bool joined : {false, true}) {
        // Two values sit on the edge of what is accepted: 4294967295 is the largest 32-bit seed,
        // and 0 is the smallest number of frames.
        std::vector<std::pair<std::string, std::string>> given = {
            {"--root", "/tmp/r"},  {"--res", "/tmp/res"},     {"--frame", "1080x1920"},
            {"--lang", "zh-Hans"}, {"--seed", "4294967295"},  {"--frames", "0"},
            {"--script", "s.txt"}, {"--shots", "/tmp/shots"},
        };
        // A flag takes no value, so it looks the same in both passes.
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
    // Help is reported even though a valid option was taken before it.
    EXPECT_EQ(parseHostOptions({"--frames", "3", "--help"}).status, Status::Help);
    EXPECT_EQ(parseHostOptions({"-h"}).status, Status::Help);
}

TEST(HostOptions, BadArgumentsAreErrorsNamingTheProblem) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Numbers are read strictly. 4294967296 is one more than a 32-bit seed can hold, " 7" fails
    // for its leading space, and "0x10" is a frame of width 0, not a hexadecimal number. --window
    // and --headless are each fine alone and fail only together. "--root=" does have a value, the
    // empty one, so it is reported as a bad value and not as a missing one.
    const Case cases[] = {
        {{"--window=yes"}, "unknown option --window=yes"},
        {{"--window", "--headless"}, "--headless and --window exclude each other"},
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
        // Compared as a whole, so a change to the parser's wording has to be made here too.
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(HostOptions, UsageNamesEveryOption) {
    // Written out by hand and not read from the option table, so this list does not shrink along
    // with the table.
    for (const char* name : {"--root", "--res", "--frame", "--lang", "--seed", "--headless",
                             "--window", "--frames", "--script", "--shots"}) {
        EXPECT_NE(host::usageLine().find(name), std::string::npos) << name;
    }
}

TEST(HostOptions, DesktopHostOptions) {
    HostOptionsResult defaults = parseHostOptions({});
    EXPECT_EQ(defaults.options.store, "MyWebSite");
    EXPECT_FALSE(defaults.options.offline);
    EXPECT_FALSE(defaults.options.deviceId);
    // These two are plain numbers and not optional values, so an inches of 0 is what a run without
    // the option gets.
    EXPECT_EQ(defaults.options.inches, 0);
    EXPECT_EQ(defaults.options.density, 1);
    EXPECT_FALSE(defaults.options.memoryTotal);

    // Joined and separate values are mixed on purpose, and ".5" shows that a decimal may start
    // with its point.
    HostOptionsResult r = parseHostOptions({"--answers", "a.txt", "--pick=/tmp/p.png", "--store",
                                            "Amazon", "--offline", "--device-id=", "--inches",
                                            "6.5", "--density=.5", "--memory-total", "4096"});
    ASSERT_EQ(r.status, Status::Run) << r.error;
    EXPECT_EQ(r.options.answers, "a.txt");
    EXPECT_EQ(r.options.pick, "/tmp/p.png");
    EXPECT_EQ(r.options.store, "Amazon");
    EXPECT_TRUE(r.options.offline);
    // An empty device id is a valid value and differs from the unset default above, while --root
    // and --store refuse an empty value.
    EXPECT_EQ(r.options.deviceId, "");
    // 6.5 and 0.5 have exact binary forms, so comparing for equality is sound here.
    EXPECT_EQ(r.options.inches, 6.5);
    EXPECT_EQ(r.options.density, 0.5);
    EXPECT_EQ(r.options.memoryTotal, 4096);
    EXPECT_EQ(parseHostOptions({"--device-id", "abc"}).options.deviceId, "abc");

    // The decimals allow digits and a single point, with at least one digit. A sign, an exponent
    // as in "1e3", a second point or a lone point is an error, although a C number function would
    // read 1e3 as 1000.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--inches", "-1"},
             {"--inches", "1e3"},
             {"--density", "1.2.3"},
             {"--density", "."},
             {"--memory-total", "-5"},
             {"--store="},
             {"--offline=yes"},
         }) {
        EXPECT_EQ(parseHostOptions(bad).status, Status::Error) << bad[0];
    }
    for (const char* name : {"--answers", "--pick", "--store", "--offline", "--device-id",
                             "--inches", "--density", "--memory-total"}) {
        EXPECT_NE(host::usageLine().find(name), std::string::npos) << name;
    }
}

} // namespace
