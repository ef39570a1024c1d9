/*
 * Checks touches on their own, without a dispatcher. The tests set view positions with
 * setTouchInfo and read them back in view and GL space, under the default height and under an
 * installed one. Two more cases cover the timestamp and the answer of a delegate that overrides
 * nothing.
 */
#include "engine/core/autorelease_pool.h"
#include "engine/input/touch.h"
#include "engine/input/touch_delegate.h"

#include <gtest/gtest.h>

namespace {

// What a canvas subclass looks like: extra state, same location behaviour.
class CanvasTouch : public eng::Touch {
public:
    // create<CanvasTouch>(7) passes its argument on to this init, which hides the one without
    // parameters in Touch.
    bool init(int tag) {
        m_tag = tag;
        return true;
    }
    int tag() const { return m_tag; }

private:
    int m_tag = 0;
};

class Touches : public ::testing::Test {
protected:
    ~Touches() override {
        // The provider is shared by the whole process, so one left installed would change the GL
        // results of later tests.
        eng::setTouchViewHeightProvider(nullptr);
        eng::PoolManager::getInstance()->drainCurrent();
    }
};

TEST_F(Touches, SyntheticTouchLocationsFromSetTouchInfoAlone) {
    CanvasTouch* touch = eng::create<CanvasTouch>(7);
    touch->setTouchInfo(3, 100, 200);
    EXPECT_EQ(touch->getID(), 3);
    EXPECT_EQ(touch->getLocationInView(), eng::Point(100, 200));
    EXPECT_EQ(touch->getPreviousLocationInView(), eng::Point(100, 200));
    EXPECT_EQ(touch->getStartLocationInView(), eng::Point(100, 200));
    EXPECT_EQ(touch->getLocation(), eng::Point(100, 824));
    EXPECT_EQ(touch->getDelta(), eng::Point(0, 0));

    touch->setTouchInfo(3, 110, 230);
    // Two moves in a row tell the previous location apart from the start.
    touch->setTouchInfo(3, 115, 250);
    EXPECT_EQ(touch->getLocationInView(), eng::Point(115, 250));
    EXPECT_EQ(touch->getPreviousLocationInView(), eng::Point(110, 230));
    EXPECT_EQ(touch->getStartLocationInView(), eng::Point(100, 200));
    // 1024 - 250 = 774 now and 1024 - 230 = 794 before, which gives the -20 in the delta.
    EXPECT_EQ(touch->getLocation(), eng::Point(115, 774));
    EXPECT_EQ(touch->getPreviousLocation(), eng::Point(110, 794));
    EXPECT_EQ(touch->getStartLocation(), eng::Point(100, 824));
    // View y grows downwards, so moving down the screen is a negative GL delta.
    EXPECT_EQ(touch->getDelta(), eng::Point(5, -20));
    EXPECT_EQ(touch->tag(), 7);
}

TEST_F(Touches, GLLocationFollowsTheInstalledViewHeight) {
    eng::Touch* touch = eng::Touch::create();
    touch->setTouchInfo(0, 10, 100);
    eng::setTouchViewHeightProvider([] { return 2048.0f; });
    // 2048 - 100 = 1948, although the touch was placed before the provider was installed: the
    // conversion happens on reading.
    EXPECT_EQ(touch->getLocation(), eng::Point(10, 1948));
    eng::setTouchViewHeightProvider(nullptr);
    EXPECT_EQ(touch->getLocation(), eng::Point(10, 924));
}

TEST_F(Touches, TimestampIsCarriedAsSet) {
    eng::Touch* first = eng::Touch::create();
    eng::Touch* second = eng::Touch::create();
    first->setTimestamp(1'700'000'000'000);
    second->setTimestamp(1'700'000'000'251);
    // Both values need more than 32 bits; only their difference fits an int.
    EXPECT_EQ(static_cast<int>(second->getTimestamp() - first->getTimestamp()), 251);
}

TEST_F(Touches, DelegateDefaultDeclinesTheTouch) {
    eng::TouchDelegate delegate;
    EXPECT_FALSE(delegate.ccTouchBegan(eng::Touch::create(), eng::Event::create()));
}

} // namespace
