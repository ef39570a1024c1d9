#include "app/utils/tz_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TZUtilsText, DialogTextPlaceholdersAreFilledInOnePassAndValuesCannotSplitTheText) {
    struct Case {
        const char* text;
        std::vector<std::string> values;
        const char* filled;
    } cases[] = {
        {"Info|Can't merge \"{0}\" to \"{1}\".",
         {"Layer 2", "Default Layer"},
         "Info|Can't merge \"Layer 2\" to \"Default Layer\"."},
        // A value holding a placeholder is not filled again.
        {"{0} and {1}", {"{1}", "b"}, "{1} and b"},
        // A bar inside a value would add a field of the dialog protocol.
        {"Title|{0}|OK",
         {"a|b||c"},
         "Title|a\xC2\xA6"
         "b\xC2\xA6\xC2\xA6"
         "c|OK"},
        // Placeholders without a value, and other braces, stay as they are.
        {"{2} {x} {} {0", {"a"}, "{2} {x} {} {0"},
        {"{1}{0}{1}", {"x", "y"}, "yxy"},
        {"{00001}", {"z"}, "{00001}"},
        {"", {"a"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TZUtils::fillDialogPlaceholders(c.text, c.values), c.filled);
    }
}

} // namespace
