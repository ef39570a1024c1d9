// RQModalDialog on the headless GL context: the mask over the whole window and the disabled
// looks of the content's controls, read back by pixels.

#include "toolkit/dialogs/rq_modal_dialog.h"
#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/tests/gl/toolkit_gl_fixture.h"

#include "engine/render/layer_color.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using tktest::kBlue;
using tktest::kRed;

// Dialog state that outlives a test is cleared on both sides: the constructor empties the static
// dialog list and zeroes the back-key time, and the destructor empties the list again.
class DialogGLTest : public tktest::ToolkitGLTest {
protected:
    DialogGLTest() {
        RQModalDialog::clearModalDialogArray();
        RQModalDialog::s_keyBackClickedTime = 0;
        // The white backdrop sits at z-order -1, beneath anything a test adds, so a grey level
        // read back measures the mask alone.
        scene()->addChild(eng::LayerColor::create(eng::Color4B{255, 255, 255, 255}), -1);
    }
    ~DialogGLTest() override { RQModalDialog::clearModalDialogArray(); }

    // The corner (334, 462) puts the middle of the 100 x 100 content at (384, 512), the centre of
    // the 768 x 1024 window, where the button test reads its pixel.
    static TZLayer* makeContent() {
        TZLayer* content = TZLayer::create();
        content->setContentSize(eng::Size(100, 100));
        content->setPosition(334, 462);
        content->setIncludeChildrenForRect(false);
        return content;
    }

    // Each colour channel may be off by 3 to allow for blending and rounding, so a value of 105
    // accepts 102 to 108. Alpha is not looked at.
    static bool isGrey(eng::Color4B color, int value) {
        return std::abs(color.r - value) <= 3 && std::abs(color.g - value) <= 3 &&
               std::abs(color.b - value) <= 3;
    }
};

TEST_F(DialogGLTest, TheMaskDarkensTheWholeWindowWhereverTheDialogIs) {
    const struct {
        eng::Point position;
        float scale;
    } cases[] = {{{0, 0}, 1}, {{100, 50}, 0.5f}};
    const eng::Point corners[] = {{1, 1}, {766, 1}, {1, 1022}, {766, 1022}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        RQModalDialog* dialog = RQModalDialog::create(makeContent());
        dialog->setPosition(c.position);
        dialog->setScale(c.scale);
        scene()->addChild(dialog);
        dialog->show(11);
        stepSeconds(0.85 + kFrame);
        // 255 x (1 - 150 / 255)
        for (const eng::Point& corner : corners) {
            EXPECT_TRUE(isGrey(pixel(corner.x, corner.y), 105))
                << corner.x << "," << corner.y << " is " << int(pixel(corner.x, corner.y).r);
        }
        // The first dialog has to go before the second case, because two masks would multiply: 105
        // x 105 / 255 is about 43, not 105.
        dialog->removeFromParent();
    }
}

TEST_F(DialogGLTest, AMaskTimeOfZeroDarkensOnTheNextStep) {
    RQModalDialog* dialog = RQModalDialog::create(makeContent());
    dialog->setMaskShowTime(0);
    scene()->addChild(dialog);
    stepFrame();
    // A dialog that was added but not shown leaves the backdrop at full white.
    EXPECT_TRUE(isGrey(pixel(10, 10), 255));
    dialog->show(11);
    stepFrame();
    EXPECT_TRUE(isGrey(pixel(10, 10), 105)) << int(pixel(10, 10).r);
}

TEST_F(DialogGLTest, AControlsDisabledLookFollowsShowAndClose) {
    writeImage("btn.png", kRed, 40, 40);
    writeImage("btn_dis.png", kBlue, 40, 40);
    TZLayer* content = makeContent();
    TZSprite* button = TZSprite::create("btn.png");
    button->setDisabledSpriteSuffix("_", "dis");
    button->setPosition(50, 50);
    content->addChild(button);
    RQModalDialog* dialog = RQModalDialog::create(content);
    scene()->addChild(dialog);
    // The disabled look is in place before the first show. The separator and the suffix go in
    // front of the extension, so btn.png becomes btn_dis.png.
    EXPECT_EQ(button->getSpriteFileName(), "btn_dis.png");

    dialog->show(0);
    stepSeconds(0.4 + kFrame);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->getSpriteFileName(), "btn.png");
    EXPECT_EQ(pixel(384, 512), kRed);

    dialog->close(false);
    stepFrame();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->getSpriteFileName(), "btn_dis.png");
    const eng::Color4B shown = pixel(384, 512);
    // Full blue proves the disabled image is on screen, and zero red rules out both the enabled
    // image and the white backdrop.
    EXPECT_EQ(shown.b, 255);
    EXPECT_EQ(shown.r, 0);
}

} // namespace
