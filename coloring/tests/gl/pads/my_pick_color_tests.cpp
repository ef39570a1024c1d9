// The eyedropper on the headless GL context: what it reports for painted patches in live and
// screenshot mode, on the default frame and on a taller one whose visible origin is not 0, the
// offset of the magnifier from the finger, the once-per-frame sampling, the ring's contrast
// tint and the screenshot's lifetime. Modes come from the scripted Java side's "picColorAuto"
// and the user default "picColorMode".

#include "coloring/pads/my_pick_color.h"

#include "app/tests/key_value_host.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/tests/gl/toolkit_gl_fixture.h"

#include "engine/io/user_default.h"
#include "engine/render/layer_color.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The picker tests paint a grey ground with one coloured patch, open the overlay above it, drive
// it by scripted touches or direct calls and compare the colour that reaches the callback with the
// painted one. The fixture's report list joins the steps: the callback appends to it and pickAt
// wants exactly one entry in it, so a test that reads several picks clears it in between. Painting
// and setting the modes come before the picker is created, because the mode, and in screenshot
// mode the picture too, is settled at that moment.
constexpr eng::Color3B kRed3{200, 30, 30};
constexpr eng::Color3B kGreen3{20, 180, 60};
constexpr eng::Color3B kGrey3{40, 40, 40};
constexpr eng::Color3B kWhite3{255, 255, 255};
constexpr eng::Color3B kBlack3{0, 0, 0};

// The patch in design points; a finger at kFinger puts the magnifier's centre on its middle.
constexpr float kPatchX = 300;
constexpr float kPatchY = 500;
constexpr float kPatchSize = 100;
// The middle is (350, 550). kFinger is computed from it, so this definition has to stay first:
// objects in one source file are initialised in the order in which they are written.
const eng::Point kPatchCentre{kPatchX + kPatchSize / 2, kPatchY + kPatchSize / 2};
const eng::Point kFinger =
    kPatchCentre - eng::Point(MyPickColor::kMagnifierOffsetX, MyPickColor::kMagnifierOffsetY);

bool sameColor(const eng::Color3B& a, const eng::Color3B& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// to_string gives decimal numbers, so a failed comparison with kRed3 prints 200,30,30.
std::string describe(const eng::Color3B& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

class MyPickColorTest : public tktest::ToolkitGLTest {
protected:
    // The writable path is set before the reload, so that the user defaults are reloaded with this
    // test's own directory in place. Both images have to exist before a picker is opened: create
    // returns null when the ring's is missing.
    MyPickColorTest() {
        TZUtils::resetPlatformForTests();
        TZUtils::resetServicesForTests();
        eng::FileUtils::getInstance()->setWritablePath(m_dir.path() + "/");
        eng::UserDefault::getInstance()->reload();
        writeImage(MyPickColor::kMagnifierImage, {255, 255, 255, 255}, 40, 40);
        writeImage(MyPickColor::kRingImage, {255, 255, 255, 255}, 40, 40);
    }
    // The body runs while the key host and the base class's directory still exist, as members and
    // bases are destroyed after it.
    ~MyPickColorTest() override {
        TZUtils::resetServicesForTests();
        eng::UserDefault::getInstance()->reload();
    }

    // A grey screen with the patch; the frame drawn once.
    void paintScreen(const eng::Color3B& patch) {
        // The ground is larger than the visible area of both frames used here, so a sample inside
        // the frame but off the patch is grey. The patch is added second and is therefore drawn on
        // top.
        scene()->addChild(eng::LayerColor::create({kGrey3.r, kGrey3.g, kGrey3.b, 255}, 2000, 2000));
        m_patch = eng::LayerColor::create({patch.r, patch.g, patch.b, 255}, kPatchSize, kPatchSize);
        m_patch->setPosition(kPatchX, kPatchY);
        scene()->addChild(m_patch);
        stepFrame();
    }

    // A null key leaves the host's entry as it is instead of removing it. A test that wants the
    // key absent after an earlier case has to clear host.values itself. The mode is written on
    // each call.
    void setModes(const char* autoKey, int mode) {
        if (autoKey) {
            host.values[MyPickColor::kPlatformKeyAuto] = autoKey;
        }
        eng::UserDefault::getInstance()->setIntegerForKey(MyPickColor::kUserDefaultMode, mode);
    }

    MyPickColor* openPicker() {
        // The callback captures the fixture and appends, so reports of successive pickers pile up
        // in one list. A null picker is recorded as a failure here but still returned, which is
        // why the tests assert on the result before using it.
        MyPickColor* picker =
            MyPickColor::create([this](const eng::Color3B& color) { m_reports.push_back(color); });
        EXPECT_NE(picker, nullptr);
        if (picker) {
            scene()->addChild(picker, 1000);
        }
        return picker;
    }

    // Touch at the point, a frame, release: the one report.
    std::optional<eng::Color3B> pickAt(const eng::Point& finger) {
        // The frame between touch and release does the sampling. Without it the release would
        // report the magnifier's initial white.
        touchBegin(1, finger.x, finger.y);
        stepFrame();
        touchEnd(1, finger.x, finger.y);
        // The count covers all reports since the last clear, so one left by an earlier pick fails
        // here too. ASSERT macros return void and cannot be used in a function with a result,
        // hence ADD_FAILURE and the empty optional.
        if (m_reports.size() != 1) {
            ADD_FAILURE() << m_reports.size() << " reports";
            return std::nullopt;
        }
        return m_reports.front();
    }

    apptest::KeyValueHost host;
    // The patch lives in the scene. After removeAllChildren the pointer must not be used until
    // paintScreen has set it again.
    eng::LayerColor* m_patch = nullptr;
    std::vector<eng::Color3B> m_reports;
};

// Live mode needs both settings to agree: the key absent or "true", and mode 0. A "false" key or a
// mode of 1 or 2 gives screenshot mode, even when the key says "true".
TEST_F(MyPickColorTest, ModeFromThePlatformKeyAndTheUserDefault) {
    struct Case {
        const char* autoKey;
        int mode;
        bool live;
    };
    const Case cases[] = {
        {nullptr, 0, true},  {"true", 0, true},  {"false", 0, false},
        {nullptr, 1, false}, {"true", 2, false},
    };
    paintScreen(kRed3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.autoKey ? c.autoKey : "(absent)") + " " +
                     std::to_string(c.mode));
        // Without the clear, the fourth case would still see "false" from the third and would no
        // longer test an absent key.
        host.values.clear();
        setModes(c.autoKey, c.mode);
        MyPickColor* picker = openPicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->isLiveMode(), c.live);
        // A screenshot is held exactly when the picker is not live, and ending the pick drops it
        // before the node itself is removed.
        EXPECT_EQ(TZUtils::getLastScreenShotImage() != nullptr, !c.live);
        picker->endPickColor();
        EXPECT_EQ(TZUtils::getLastScreenShotImage(), nullptr);
        picker->removeFromParent();
    }
}

TEST_F(MyPickColorTest, ThePatchSeventyPointsLeftOfAndAboveTheFingerOnEveryFrameAndMode) {
    struct Case {
        float width;
        float height;
        const char* autoKey;
        int mode;
    };
    // 1080 x 1920 puts the visible origin at (96, 0): the overlay's space is not the scene's.
    const Case cases[] = {
        {768, 1024, nullptr, 0},  {768, 1024, "false", 0},  {768, 1024, nullptr, 1},
        {1080, 1920, nullptr, 0}, {1080, 1920, "false", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.width)) + "x" + std::to_string(int(c.height)) + " " +
                     (c.autoKey ? c.autoKey : "") + " " + std::to_string(c.mode));
        scene()->removeAllChildren();
        m_reports.clear();
        host.values.clear();
        // The frame size comes first, since the overlay takes its place from the visible area and
        // the patch has to be drawn at the new size.
        useFrame(c.width, c.height);
        paintScreen(kRed3);
        setModes(c.autoKey, c.mode);
        MyPickColor* picker = openPicker();
        ASSERT_NE(picker, nullptr);
        const std::optional<eng::Color3B> got = pickAt(kFinger);
        ASSERT_TRUE(got);
        EXPECT_TRUE(sameColor(*got, kRed3)) << describe(*got);
        // Under the finger itself is the grey ground.
        const eng::Color4B under = pixelAt(kFinger);
        // Grey here shows that the reported red came from the offset point and not from the point
        // touched.
        EXPECT_TRUE(sameColor({under.r, under.g, under.b}, kGrey3));
    }
}

TEST_F(MyPickColorTest, ScreenshotModeReportsTheScreenAsItWasAtCreation) {
    paintScreen(kRed3);
    setModes("false", 0);
    ASSERT_NE(openPicker(), nullptr);
    // The patch is drawn green in the frame inside pickAt, yet red is reported, so the sample came
    // from the stored picture. The release then frees that picture.
    m_patch->setColor(kGreen3);
    const std::optional<eng::Color3B> got = pickAt(kFinger);
    ASSERT_TRUE(got);
    EXPECT_TRUE(sameColor(*got, kRed3)) << describe(*got);
    EXPECT_EQ(TZUtils::getLastScreenShotImage(), nullptr);
}

TEST_F(MyPickColorTest, LiveModeReportsWhatTheFrameDrawsBeneathTheOverlay) {
    paintScreen(kRed3);
    ASSERT_NE(openPicker(), nullptr);
    // No mode is set, so the defaults give live mode. The new colour is first drawn in pickAt's
    // frame, with the magnifier lying over the sampled point; green therefore means that the
    // sample was taken from that frame and before the overlay was drawn.
    m_patch->setColor(kGreen3);
    const std::optional<eng::Color3B> got = pickAt(kFinger);
    ASSERT_TRUE(got);
    EXPECT_TRUE(sameColor(*got, kGreen3)) << describe(*got);
}

TEST_F(MyPickColorTest, AnOwnerDrivenPickTakesScenePointsOnATallFrame) {
    useFrame(1080, 1920);
    paintScreen(kRed3);
    for (const char* autoKey : {"true", "false"}) {
        SCOPED_TRACE(autoKey);
        m_reports.clear();
        setModes(autoKey, 0);
        MyPickColor* picker = openPicker();
        ASSERT_NE(picker, nullptr);
        // The point is in scene coordinates while the overlay starts at x 96. A missing conversion
        // would shift the sample by 96, past the patch's half width of 50, and give grey.
        // endPickColor stands in for the release and delivers the report.
        picker->pickThisColorAtWorldPoint(kFinger);
        stepFrame();
        picker->endPickColor();
        ASSERT_EQ(m_reports.size(), 1u);
        EXPECT_TRUE(sameColor(m_reports[0], kRed3)) << describe(m_reports[0]);
        picker->removeFromParent();
    }
}

TEST_F(MyPickColorTest, AReleaseInTheFrameOfTheFirstTouchReportsTheInitialWhite) {
    paintScreen(kRed3);
    ASSERT_NE(openPicker(), nullptr);
    touchBegin(1, kFinger.x, kFinger.y);
    touchEnd(1, kFinger.x, kFinger.y);
    // There is still exactly one report, although no frame was drawn to take a sample.
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_TRUE(sameColor(m_reports[0], kWhite3)) << describe(m_reports[0]);
}

TEST_F(MyPickColorTest, ManyMovesInOneFrameSampleOnceAtTheLastPoint) {
    paintScreen(kRed3);
    MyPickColor* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // The drag starts with the magnifier at x 150, over the grey, and five moves of 40 bring it to
    // 350, the patch's middle.
    touchBegin(1, kFinger.x - 200, kFinger.y);
    for (int step = 1; step <= 5; ++step) {
        touchMove(1, kFinger.x - 200 + step * 40, kFinger.y);
        EXPECT_TRUE(picker->isSamplePending());
    }
    // Moves only mark a sample as pending; the magnifier keeps its white until the next frame
    // reads the pixel.
    EXPECT_TRUE(sameColor(picker->getMagnifier()->getColor(), kWhite3));
    stepFrame();
    EXPECT_FALSE(picker->isSamplePending());
    EXPECT_TRUE(sameColor(picker->getMagnifier()->getColor(), kRed3));
    // The overlay refuses every drag: it stays where it was placed.
    EXPECT_EQ(picker->getPosition(), director()->getVisibleOrigin());
    touchEnd(1, kFinger.x, kFinger.y);
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_TRUE(sameColor(m_reports[0], kRed3));
}

TEST_F(MyPickColorTest, MagnifierAppearsOnTheFirstTouchAndGrowsToHalfScale) {
    paintScreen(kRed3);
    MyPickColor* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    TZSprite* magnifier = picker->getMagnifier();
    EXPECT_FALSE(magnifier->isVisible());
    EXPECT_EQ(magnifier->getScale(), 0);
    touchBegin(1, kFinger.x, kFinger.y);
    EXPECT_TRUE(magnifier->isVisible());
    EXPECT_EQ(magnifier->getPosition(), kPatchCentre);
    // The growth is caught halfway at 0.15 s and has to be complete by 0.35 s.
    stepSeconds(0.15);
    EXPECT_GT(magnifier->getScale(), 0);
    EXPECT_LT(magnifier->getScale(), MyPickColor::kMagnifierScale);
    stepSeconds(0.2);
    EXPECT_FLOAT_EQ(magnifier->getScale(), MyPickColor::kMagnifierScale);
}

TEST_F(MyPickColorTest, PointsOutsideTheFrameSampleBlack) {
    paintScreen(kRed3);
    for (const char* autoKey : {"true", "false"}) {
        SCOPED_TRACE(autoKey);
        setModes(autoKey, 0);
        MyPickColor* picker = openPicker();
        ASSERT_NE(picker, nullptr);
        const eng::Size size = picker->getContentSize();
        // The frame is half open: x equal to the width is outside, width - 1 is the last column.
        // The -0.5 guards against truncation, which would turn it into column 0.
        for (const eng::Point& point : {eng::Point(-0.5f, 10), eng::Point(10, -1),
                                        eng::Point(size.width, 10), eng::Point(10, size.height)}) {
            EXPECT_EQ(picker->doPickColor(point), 0) << point.x << "," << point.y;
        }
        // The last pixel inside is grey and packs to a value other than 0, so it can't be mistaken
        // for a point outside.
        EXPECT_EQ(picker->doPickColor(eng::Point(size.width - 1, size.height - 1)),
                  kGrey3.r | kGrey3.g << 8 | kGrey3.b << 16);
        picker->endPickColor();
        picker->removeFromParent();
    }
    // A finger near the left edge puts the magnifier's centre off the frame.
    m_reports.clear();
    // The loop ended with "false", so this picker works in screenshot mode. The 0 sampled off the
    // frame unpacks to black and is reported like any colour.
    ASSERT_NE(openPicker(), nullptr);
    const std::optional<eng::Color3B> got = pickAt(eng::Point(30, 500));
    ASSERT_TRUE(got);
    EXPECT_TRUE(sameColor(*got, kBlack3)) << describe(*got);
}

TEST_F(MyPickColorTest, PackedColourHoldsRedInTheLowByte) {
    paintScreen(kRed3);
    MyPickColor* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    stepFrame();
    // Shifts bind tighter than the bitwise or, so the expected value is 200 + 7680 + 1966080 =
    // 1973960.
    EXPECT_EQ(picker->doPickColor(kPatchCentre), 200 | 30 << 8 | 30 << 16);
}

// The limit is strict: exactly 0.7 keeps the ring white.
TEST_F(MyPickColorTest, RingTurnsBlackOnlyAboveBrightnessSevenTenths) {
    EXPECT_TRUE(sameColor(MyPickColor::ringColorForBrightness(0.71f), kBlack3));
    EXPECT_TRUE(sameColor(MyPickColor::ringColorForBrightness(0.7f), kWhite3));
    EXPECT_TRUE(sameColor(MyPickColor::ringColorForBrightness(1.0f), kBlack3));
    EXPECT_TRUE(sameColor(MyPickColor::ringColorForBrightness(0.0f), kWhite3));
    // Drawn: 181 is brightness 0.7098, 178 is 0.698.
    struct Case {
        eng::Color3B patch;
        eng::Color3B ring;
    };
    // Brightness follows the largest channel: 181 / 255 is just above the limit. The mean of 181,
    // 20 and 20 would be about 0.29 and leave both rings white.
    const Case cases[] = {{{181, 20, 20}, kBlack3}, {{178, 20, 20}, kWhite3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.patch));
        scene()->removeAllChildren();
        paintScreen(c.patch);
        MyPickColor* picker = openPicker();
        ASSERT_NE(picker, nullptr);
        touchBegin(1, kFinger.x, kFinger.y);
        stepFrame();
        EXPECT_TRUE(sameColor(picker->getMagnifier()->getColor(), c.patch));
        EXPECT_TRUE(sameColor(picker->getRing()->getColor(), c.ring));
        touchEnd(1, kFinger.x, kFinger.y);
    }
}

TEST_F(MyPickColorTest, OverlayCoversTheVisibleAreaAheadOfOtherTouchables) {
    useFrame(1080, 1920);
    paintScreen(kRed3);
    writeImage("button.png", {0, 0, 255, 255}, 200, 200);
    TZSprite* button = TZSprite::create("button.png");
    ASSERT_NE(button, nullptr);
    // The button is drawn above the overlay, at 2000 against 1000, and lies under the finger. It
    // stays untouched because the smaller priority number is served first, whatever the drawing
    // order.
    button->setTouchPriorityInfo(MyPickColor::kTouchPriority + 1, true, true, false, false, false);
    bool buttonTouched = false;
    button->setOnTouchAble([&buttonTouched](eng::Node*, eng::Touch*) { buttonTouched = true; });
    button->setPosition(kFinger);
    scene()->addChild(button, 2000);
    MyPickColor* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->getPosition(), eng::Point(96, 0));
    EXPECT_EQ(picker->getContentSize(), director()->getVisibleSize());
    ASSERT_TRUE(pickAt(kFinger));
    EXPECT_FALSE(buttonTouched);
}

TEST_F(MyPickColorTest, CreationFailsCleanlyWithoutCallbackOrImages) {
    EXPECT_EQ(MyPickColor::create(nullptr), nullptr);
    std::filesystem::remove(m_dir.file(MyPickColor::kRingImage));
    // The caches are emptied so that a ring image loaded earlier can't stand in for the deleted
    // file.
    clearCaches();
    EXPECT_EQ(MyPickColor::create([](const eng::Color3B&) {}), nullptr);
}

} // namespace
