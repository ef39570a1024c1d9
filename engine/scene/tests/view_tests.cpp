/*
 * Checks how a view fits a design area into a frame, and how touches travel from the view through
 * the director's dispatcher to a delegate. The geometry tests use a NullView alone, while the
 * touch tests run in the scene harness with a Recorder that stores what arrives. Frame pixels
 * count y from the top and design points from the bottom, so a touch is scaled, shifted and
 * flipped on its way.
 */
#include "engine/scene/gl_view.h"

#include "engine/input/touch.h"
#include "engine/input/touch_delegate.h"
#include "engine/input/touch_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/null_view.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The frame and viewPort are in pixels, visibleSize and visibleOrigin in design points; scale is
// pixels per point on both axes.
struct GeometryCase {
    float frameWidth, frameHeight;
    float scale;
    eng::Size visibleSize;
    eng::Point visibleOrigin;
    eng::Rect viewPort;
};

// NO_BORDER takes the larger of the two ratios, so the design covers the frame and overhangs on
// one axis. For 1080 x 1920 these are 1.40625 and 1.875; at 1.875 the design is 1440 pixels wide,
// 180 too many on each side. The frame then shows 1080 / 1.875 = 576 points, starting at (768 -
// 576) / 2 = 96.
TEST(GLViewGeometry, NoBorderFitsTheDesignIntoEachFrame) {
    const GeometryCase cases[] = {
        {1080, 1920, 1.875f, {576, 1024}, {96, 0}, {-180, 0, 1440, 1920}},
        {1080, 2160, 2.109375f, {512, 1024}, {128, 0}, {-270, 0, 1620, 2160}},
        {1536, 2048, 2, {768, 1024}, {0, 0}, {0, 0, 1536, 2048}},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.frameWidth);
        eng::NullView* view = eng::NullView::create(c.frameWidth, c.frameHeight);
        view->setDesignResolutionSize(768, 1024, eng::ResolutionPolicy::NO_BORDER);
        EXPECT_FLOAT_EQ(view->getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(view->getScaleY(), c.scale);
        EXPECT_FLOAT_EQ(view->getVisibleSize().width, c.visibleSize.width);
        EXPECT_FLOAT_EQ(view->getVisibleSize().height, c.visibleSize.height);
        EXPECT_FLOAT_EQ(view->getVisibleOrigin().x, c.visibleOrigin.x);
        EXPECT_FLOAT_EQ(view->getVisibleOrigin().y, c.visibleOrigin.y);
        EXPECT_EQ(view->getViewPortRect(), c.viewPort);
    }
}

TEST(GLViewGeometry, FrameChangeRefitsAndNoDesignMeansTheFrameItself) {
    eng::NullView* view = eng::NullView::create(300, 400);
    EXPECT_EQ(view->getDesignResolutionSize(), eng::Size(300, 400));
    EXPECT_FLOAT_EQ(view->getScaleX(), 1);
    view->setDesignResolutionSize(768, 1024, eng::ResolutionPolicy::NO_BORDER);
    // The policy set above must be applied again to the new frame: 1536 / 768 and 2048 / 1024 both
    // give 2.
    view->setFrameSize(1536, 2048);
    EXPECT_FLOAT_EQ(view->getScaleX(), 2);
    EXPECT_EQ(view->getFrameSize(), eng::Size(1536, 2048));
}

class Recorder : public eng::TouchDelegate {
public:
    bool ccTouchBegan(eng::Touch* touch, eng::Event*) override {
        began.push_back(touch->getLocation());
        ids.push_back(touch->getID());
        stamps.push_back(touch->getTimestamp());
        // Claims the touch, so that its later phases are delivered here as well.
        return true;
    }
    void ccTouchMoved(eng::Touch* touch, eng::Event*) override {
        moved.push_back(touch->getLocation());
    }
    void ccTouchEnded(eng::Touch* touch, eng::Event*) override {
        ended.push_back(touch->getLocation());
        stamps.push_back(touch->getTimestamp());
    }
    void ccTouchCancelled(eng::Touch* touch, eng::Event*) override {
        cancelled.push_back(touch->getLocation());
    }

    std::vector<eng::Point> began, moved, ended, cancelled;
    std::vector<int> ids;
    // Filled on began and ended only, so a complete touch leaves two entries however often it
    // moved.
    std::vector<int64_t> stamps;
};

class ViewTouchTest : public hltest::SceneTest {
protected:
    ViewTouchTest() { director()->getTouchDispatcher()->addTargetedDelegate(&recorder, 0, false); }

    Recorder recorder;
};

void expectNear(const eng::Point& actual, const eng::Point& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
}

// Bypasses the harness helpers and feeds raw pixels. Pixel x 0 lies 180 pixels inside the
// overhanging design, which is 180 / 1.875 = 96 points, and the top edge is y 1024.
TEST_F(ViewTouchTest, FramePixelOriginOfATallFrameArrivesAtTheVisibleTopLeft) {
    useFrame(1080, 1920);
    const intptr_t ids[] = {7};
    const float xs[] = {0};
    const float ys[] = {0};
    director()->getOpenGLView()->handleTouchesBegin(1, ids, xs, ys);
    ASSERT_EQ(recorder.began.size(), 1u);
    expectNear(recorder.began[0], {96, 1024});
}

TEST_F(ViewTouchTest, InjectedTouchesArriveInDesignPointsStampedFromTheClock) {
    useFrame(1080, 2160);
    m_clock.advanceMs(1234);
    // Read with no clock step before the touch, so it equals the stamp the touch should carry.
    const int64_t beganAt = m_clock.wallMs();
    touchBegin(0, 200, 300);
    stepFrame();
    touchMove(0, 210, 280);
    m_clock.advanceMs(250);
    const int64_t endedAt = m_clock.wallMs();
    touchEnd(0, 220, 260);
    ASSERT_EQ(recorder.began.size(), 1u);
    expectNear(recorder.began[0], {200, 300});
    expectNear(recorder.moved.at(0), {210, 280});
    expectNear(recorder.ended.at(0), {220, 260});
    ASSERT_EQ(recorder.stamps.size(), 2u);
    EXPECT_EQ(recorder.stamps, (std::vector<int64_t>{beganAt, endedAt}));
    EXPECT_EQ(endedAt - beganAt, 266) << "250 ms and one 1/60 s frame";
}

// Finger 40 gets slot 0 and finger 41 slot 1. Ending 40 frees slot 0, which 42 then takes although
// 41 is still down.
TEST_F(ViewTouchTest, EachFingerKeepsTheLowestFreeSlotAsItsId) {
    touchBegin(40, 10, 10);
    touchBegin(41, 20, 20);
    touchEnd(40, 10, 10);
    touchBegin(42, 30, 30);
    EXPECT_EQ(recorder.ids, (std::vector<int>{0, 1, 0}));
    touchCancel(41, 25, 25);
    expectNear(recorder.cancelled.at(0), {25, 25});
    touchMove(99, 1, 1);
    EXPECT_TRUE(recorder.moved.empty()) << "an unknown finger is ignored";
}

// Fingers 0 to 9 fill the ten slots, so finger 10 finds none. Finger 3 is still down when it
// begins again; neither attempt reaches the recorder.
TEST_F(ViewTouchTest, ElevenFingersAndARepeatedBeginAreDroppedWithALogLine) {
    // Has to exist before the touches, as it collects the lines logged from here on.
    hltest::LogCapture capture;
    for (int id = 0; id < 11; ++id) {
        touchBegin(id, 10, 10);
    }
    touchBegin(3, 10, 10);
    EXPECT_EQ(recorder.began.size(), 10u);
    EXPECT_TRUE(capture.contains("GLView: more than 10 touches, touch 10 ignored"));
    EXPECT_TRUE(capture.contains("GLView: touch 3 began twice, ignored"));
}

TEST_F(ViewTouchTest, TapIsABeginAndAnEndAtOnePoint) {
    tap(100, 900);
    expectNear(recorder.began.at(0), {100, 900});
    expectNear(recorder.ended.at(0), {100, 900});
}

// The touch keeps y as measured from the top, and getLocation() flips it against the current
// height on each call. The same object thus gives 1024 - 24 = 1000 at first and 1000 - 24 = 976
// once the director has a view of height 1000.
TEST_F(ViewTouchTest, SyntheticTouchReadsTheDirectorsWinHeight) {
    auto* touch = eng::Touch::create();
    touch->setTouchInfo(0, 10, 24);
    expectNear(touch->getLocation(), {10, 1000});
    auto* view = eng::NullView::create(600, 1000);
    view->setDesignResolutionSize(600, 1000, eng::ResolutionPolicy::NO_BORDER);
    director()->setOpenGLView(view);
    expectNear(touch->getLocation(), {10, 976});
}

} // namespace
