// The layer transform editor on the headless GL context: its handles by scripted touches, the
// pure-move and transformed drawing read back, preview mode, the save check, the wait
// indicator of slow steps, and the perspective and grid-warp modes against the transforms.

#include "layers/coloring_canvas_layer_editing.h"

#include "layers/grid_line_layer.h"
#include "layers/jhlabs/perspective_filter.h"
#include "layers/jhlabs/warp_filter.h"
#include "layers/jhlabs/warp_grid.h"
#include "layers/tests/layers_gl_fixture.h"

#include "app/base/app_globals.h"
#include "app/tests/scripted_platform_host.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/render/render_texture.h"
#include "engine/render/sprite_batch_node.h"
#include "engine/scene/scene.h"
#include "paint/raster/tz_graphics_pixels.h"
#include "toolkit/nodes/tz_sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using layerstest::Bytes;

// Handles are 48 points wide: the area keeps them apart.
constexpr int kSide = 128;
// Covers x 24 to 88 and y 30 to 82 with y upwards, so its centre is (56, 56). Counted from the
// canvas top it begins at row 128 - 82 = 46, the offset the perspective tests use.
const eng::Rect kArea(24, 30, 64, 52);

// Every texel different and opaque, in texture row order; blue jumps between neighbours unless
// smooth (resamplers round sharp steps differently).
Bytes pattern(int width, int height, bool smooth = false) {
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // Reaches 254 at x = 127, so the values are unique on a canvas of 128; a wider pattern
            // wraps around and repeats.
            p[0] = static_cast<unsigned char>(x * 2);
            p[1] = static_cast<unsigned char>(y * 2);
            p[2] = static_cast<unsigned char>(smooth ? 128 : (x + y) % 7 * 30);
            p[3] = 255;
        }
    }
    return pixels;
}

// The pattern inside the area only, transparent elsewhere.
Bytes areaOnly(const Bytes& full, const eng::Rect& area, int width) {
    // Starts from zeros and copies row by row, so everything outside the area has zero alpha as
    // well as zero colour. The area has to lie inside the canvas, as nothing is clipped.
    Bytes out(full.size(), 0);
    for (int y = static_cast<int>(area.getMinY()); y < area.getMaxY(); ++y) {
        const size_t at = (static_cast<size_t>(y) * width + static_cast<int>(area.getMinX())) * 4;
        std::memcpy(&out[at], &full[at], static_cast<size_t>(area.size.width) * 4);
    }
    return out;
}

// Drives a real editor in the scene with scripted touches and compares its canvas or its drawing
// with images that the tests work out themselves.
class LayerEditingTest : public layerstest::LayersGLTest {
protected:
    LayerEditingTest() {
        eng::FileUtils::getInstance()->setResourceRoot(std::string(HUELINE_BUILD_DIR) + "/res");
        // The inherited size has to match the layers that the preview test builds and composes.
        m_width = kSide;
        m_height = kSide;
    }

    // The editor over the whole design frame's corner: node space is world space.
    ColoringCanvasLayerEditing* makeEditor(const Bytes& texels, const eng::Rect& area = kArea,
                                           int width = kSide, int height = kSide) {
        // The order matters: the canvas gets its size before its pixels, and its position before
        // saveCurrentPosition, since later moves are measured from the saved one.
        ColoringCanvasLayerEditing* editor = keep(ColoringCanvasLayerEditing::create());
        editor->setCanvasSize(width, height);
        EXPECT_TRUE(editor->replaceWithImage(texels.data(), width, height));
        // Places the centre of the canvas at half its size, so canvas pixel (x, y) also has world
        // position (x, y) until the editor is transformed.
        editor->setPosition(eng::Point(width / 2.0f, height / 2.0f));
        editor->saveCurrentPosition();
        editor->initSelectedAreaRect(area);
        editor->stage = 2;
        scene()->addChild(editor);
        return editor;
    }

    // The editor's visit into a transparent target of its size; texture row order.
    Bytes drawn(ColoringCanvasLayerEditing* editor) {
        const eng::Size size = editor->getCanvasSize();
        eng::RenderTexture* target =
            eng::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
        target->beginWithClear(0, 0, 0, 0);
        // Visits the editor directly instead of stepping a frame, so only the editor is drawn into
        // the target and not the rest of the scene.
        editor->visit();
        target->end();
        return layerstest::Bytes(readRender(target).bytes);
    }

    static Bytes canvasBytes(ColoringCanvasLayerEditing* editor) {
        const eng::Size size = editor->getCanvasSize();
        // Four bytes for each canvas pixel, the size readCanvasImage fills. Both flags are false,
        // and the tests compare the result in texture row order.
        Bytes out(static_cast<size_t>(size.width * size.height * 4));
        EXPECT_TRUE(editor->readCanvasImage(out.data(), false, false));
        return out;
    }

    eng::Point worldOf(TZSprite* handle) {
        // Handle positions are relative to their parent and move with the editor's transform, so
        // tests ask again after each flip, scale or rotation before they touch a handle.
        return handle->getParent()->convertToWorldSpace(handle->getPosition());
    }

    // Moves the finger in four equal steps with a frame after each, so the editor handles every
    // move on its own; a drag of 24 points goes 6 at a time. With lift false the finger stays
    // down.
    void drag(const eng::Point& from, const eng::Point& to, bool lift = true) {
        touchBegin(1, from.x, from.y);
        stepFrame();
        for (int i = 1; i <= 4; ++i) {
            const eng::Point at = from + (to - from) * (i / 4.0f);
            touchMove(1, at.x, at.y);
            stepFrame();
        }
        if (lift) {
            touchEnd(1, to.x, to.y);
            stepFrame();
        }
    }

    // An image (rows top first) placed at (x, yTop) on a transparent canvas, cut to it; in
    // texture row order.
    static Bytes placed(const eng::Image* image, int x, int yTop, int width, int height) {
        Bytes out(static_cast<size_t>(width) * height * 4, 0);
        for (int row = 0; row < image->getHeight(); ++row) {
            for (int col = 0; col < image->getWidth(); ++col) {
                const int cx = x + col;
                const int cy = yTop + row;
                // Pixels that fall off the canvas are dropped one by one, so x and yTop may be
                // negative and the image larger than the canvas.
                if (cx < 0 || cy < 0 || cx >= width || cy >= height) {
                    continue;
                }
                // Turns rows counted from the top into texture rows counted from the bottom. For a
                // canvas of 128, top row 46 lands in row 127 - 46 = 81, the uppermost row of the
                // area.
                std::memcpy(
                    &out[(static_cast<size_t>(height - 1 - cy) * width + cx) * 4],
                    image->getData() + (static_cast<size_t>(row) * image->getWidth() + col) * 4, 4);
            }
        }
        return out;
    }

    // Records the requests made to the platform, which the tests of the wait indicator read back.
    apptest::ScriptedPlatformHost m_host;
};

// The dotted frame stands 2 points outside the area on each side, so its position is the origin
// less (2, 2) and its size 64 + 4 by 52 + 4.
TEST_F(LayerEditingTest, FreeTransformPutsItsFourHandlesOnTheAreasEdges) {
    ColoringCanvasLayerEditing* editor = makeEditor(pattern(kSide, kSide));
    editor->enterNormalMode();
    ASSERT_NE(editor->getUIBatchNode(), nullptr);
    EXPECT_EQ(editor->getUIBatchNode()->getChildrenCount(), 4u);
    GridLineLayer* overlay = editor->getGridLineLayer();
    EXPECT_TRUE(overlay->isDrawDottedLine());
    EXPECT_EQ(overlay->getPosition(), kArea.origin - eng::Point(2, 2));
    EXPECT_EQ(overlay->getContentSize(), eng::Size(68, 56));
}

// The sign of the scale carries the mirroring. A drag must change only its size, here from -1 to
// -2, and leave the vertical scale at 1.
TEST_F(LayerEditingTest, DraggingTheRightEdgeOfAMirroredAreaKeepsItMirrored) {
    ColoringCanvasLayerEditing* editor = makeEditor(pattern(kSide, kSide));
    editor->enterNormalMode();
    editor->toggleFlipX();
    auto* batch = editor->getUIBatchNode();
    auto* right = static_cast<TZSprite*>(batch->getChildren()->objectAtIndex(0));
    // Read after the flip, since mirroring moves the handle to another place on the screen.
    const eng::Point start = worldOf(right);
    const eng::Point centre(kArea.getMidX(), kArea.getMidY());
    // Twice as far from the centre as the handle starts.
    drag(start, centre + (start - centre) * 2);
    EXPECT_LT(editor->getScaleX(), 0);
    EXPECT_NEAR(editor->getScaleX(), -2, 0.01);
    EXPECT_EQ(editor->getScaleY(), 1);
}

// The corner handle's double tap sets both scales to 1, which also undoes the mirroring and the
// half height. The rotation handle's double tap sets only the angle.
TEST_F(LayerEditingTest, DoubleClicksSetScaleOneAndRotationZero) {
    ColoringCanvasLayerEditing* editor = makeEditor(pattern(kSide, kSide));
    editor->enterNormalMode();
    editor->toggleFlipX();
    editor->setScaleY(0.5f);
    auto* batch = editor->getUIBatchNode();
    auto* corner = static_cast<TZSprite*>(batch->getChildren()->objectAtIndex(2));
    const eng::Point at = worldOf(corner);
    tap(at.x, at.y);
    tap(at.x, at.y);
    EXPECT_EQ(editor->getScaleX(), 1);
    EXPECT_EQ(editor->getScaleY(), 1);

    editor->setRotation(30);
    auto* rotation = static_cast<TZSprite*>(batch->getChildren()->objectAtIndex(3));
    // The rotation has moved the handle, so its place is worked out again before the taps.
    const eng::Point r = worldOf(rotation);
    tap(r.x, r.y);
    tap(r.x, r.y);
    EXPECT_EQ(editor->getRotation(), 0);
}

// At the centre the finger's distance is zero, which taken directly would give a scale of 0 and
// handles of infinite size, since they are scaled by the inverse. The scale therefore must not
// fall below 0.01 in size.
TEST_F(LayerEditingTest, AFingerAtTheCentreLeavesAFiniteScale) {
    ColoringCanvasLayerEditing* editor = makeEditor(pattern(kSide, kSide));
    editor->enterNormalMode();
    auto* corner =
        static_cast<TZSprite*>(editor->getUIBatchNode()->getChildren()->objectAtIndex(2));
    drag(worldOf(corner), eng::Point(kArea.getMidX(), kArea.getMidY()));
    EXPECT_TRUE(std::isfinite(editor->getScaleX()));
    EXPECT_GE(std::fabs(editor->getScaleX()), 0.01f);
    EXPECT_GE(std::fabs(editor->getScaleY()), 0.01f);
    // The handles are checked as well, because their size is derived from the editor's scale.
    for (eng::Object* object : editor->getUIBatchNode()->getChildren()->snapshot()) {
        EXPECT_TRUE(std::isfinite(static_cast<eng::Node*>(object)->getScaleX()));
    }
}

TEST_F(LayerEditingTest, APinchScalesAroundTheFingersAndTheHandlesKeepTheirScreenSize) {
    ColoringCanvasLayerEditing* editor = makeEditor(pattern(kSide, kSide));
    // As the scene makes the editor's touch settings: a node dragged and pinched, no drawing.
    editor->removeFromParent();
    editor->setHandlesTouchDraw(false);
    // Set while the editor is out of the scene; adding it back below is what brings it in with
    // these settings.
    editor->setTouchPriorityInfo(0, true, false, true, true, true);
    editor->zoomScaleMax = 4;
    scene()->addChild(editor);
    editor->enterNormalMode();
    stepFrame();
    // Both fingers go down inside the area and away from its centre, so a changed anchor point
    // shows that the pinch works from the fingers.
    touchBegin(1, 36, 62);
    touchBegin(2, 62, 64);
    stepFrame();
    EXPECT_FALSE(editor->getAnchorPoint().equals(eng::Point(0.5f, 0.5f)))
        << "anchored between the fingers";
    touchMove(2, 80, 66);
    stepFrame();
    // The fingers end about 64 points apart after starting about 26 apart, a ratio near 2.5, which
    // stays below the limit of 4 set above.
    touchMove(2, 100, 68);
    stepFrame();
    touchEnd(2, 100, 68);
    touchEnd(1, 36, 62);
    stepFrame();
    ASSERT_GT(editor->getScaleX(), 1.01f);
    for (eng::Object* object : editor->getUIBatchNode()->getChildren()->snapshot()) {
        auto* handle = static_cast<eng::Node*>(object);
        // A handle turned by 90 degrees has its own y axis along the editor's x axis, so its
        // vertical scale is the one that must cancel the editor's horizontal scale.
        const bool across = std::fabs(std::fabs(handle->getRotation()) - 90) < 0.001f;
        EXPECT_NEAR(across ? handle->getScaleY() : handle->getScaleX(), 1 / editor->getScaleX(),
                    1e-4);
    }
}

// An edge handle carries both of its corners by the same offset and leaves the opposite ones in
// place. Each edge handle stays halfway between its corners, so moving the top right corner by 24
// shifts the top edge's handle by 12.
TEST_F(LayerEditingTest, DraggingAnEdgeHandleMovesItsTwoCorners) {
    ColoringCanvasLayerEditing* editor = makeEditor(pattern(kSide, kSide));
    editor->enterPerspectiveMode();
    using E = ColoringCanvasLayerEditing;
    const eng::Point topRight = editor->getUIButton(E::kCornerTopRight)->getPosition();
    const eng::Point bottomRight = editor->getUIButton(E::kCornerBottomRight)->getPosition();
    const eng::Point topLeft = editor->getUIButton(E::kCornerTopLeft)->getPosition();
    const eng::Point start = worldOf(editor->getUIButton(E::kEdgeRight));
    drag(start, start + eng::Point(24, 0));
    const eng::Point moved = editor->getUIButton(E::kCornerTopRight)->getPosition() - topRight;
    EXPECT_NEAR(moved.x, 24, 0.01);
    EXPECT_NEAR(moved.y, 0, 0.01);
    // Compared for equality with the other corner's offset, so the edge keeps its length and
    // direction exactly.
    EXPECT_EQ(editor->getUIButton(E::kCornerBottomRight)->getPosition() - bottomRight, moved);
    EXPECT_EQ(editor->getUIButton(E::kCornerTopLeft)->getPosition(), topLeft);
    EXPECT_EQ(editor->getUIButton(E::kEdgeTop)->getPosition(), (topLeft + topRight + moved) / 2);
    EXPECT_TRUE(editor->getContentChanged());
}

// Whole-pixel moves and mirroring must copy texels without resampling, so the comparison allows no
// difference at all.
TEST_F(LayerEditingTest, APureMoveWithFlipsIsDrawnPixelExactAtItsOffset) {
    struct Case {
        int dx;
        int dy;
        float scaleX;
        float scaleY;
    };
    const Case cases[] = {
        {5, -3, 1, 1}, {0, 0, -1, 1}, {-4, 6, -1, 1}, {3, 2, 1, -1}, {-2, -7, -1, -1}};
    const Bytes texels = areaOnly(pattern(kSide, kSide), kArea, kSide);
    ColoringCanvasLayerEditing* editor = makeEditor(texels);
    for (const Case& c : cases) {
        // Clears the previous case's flips and offset, so each case starts from the saved
        // position.
        editor->reset();
        editor->setPosition(editor->getSavedPosition() + eng::Point(c.dx, c.dy));
        editor->setScaleX(c.scaleX);
        editor->setScaleY(c.scaleY);
        // Mirrored about the canvas centre (the anchor), then moved.
        Bytes want(texels.size(), 0);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // Takes back the move first and then mirrors. With dx = -4 and a horizontal flip,
                // output column 10 comes from 127 - (10 + 4) = 113.
                const int sx = c.scaleX < 0 ? kSide - 1 - (x - c.dx) : x - c.dx;
                const int sy = c.scaleY < 0 ? kSide - 1 - (y - c.dy) : y - c.dy;
                // Positions whose source falls outside the canvas stay transparent in the expected
                // image.
                if (sx >= 0 && sy >= 0 && sx < kSide && sy < kSide) {
                    std::memcpy(&want[(static_cast<size_t>(y) * kSide + x) * 4],
                                &texels[(static_cast<size_t>(sy) * kSide + sx) * 4], 4);
                }
            }
        }
        EXPECT_EQ(drawn(editor), want) << c.dx << "," << c.dy << " " << c.scaleX << "," << c.scaleY;
    }
}

TEST_F(LayerEditingTest, ARotatedAreaIsDrawnThroughTheNodesTransform) {
    const Bytes texels = areaOnly(pattern(kSide, kSide), kArea, kSide);
    ColoringCanvasLayerEditing* editor = makeEditor(texels);
    editor->enterNormalMode();
    // The two flips cancel each other, so the content is not mirrored, but the flip code has run
    // before the rotation.
    editor->toggleFlipX();
    editor->toggleFlipX();
    editor->setRotation(90);
    const Bytes got = drawn(editor);
    // A quarter turn clockwise about the area's centre (56, 56).
    int matched = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Works from pixel centres, half a pixel in, so the quarter turn maps each pixel onto
            // exactly one other. Output (56, 56) gives offsets of 0.5 and so reads source column
            // 55 and row 56.
            const float px = x + 0.5f - 56;
            const float py = y + 0.5f - 56;
            // Clockwise by 90: source = rotate the output point counter-clockwise.
            const int sx = static_cast<int>(std::floor(56 - py));
            const int sy = static_cast<int>(std::floor(56 + px));
            const unsigned char* g = &got[(static_cast<size_t>(y) * kSide + x) * 4];
            if (sx < 0 || sy < 0 || sx >= kSide || sy >= kSide) {
                continue;
            }
            const unsigned char* w = &texels[(static_cast<size_t>(sy) * kSide + sx) * 4];
            // Alpha and red may differ by 1, since this drawing goes through the node's transform
            // and is not a plain copy.
            ASSERT_NEAR(g[3], w[3], 1) << x << "," << y;
            ASSERT_NEAR(g[0], w[0], 1) << x << "," << y;
            matched += w[3] ? 1 : 0;
        }
    }
    // Every opaque pixel of the area must have been found again. Without this count, a loop that
    // met only transparent pixels would pass as well.
    EXPECT_EQ(matched, 64 * 52);
    // The overlay and the handles are not part of the content.
    EXPECT_TRUE(editor->getGridLineLayer()->isVisible());
}

// Builds real layers, takes the editor's preview as the attachment of the target layer, and checks
// the composed picture against the fixture's model. The case with 14 clipped layers puts the
// target in the middle of the group.
TEST_F(LayerEditingTest, PreviewModeShowsTheEditInsideTheLayerStack) {
    struct Case {
        const char* name;
        int clippedAbove;
        int target;
    };
    // 16 units: a base with 14 clipped layers and the attachment fill one group's program.
    const Case cases[] = {{"a plain layer", 0, 1}, {"a group of 14 clipped layers", 14, 7}};
    // The unit count is a global, so it is put back after the loop. The checks in this test body
    // are of the kind that carries on after a failure, so the restoring line is still reached.
    const int savedUnits = OPENGL_TEXTURE_UNITS_COUNT;
    OPENGL_TEXTURE_UNITS_COUNT = 16;
    for (const Case& c : cases) {
        // Both lists belong to the fixture and have to be emptied together, as they describe the
        // same layers by index.
        layers.clear();
        setups.clear();
        layerstest::LayerSetup base;
        base.type = CanvasLayerTypeDefault;
        base.texels = layerstest::solid(kSide, kSide, {255, 255, 255, 255});
        addLayer(base);
        // The plain case asks for no clipped layers but still needs one above the base, because
        // its target is index 1.
        for (int i = 1; i <= std::max(1, c.clippedAbove); ++i) {
            layerstest::LayerSetup setup;
            setup.clip = c.clippedAbove > 0;
            // Each layer gets its own opacity, 247 for the first down to 143 for the fourteenth,
            // and its own green, so layers mixed in the wrong order change the result.
            setup.opacity = static_cast<uint8_t>(255 - 8 * i);
            setup.texels = layerstest::solid(
                kSide, kSide,
                {0, static_cast<uint8_t>(10 * i), 0, static_cast<uint8_t>(i % 2 ? 255 : 0)});
            addLayer(setup);
        }
        ColoringCanvasLayerEditing* editor =
            makeEditor(areaOnly(pattern(kSide, kSide), kArea, kSide));
        editor->targetLayerIndex = c.target;
        editor->enterNormalMode();
        editor->toggleFlipY();
        editor->setRotation(30);
        editor->setPosition(editor->getPosition() + eng::Point(7, -4));
        // The preview is drawn during the frame that follows, so it can be read only after
        // stepFrame.
        editor->setPreviewMode(true);
        stepFrame();
        // The preview holds the content rows top first, as the compositor samples it.
        const Bytes preview = readRender(editor->getPreviewRender()).bytes;
        // Turned off before drawn is called, so that the visit paints into the test's target for
        // the comparison.
        editor->setPreviewMode(false);
        EXPECT_EQ(preview, flipRows(drawn(editor))) << c.name;

        // The compositor samples the texture itself, while the model gets the same content as
        // bytes in the setup; both have to be set for the same layer.
        layers[static_cast<size_t>(c.target)].attachmentTexture =
            editor->getPreviewRender()->getTexture();
        setups[static_cast<size_t>(c.target)].attachment = preview;
        ColoringCanvasLayersRenderSprite* sprite = makeCompositor(false);
        const eng::Color4B ground{0, 0, 0, 255};
        EXPECT_TRUE(matches(renderInto(sprite, ground), model(ground, ", \"units\": 16")))
            << c.name;
        // Takes this case's editor out of the scene before the next case adds another.
        editor->removeFromParent();
    }
    OPENGL_TEXTURE_UNITS_COUNT = savedUnits;
}

// Saving may be skipped only when all four conditions hold: the content was cut, it returns to its
// source layer 0, it has not moved and it is not flipped. Each of the other cases breaks exactly
// one of them.
TEST_F(LayerEditingTest, CheckNeedSaveOnlySkipsAnUnchangedCutIntoItsOwnLayer) {
    struct Case {
        bool cut;
        int target;
        bool moved;
        bool flipped;
        bool expected;
    };
    const Case cases[] = {
        {true, 0, false, false, false}, {false, 0, false, false, true},
        {true, 1, false, false, true},  {true, 0, true, false, true},
        {true, 0, false, true, true},
    };
    for (const Case& c : cases) {
        ColoringCanvasLayerEditing* editor = makeEditor(pattern(kSide, kSide));
        editor->cut = c.cut;
        editor->sourceLayerIndex = 0;
        editor->targetLayerIndex = c.target;
        if (c.moved) {
            editor->setPosition(editor->getPosition() + eng::Point(1, 0));
        }
        if (c.flipped) {
            editor->toggleFlipY();
        }
        EXPECT_EQ(editor->checkNeedSave(), c.expected)
            << c.cut << " " << c.target << " " << c.moved << " " << c.flipped;
        editor->reset();
        if (!c.expected) {
            // These are the area's own corners, 64 x 52, so the picture keeps its shape; the
            // transform still counts as a change and makes saving necessary.
            editor->doPerspectiveTransform(0, 0, 64, 0, 64, 52, 0, 52);
            EXPECT_TRUE(editor->checkNeedSave()) << "content changed";
        }
        editor->removeFromParent();
    }
}

// Whether a step is slow is known only after it has run, so the indicator appears on the step that
// follows. The return value tells whether the step just run was slow: true after 501 ms, false for
// an empty one.
TEST_F(LayerEditingTest, AStepAfterASlowOneShowsProcessing) {
    ColoringCanvasLayerEditing* editor = makeEditor(pattern(kSide, kSide));
    EXPECT_TRUE(editor->callProcessingFunc([this] { m_clock.advanceMs(501); }));
    // The slow step itself asks the platform for nothing.
    EXPECT_TRUE(m_host.requests().empty());
    EXPECT_FALSE(editor->callProcessingFunc([] {}));
    ASSERT_FALSE(m_host.requests().empty());
    EXPECT_EQ(m_host.requests().front().code, 9);
    EXPECT_NE(m_host.requests().front().parameter.find("Processing..."), std::string::npos);
    // Forgets the request made for the second step, so the check below sees only what the third
    // one causes.
    m_host.clearRequests();
    // The step before this one was fast, so the indicator is no longer due.
    EXPECT_FALSE(editor->callProcessingFunc([] {}));
    bool shown = false;
    for (const auto& request : m_host.requests()) {
        shown = shown || request.code == 9;
    }
    EXPECT_FALSE(shown) << "a fast step shows nothing next time";
}

// Runs the perspective filter separately on the area's image with the corners the editor reports,
// and expects the canvas to hold that output at the matching place and nothing else.
TEST_F(LayerEditingTest, DraggingCornerThreeMovesItsEdgeHandlesAndReleasingFilters) {
    const Bytes texels = pattern(kSide, kSide);
    ColoringCanvasLayerEditing* editor = makeEditor(texels);
    editor->enterPerspectiveMode();
    ASSERT_EQ(editor->getUIBatchNode()->getChildrenCount(), 8u);
    TZSprite* corner = editor->getUIButton(ColoringCanvasLayerEditing::kCornerBottomRight);
    const eng::Point start = worldOf(corner);
    drag(start, start + eng::Point(6, -5));
    const eng::Point moved = corner->getPosition();
    const eng::Point right =
        editor->getUIButton(ColoringCanvasLayerEditing::kCornerTopRight)->getPosition();
    const eng::Point left =
        editor->getUIButton(ColoringCanvasLayerEditing::kCornerBottomLeft)->getPosition();
    // Each of the two edge handles next to the corner must lie midway between its corners, whose
    // positions are read again after the drag.
    EXPECT_EQ(editor->getUIButton(ColoringCanvasLayerEditing::kEdgeRight)->getPosition(),
              (moved + right) / 2);
    EXPECT_EQ(editor->getUIButton(ColoringCanvasLayerEditing::kEdgeBottom)->getPosition(),
              (moved + left) / 2);
    EXPECT_TRUE(editor->getContentChanged());

    eng::Point p0, p1, p2, p3;
    editor->getPerspective4Points(p0, p1, p2, p3);
    jhlabs::PerspectiveFilter filter;
    ASSERT_TRUE(filter.setCorners(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y));
    // With a null destination the filter makes the output image itself, and the test releases it
    // at the end.
    eng::Image* out = filter.filter(editor->getSelectedAreaImage(), nullptr);
    ASSERT_NE(out, nullptr);
    // The filter's image begins at the smallest x and y of the four corners, so those give its
    // offset from the area's top left. Corner coordinates count downwards, unlike the canvas's.
    const int minX = static_cast<int>(std::min({p0.x, p1.x, p2.x, p3.x}));
    const int minY = static_cast<int>(std::min({p0.y, p1.y, p2.y, p3.y}));
    const int areaTop = kSide - static_cast<int>(kArea.getMaxY());
    EXPECT_EQ(canvasBytes(editor),
              placed(out, static_cast<int>(kArea.origin.x) + minX, areaTop + minY, kSide, kSide));
    out->release();
}

// The smallest corner values are x = -50 and y = -60, so the output begins at canvas column 24 -
// 50 = -26 and row 46 - 60 = -14 from the top. Only the part from column 0 and row 0 on may reach
// the canvas.
TEST_F(LayerEditingTest, AQuadHalfOffTheCanvasUploadsItsVisiblePart) {
    const Bytes texels = pattern(kSide, kSide);
    ColoringCanvasLayerEditing* editor = makeEditor(texels);
    editor->enterPerspectiveMode();
    const float q[8] = {-50, -40, 40, -60, 60, 50, -46, 46};
    editor->doPerspectiveTransform(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
    jhlabs::PerspectiveFilter filter;
    ASSERT_TRUE(filter.setCorners(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]));
    eng::Image* out = filter.filter(editor->getSelectedAreaImage(), nullptr);
    ASSERT_NE(out, nullptr);
    const int areaTop = kSide - static_cast<int>(kArea.getMaxY());
    EXPECT_EQ(canvasBytes(editor),
              placed(out, static_cast<int>(kArea.origin.x) - 50, areaTop - 60, kSide, kSide));
    out->release();
}

TEST_F(LayerEditingTest, ThePerspectiveCanvasMatchesOpenCVsWarpAtTheAreasPlace) {
    // Uses the smooth pattern, whose neighbouring texels differ by small steps, so two resamplers
    // can agree closely.
    ColoringCanvasLayerEditing* editor = makeEditor(pattern(kSide, kSide, true));
    editor->enterPerspectiveMode();
    // A general quad reaching off the canvas's left and top.
    const float q[8] = {-40, -50, 70, -10, 58, 60, -12, 40};
    editor->doPerspectiveTransform(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
    const eng::Image* area = editor->getSelectedAreaImage();
    ASSERT_NE(area, nullptr);
    // The script works in coordinates of the area, where the canvas begins at (-24, -46). The box
    // in the job uses these negated values to ask for exactly the canvas's 128 x 128 pixels.
    const int left = static_cast<int>(kArea.origin.x);
    const int top = kSide - static_cast<int>(kArea.getMaxY());
    const std::string source = m_dir.file("area.raw");
    hltest::writeFile(source, std::string(area->getData(), area->getData() + area->getDataLen()));
    std::string quad;
    for (float v : q) {
        quad += (quad.empty() ? "" : ", ") + std::to_string(v);
    }
    const std::string job = m_dir.file("job.json");
    hltest::writeFile(job, "{\"mode\": \"warp\", \"width\": " + std::to_string(area->getWidth()) +
                               ", \"height\": " + std::to_string(area->getHeight()) +
                               ", \"source\": \"" + source + "\", \"quad\": [" + quad +
                               "], \"box\": [" + std::to_string(-left) + ", " +
                               std::to_string(-top) + ", " + std::to_string(kSide) + ", " +
                               std::to_string(kSide) + "], \"out\": \"" + m_dir.file("cv.raw") +
                               "\", \"mask\": \"" + m_dir.file("mask.raw") + "\"}");
    // Passes the reference script's text to Python with the job file as its argument; the results
    // come back as two raw files, one of pixels and one with a mask byte for each pixel.
    const hltest::CommandResult result = hltest::runPython(
        hltest::readFile(hltest::sourceDir() + "/layers/jhlabs/tests/perspective_reference.py"),
        {job});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string cv = hltest::readFile(m_dir.file("cv.raw"));
    const std::string mask = hltest::readFile(m_dir.file("mask.raw"));
    // The canvas rows top first, as OpenCV's image has them.
    const Bytes canvas = flipRows(canvasBytes(editor));
    int compared = 0;
    for (size_t p = 0; p < mask.size(); ++p) {
        for (size_t c = 0; c < 4; ++c) {
            const int got = canvas[p * 4 + c];
            // Mask value 1 marks pixels to compare with a tolerance of 2 and value 2 those that
            // must be fully zero. Pixels with another value are not checked.
            if (mask[p] == 1) {
                // The file is read into a string whose char may be signed, so without the cast a
                // byte of 200 could count as -56.
                ASSERT_LE(std::abs(got - static_cast<unsigned char>(cv[p * 4 + c])), 2)
                    << "pixel " << p % kSide << "," << p / kSide;
            } else if (mask[p] == 2) {
                ASSERT_EQ(got, 0) << "pixel " << p % kSide << "," << p / kSide;
            }
        }
        compared += mask[p] == 1;
    }
    // Makes sure that the comparison covered a real share of the picture, since a mask without
    // ones would otherwise pass.
    EXPECT_GT(compared, 1000);
}

// Lifting the finger starts the filter even if the corner never moved. The canvas then holds the
// area with its original texels, and what lay outside is cleared.
TEST_F(LayerEditingTest, ReleasingAnUntouchedCornerStillRecomputes) {
    const Bytes texels = pattern(kSide, kSide);
    ColoringCanvasLayerEditing* editor = makeEditor(texels);
    editor->enterPerspectiveMode();
    EXPECT_FALSE(editor->getContentChanged());
    const eng::Point at = worldOf(editor->getUIButton(ColoringCanvasLayerEditing::kCornerTopLeft));
    tap(at.x, at.y);
    EXPECT_TRUE(editor->getContentChanged());
    // The identity quad gives the area back in place, the rest cleared.
    EXPECT_EQ(canvasBytes(editor), areaOnly(texels, kArea, kSide));
}

TEST_F(LayerEditingTest, ADegenerateQuadLeavesTheContentAsItWas) {
    const Bytes texels = pattern(kSide, kSide);
    ColoringCanvasLayerEditing* editor = makeEditor(texels);
    editor->enterPerspectiveMode();
    // Read after the mode has been entered, so that only the two refused transforms are judged.
    const Bytes before = canvasBytes(editor);
    const float nan = std::nanf("");
    // All four corners lie on one diagonal line, so the quad encloses no area and has no
    // perspective mapping. The second call has usable corners except for one coordinate that is
    // not a number.
    editor->doPerspectiveTransform(0, 0, 5, 5, 10, 10, 15, 15);
    EXPECT_EQ(canvasBytes(editor), before);
    editor->doPerspectiveTransform(nan, 0, 64, 0, 64, 52, 0, 52);
    EXPECT_EQ(canvasBytes(editor), before);
}

// Three cells on an axis need four lines, and the border ring adds one on each side, so the mesh
// is 6 x 6. Only the inner 4 x 4 points get handles.
TEST_F(LayerEditingTest, AThreeByThreeWarpHasSixteenInnerHandlesAndFiltersOnRelease) {
    const Bytes texels = pattern(kSide, kSide);
    ColoringCanvasLayerEditing* editor = makeEditor(texels);
    ASSERT_TRUE(editor->enterGridWarpMode(3, 3));
    jhlabs::WarpGrid* mesh = editor->getWarpDestGrid();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getRows(), 6);
    EXPECT_EQ(editor->getUIBatchNode()->getChildrenCount(), 16u);
    for (eng::Object* object : editor->getUIBatchNode()->getChildren()->snapshot()) {
        // A handle's tag is its index in the mesh, row * 6 + column, so division and remainder
        // give the row and column back; 0 and 5 would be the border ring.
        const int tag = static_cast<eng::Node*>(object)->getTag();
        EXPECT_NE(tag / 6, 0);
        EXPECT_NE(tag / 6, 5);
        EXPECT_NE(tag % 6, 0);
        EXPECT_NE(tag % 6, 5);
    }
    TZSprite* handle = editor->getUIButton(2 * 6 + 2);
    ASSERT_NE(handle, nullptr);
    const eng::Point start = worldOf(handle);
    // Moves point (2, 2) only a little, so the mesh does not fold and a single pair of coordinates
    // differs from the source mesh.
    drag(start, start + eng::Point(2, 3));
    EXPECT_TRUE(editor->getContentChanged());
    // One inner point moved; the outer ring never does.
    const jhlabs::WarpGrid* source = editor->getWarpSourceGrid();
    int movedInner = 0;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) {
            const int i = r * 6 + c;
            const bool moved = mesh->getXGrid()[i] != source->getXGrid()[i] ||
                               mesh->getYGrid()[i] != source->getYGrid()[i];
            const bool outer = r == 0 || c == 0 || r == 5 || c == 5;
            EXPECT_FALSE(moved && outer) << r << "," << c;
            movedInner += moved && !outer;
        }
    }
    EXPECT_EQ(movedInner, 1);

    // The output must have the size of the padded source image, which is larger than the area by
    // the margins.
    eng::Image* expected = TZGraphicsPixels::createNewImage(
        editor->getWarpSourceImage()->getWidth(), editor->getWarpSourceImage()->getHeight(), 0);
    // Uses the editor's own two meshes, so the check is about where the result is placed and when
    // it is computed, not about the warp's arithmetic.
    jhlabs::WarpFilter filter(editor->getWarpSourceGrid(), mesh);
    filter.filter(editor->getWarpSourceImage(), expected);
    const int cw = editor->getWarpSourceGrid()->getMarginX();
    const int ch = editor->getWarpSourceGrid()->getMarginY();
    // The padding starts one margin above the area, so the top row moves up by the vertical
    // margin; the left and bottom edges below shift in the same way.
    const int top = kSide - static_cast<int>(kArea.getMaxY()) - ch;
    // The canvas outside the padded area keeps its pixels.
    Bytes want = texels;
    const Bytes warped = placed(expected, static_cast<int>(kArea.origin.x) - cw, top, kSide, kSide);
    const int padLeft = static_cast<int>(kArea.origin.x) - cw;
    const int padBottom = static_cast<int>(kArea.origin.y) - ch;
    // Copies the warped rows over the original texels only within the padded area. Nothing is
    // clipped here, so that area must lie inside the canvas.
    for (int y = padBottom; y < padBottom + expected->getHeight(); ++y) {
        const size_t at = (static_cast<size_t>(y) * kSide + padLeft) * 4;
        std::memcpy(&want[at], &warped[at], static_cast<size_t>(expected->getWidth()) * 4);
    }
    EXPECT_EQ(canvasBytes(editor), want);
    expected->release();
}

// Extreme input must still end in a result: a quad far larger than the canvas, then a mesh whose
// lines cross.
TEST_F(LayerEditingTest, FarCornersAndFoldedMeshesGiveAFiniteResult) {
    ColoringCanvasLayerEditing* editor = makeEditor(pattern(kSide, kSide));
    editor->enterPerspectiveMode();
    // Corners 10,000 pixels away: only the canvas's part of their box is filtered.
    editor->doPerspectiveTransform(-10000, -10000, 10000, -10000, 10000, 10000, -10000, 10000);
    EXPECT_TRUE(editor->getContentChanged());
    // The corners span 20,000 x 20,000 pixels, or 400 million, yet what is read back is just the
    // canvas. Its middle pixel must be opaque, as the quad covers all of it.
    const Bytes far = canvasBytes(editor);
    EXPECT_EQ(far[(static_cast<size_t>(kSide / 2) * kSide + kSide / 2) * 4 + 3], 255)
        << "the middle of the area covers the canvas";

    ASSERT_TRUE(editor->enterGridWarpMode(3, 3));
    jhlabs::WarpGrid* mesh = editor->getWarpDestGrid();
    // Inner point (2, 2) dragged past its right and lower neighbours.
    mesh->getXGrid()[14] = mesh->getXGrid()[16] + 5;
    // Index 14 is point (2, 2) and index 26 is point (4, 2), two rows further down, so the lines
    // now run backwards in y as they do in x with index 16, point (2, 4).
    mesh->getYGrid()[14] = mesh->getYGrid()[26] + 5;
    EXPECT_TRUE(editor->doGridWarp());
    EXPECT_TRUE(editor->getContentChanged());
}

// Checks that a failed entry changes nothing: the mode, the eight perspective handles and the
// canvas stay, and no half-made warp image or mesh is left behind.
TEST_F(LayerEditingTest, AWarpWithoutMemoryLeavesTheEditorInItsMode) {
    ColoringCanvasLayerEditing* editor = makeEditor(pattern(kSide, kSide));
    editor->enterPerspectiveMode();
    // The padded images are larger than the area: they are refused, the area was not.
    const uint64_t savedLimit = eng::Image::getMaxPixelCount();
    // The limit equals the area's 64 * 52 = 3328 pixels, so an image of the area's size still
    // passes while one with margins exceeds it.
    eng::Image::setMaxPixelCount(static_cast<uint64_t>(kArea.size.width * kArea.size.height));
    hltest::LogCapture logs;
    EXPECT_FALSE(editor->enterGridWarpMode(3, 3));
    // The limit applies to the whole process, so it is put back before the remaining checks.
    eng::Image::setMaxPixelCount(savedLimit);
    EXPECT_EQ(editor->getTransformMode(), ColoringCanvasLayerEditing::kModePerspective);
    EXPECT_EQ(editor->getUIBatchNode()->getChildrenCount(), 8u);
    EXPECT_EQ(editor->getWarpSourceImage(), nullptr);
    EXPECT_EQ(editor->getWarpDestGrid(), nullptr);
    EXPECT_TRUE(logs.containsFragment("grid warp"));
    // Perspective mode again: the untransformed area.
    EXPECT_EQ(canvasBytes(editor), areaOnly(pattern(kSide, kSide), kArea, kSide));
}

// The area is 2049 pixels wide, one more than 2048, and only 3 high, which keeps the work small.
// It ends at column 2051, within the canvas of 2060.
TEST_F(LayerEditingTest, AWarpOfAnAreaWiderThan2048ShowsProcessingWhilePreparing) {
    const int width = 2060;
    const int height = 4;
    ColoringCanvasLayerEditing* editor =
        makeEditor(pattern(width, height), eng::Rect(2, 0, 2049, 3), width, height);
    ASSERT_TRUE(editor->enterGridWarpMode(3, 3));
    int shown = 0;
    for (const auto& request : m_host.requests()) {
        shown += request.code == 9 && request.parameter.find("Processing...") != std::string::npos;
    }
    // Counts the requests, so an indicator shown twice during one preparation fails as well as a
    // missing one.
    EXPECT_EQ(shown, 1);
}

} // namespace
