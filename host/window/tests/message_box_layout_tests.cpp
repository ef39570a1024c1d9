// What each dialog code shows as a message box: buttons, their answers, the keys' defaults
// and the pages of long item lists.

#include "host/window/sdl_message_box_presenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Shown {
    std::string message;
    std::vector<std::string> buttons; // "label=answer", "More…" for the next page
    int returnButton;
    int escapeButton;
};

Shown shown(int code, const std::string& parameter, size_t page = 0) {
    host::DialogRequest request;
    EXPECT_TRUE(host::parseDialogRequest(code, parameter, request));
    const host::MessageBoxPage box = host::messageBoxPage(request, page);
    Shown result{box.message, {}, box.returnButton, box.escapeButton};
    for (const host::MessageBoxButton& button : box.buttons) {
        result.buttons.push_back(button.nextPage ? button.label
                                                 : button.label + "=" + button.answer);
    }
    return result;
}

TEST(MessageBoxLayout, EachCodesButtonsAndKeys) {
    const struct {
        int code;
        const char* parameter;
        std::string message;
        std::vector<std::string> buttons;
        int returnButton;
        int escapeButton;
    } cases[] = {
        {3, "Save|Keep it?", "Keep it?", {"Yes=Y", "No=N"}, 0, 1},
        {7, "Saved|In the album", "In the album", {"OK=1"}, 0, 0},
        {7, "Only a message", "Only a message", {"OK=1"}, 0, 0},
        // The trailing flag is the Java side's and is not shown.
        {27,
         "Rate|Like it?|Now|Later|Never|_Y_",
         "Like it?",
         {"Now=1", "Later=2", "Never=3"},
         0,
         2},
        {27, "Rate|Like it?|Now|Later|_N_", "Like it?", {"Now=1", "Later=2"}, 0, 1},
        // Fewer fields than the code needs: what there is, and a way out.
        {27, "Rate|Like it?|_N_", "Like it?", {"OK=1"}, 0, 0},
        // An item list shows its title as the question; Return picks nothing.
        {124, "Share|Album|Mail", "Share", {"Album=1", "Mail=2", "Cancel=3"}, -1, 2},
        // Seven items and Cancel are as many buttons as a box holds.
        {124,
         "Seven|1|2|3|4|5|6|7",
         "Seven",
         {"1=1", "2=2", "3=3", "4=4", "5=5", "6=6", "7=7", "Cancel=8"},
         -1,
         7},
    };
    for (const auto& c : cases) {
        const Shown box = shown(c.code, c.parameter);
        EXPECT_EQ(box.message, c.message) << c.parameter;
        EXPECT_EQ(box.buttons, c.buttons) << c.parameter;
        EXPECT_EQ(box.returnButton, c.returnButton) << c.parameter;
        EXPECT_EQ(box.escapeButton, c.escapeButton) << c.parameter;
    }
}

TEST(MessageBoxLayout, LongItemListsComeInPagesOfSixWithMoreAndCancel) {
    std::string parameter = "Pick";
    for (int i = 1; i <= 13; ++i) {
        parameter += "|item " + std::to_string(i);
    }
    host::DialogRequest request;
    ASSERT_TRUE(host::parseDialogRequest(124, parameter, request));
    ASSERT_EQ(host::messageBoxPageCount(request), 3u);

    const Shown first = shown(124, parameter, 0);
    EXPECT_EQ(first.message, "Pick (1/3)");
    EXPECT_EQ(first.buttons,
              (std::vector<std::string>{"item 1=1", "item 2=2", "item 3=3", "item 4=4", "item 5=5",
                                        "item 6=6", "More…", "Cancel=14"}));
    EXPECT_EQ(first.escapeButton, 7);
    EXPECT_EQ(shown(124, parameter, 1).buttons[0], "item 7=7");

    const Shown last = shown(124, parameter, 2);
    EXPECT_EQ(last.message, "Pick (3/3)");
    EXPECT_EQ(last.buttons, (std::vector<std::string>{"item 13=13", "More…", "Cancel=14"}));
    EXPECT_EQ(last.escapeButton, 2);
    // Eight items and Cancel would be one button too many.
    ASSERT_TRUE(host::parseDialogRequest(124, "Eight|1|2|3|4|5|6|7|8", request));
    EXPECT_EQ(host::messageBoxPageCount(request), 2u);
}

} // namespace
