// The filter factory the scene makes filters through: nothing until the host registers one,
// then the registered factory's answer for every number, handed the number and the canvas.

#include "coloring/coloring_filter.h"

#include "paint/canvas/tz_canvas.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks that createFilterByNo only passes its number and canvas to the callable held by
// setFactory, and returns null when there is none. RecordingFilter is the least that can be
// instantiated. The factory is shared by the whole class, so the fixture clears it after each
// test.
class RecordingFilter : public ColoringFilter {
public:
    void beginFilter() override {}
    // Gives up the reference that new created, so the pointer must not be used after this call.
    void applyFilterAndRelease() override { release(); }
    void cancelFilterAndCloseDialogAndRelease() override { release(); }
    bool checkFilterResource(const std::function<void(bool)>&) override { return true; }
    RQModalDialog* showFilterDialog(eng::Node*, float) override { return nullptr; }
    void setOnFilterEnded(Callback) override {}
    void setOnFilterSaved(Callback) override {}
    void readParamsFromReplayData(const uint8_t*, eng::Dictionary*, float) override {}
    void saveParamsToReplayData(uint8_t*, int) override {}
};

class FilterFactory : public hltest::SceneTest {
protected:
    // The registered lambda refers to a test's locals; left in place, it would outlive them.
    ~FilterFactory() override { ColoringFilter::setFactory(nullptr); }
};

TEST_F(FilterFactory, NoFilterUntilAFactoryIsRegistered) {
    for (int number : {0, 1, 12, 24, 25, 200, 255}) {
        EXPECT_EQ(ColoringFilter::createFilterByNo(static_cast<uint8_t>(number), nullptr), nullptr)
            << number;
    }
}

TEST_F(FilterFactory, TheRegisteredFactoryGetsTheNumberAndTheCanvas) {
    TZCanvas* canvas = TZCanvas::create();
    std::vector<int> asked;
    RecordingFilter* made = nullptr;
    ColoringFilter::setFactory([&](uint8_t number, TZCanvas* on) -> ColoringFilter* {
        asked.push_back(number);
        // Not ASSERT_EQ, which returns without a value and so cannot stand in a lambda that
        // returns a pointer.
        EXPECT_EQ(on, canvas);
        if (number != 24) {
            return nullptr;
        }
        made = new RecordingFilter();
        return made;
    });
    // The factory's null is handed through as it is.
    EXPECT_EQ(ColoringFilter::createFilterByNo(3, canvas), nullptr);
    ColoringFilter* filter = ColoringFilter::createFilterByNo(24, canvas);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter, made);
    EXPECT_EQ(asked, (std::vector<int>{3, 24}));
    filter->applyFilterAndRelease();

    ColoringFilter::setFactory(nullptr);
    EXPECT_EQ(ColoringFilter::createFilterByNo(24, canvas), nullptr);
    // Still two: the cleared factory was not asked again.
    EXPECT_EQ(asked.size(), 2u);
}

} // namespace
