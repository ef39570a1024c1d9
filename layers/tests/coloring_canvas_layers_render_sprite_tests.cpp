// The layer compositor on the headless GL context: its render list and groups, blend results
// against the numpy model, caching with its spares and the draw counts it promises, the fill
// animation and attachment, the texture-unit bound and the orientation of what it shows.

#include "layers/canvas_layer_render_group.h"
#include "layers/coloring_canvas_layers_render_sprite.h"
#include "layers/tests/layers_gl_fixture.h"

#include "app/base/app_globals.h"
#include "engine/gl/gl_state.h"
#include "engine/image/image.h"
#include "paint/pen/tz_pen.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using layerstest::Bytes;
using layerstest::LayerSetup;
using layerstest::solid;

// The two usual grounds: a transparent one shows the alpha a blend leaves behind, and an opaque
// one shows the colour that results on paper.
constexpr eng::Color4B kClear{0, 0, 0, 0};
constexpr eng::Color4B kWhite{255, 255, 255, 255};

// "2b" for entry of layer 2 as a clip base, "3c" clipped, "4" plain.
std::string describe(const CanvasLayerRenderList& list) {
    std::string out;
    for (const CanvasLayerRenderInfo& e : list) {
        // The base flag is tested first, so an entry that had both flags would print as a base.
        // The separator goes in front of each item but the first, which makes an empty list an
        // empty string.
        out += (out.empty() ? "" : " ") + std::to_string(e.layerIndex) +
               (e.clipBase  ? "b"
                : e.clipped ? "c"
                            : "");
    }
    return out;
}

// "[0,2)P" for a generated program over entries 0 and 1, "[2,3)" for the sprite's own.
std::string describe(const std::vector<CanvasLayerRenderGroup*>& groups) {
    std::string out;
    for (const CanvasLayerRenderGroup* g : groups) {
        // The range is printed half open, as the groups store it, so neighbouring groups share a
        // number and a gap or overlap is easy to see in a failed row.
        out += (out.empty() ? "" : " ") + std::string("[") + std::to_string(g->first) + "," +
               std::to_string(g->end) + ")" + (g->usesProgram ? "P" : "");
    }
    return out;
}

// The compositor reads `layers`, while the reference picture from model() follows `setups`.
// addLayer serves both, but a test that changes a layer afterwards has to change both sides
// itself, or leave one alone on purpose.
class CompositorTest : public layerstest::LayersGLTest {
protected:
    // The texels are made at once from the current canvas size, so a test that wants another size
    // has to set m_width and m_height before it calls this. The same holds for pattern and
    // columns.
    LayerSetup layer(eng::Color4B color, int32_t blend = 0, bool clip = false, bool visible = true,
                     uint8_t opacity = 255, CanvasLayerType type = CanvasLayerTypeCustom) {
        LayerSetup setup;
        setup.type = type;
        setup.visible = visible;
        setup.opacity = opacity;
        setup.blend = blend;
        setup.clip = clip;
        setup.texels = solid(m_width, m_height, color);
        return setup;
    }

    // Both vectors have to be emptied together, since a layer and its setup are matched by index.
    // The current layer and the fill record are left as they are.
    void reset() {
        layers.clear();
        setups.clear();
    }

    // Texels that differ by pixel: alpha in steps over x, colour premultiplied, a few fully
    // transparent and a few opaque pixels, so every blend sees every kind of texel.
    Bytes pattern(int seed) const {
        Bytes out;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                // k runs from 0 to 6 and gives the alphas 0, 255, 80, 120, 160, 200 and 240. Each
                // channel is a fraction of alpha below one, which keeps the texel a valid
                // premultiplied colour. For seed 0 at x = 2, y = 0, k is 2 and alpha 80, and the
                // first channel is 80 * 59 / 100 = 47.
                const int k = (x + 3 * y + 5 * seed) % 7;
                const int a = k == 0 ? 0 : k == 1 ? 255 : 40 * k;
                const auto channel = [&](int salt) {
                    return static_cast<unsigned char>(a * ((salt * 37 + seed * 53 + x * 11) % 100) /
                                                      100);
                };
                out.insert(out.end(),
                           {channel(1), channel(2), channel(3), static_cast<unsigned char>(a)});
            }
        }
        return out;
    }
};

// Checks how the layer stack becomes a render list. A layer is marked as a base just when a
// visible clipped layer belongs to it, a hidden base takes its clipped layers with it, and a clip
// flag with no composited layer below is ignored. The numbers in the expected text are positions
// in the full stack, so layers left out show as gaps.
TEST_F(CompositorTest, RenderListTable) {
    const struct {
        const char* name;
        std::vector<LayerSetup> stack;
        bool exclude;
        const char* expected;
    } rows[] = {
        {"decorations left out",
         {layer({1, 1, 1, 255}),
          layer({1, 1, 1, 255}, 0, false, true, 255, CanvasLayerTypeDecorations)},
         false,
         "0"},
        {"default kept",
         {layer({1, 1, 1, 255}, 0, false, true, 255, CanvasLayerTypeDefault),
          layer({1, 1, 1, 255})},
         false,
         "0 1"},
        {"default excluded",
         {layer({1, 1, 1, 255}, 0, false, true, 255, CanvasLayerTypeDefault),
          layer({1, 1, 1, 255})},
         true,
         "1"},
        {"clip on the lowest dropped",
         {layer({1, 1, 1, 255}, 0, true), layer({1, 1, 1, 255})},
         false,
         "0 1"},
        {"clip on the lowest composited dropped",
         {layer({1, 1, 1, 255}, 0, false, true, 255, CanvasLayerTypeDefault),
          layer({1, 1, 1, 255}, 0, true)},
         true,
         "1"},
        {"base with two clipped",
         {layer({1, 1, 1, 255}), layer({1, 1, 1, 255}, 1, true), layer({1, 1, 1, 255}, 2, true)},
         false,
         "0b 1c 2c"},
        {"visible base, clipped all hidden, drawn plain",
         {layer({1, 1, 1, 255}), layer({1, 1, 1, 255}, 1, true, false), layer({1, 1, 1, 255})},
         false,
         "0 2"},
        {"hidden base hides its clipped",
         {layer({1, 1, 1, 255}, 0, false, false), layer({1, 1, 1, 255}, 0, true),
          layer({1, 1, 1, 255}, 0, true), layer({1, 1, 1, 255})},
         false,
         "3"},
        {"one hidden clipped of two",
         {layer({1, 1, 1, 255}), layer({1, 1, 1, 255}, 0, true, false),
          layer({1, 1, 1, 255}, 3, true)},
         false,
         "0b 2c"},
        {"nothing visible", {layer({1, 1, 1, 255}, 0, false, false)}, false, ""},
    };
    for (const auto& row : rows) {
        reset();
        for (const LayerSetup& setup : row.stack) {
            addLayer(setup);
        }
        CanvasLayerRenderList list;
        // Called without a sprite, so this table covers the list alone, before any grouping or
        // caching.
        ColoringCanvasLayersRenderSprite::parseCanvasLayerInfoAsRenderInfo(layers, list,
                                                                           row.exclude);
        EXPECT_EQ(describe(list), row.expected) << row.name;
        for (size_t i = 0; i < layers.size(); ++i) {
            // The canvas sprites of composited layers must be hidden, since the compositor shows
            // their pixels and they would otherwise be drawn twice. This holds for layers switched
            // off as well, while decorations and an excluded default layer keep their sprites
            // visible.
            const bool composited = layers[i].type != CanvasLayerTypeDecorations &&
                                    !(row.exclude && layers[i].type == CanvasLayerTypeDefault);
            EXPECT_EQ(static_cast<TZCanvas*>(layers[i].canvas)->getCanvasSprite()->isVisible(),
                      !composited)
                << row.name << " layer " << i;
        }
    }
}

// Checks how the list is cut into draws. A lone layer is drawn with the sprite's own shader, and a
// generated program comes in for a clipping group, for a default layer with a fill record, and for
// a layer with an attachment.
TEST_F(CompositorTest, GroupTable) {
    // Fully transparent on purpose: the mere presence of an attachment has to change the grouping,
    // whatever its pixels are.
    eng::Texture2D* attachment = makeTexture(solid(m_width, m_height, {0, 0, 0, 0}));
    CanvasFillAniInfo record;
    const struct {
        const char* name;
        std::vector<LayerSetup> stack;
        bool withFill;
        int attachmentOn; // -1: none
        const char* expected;
    } rows[] = {
        {"plain layers stay separate",
         {layer({1, 1, 1, 255}), layer({1, 1, 1, 255}, 1), layer({1, 1, 1, 255})},
         false,
         -1,
         "[0,1) [1,2) [2,3)"},
        {"a group then a plain layer",
         {layer({1, 1, 1, 255}), layer({1, 1, 1, 255}, 2, true), layer({1, 1, 1, 255})},
         false,
         -1,
         "[0,2)P [2,3)"},
        {"a group ending the list",
         {layer({1, 1, 1, 255}), layer({1, 1, 1, 255}), layer({1, 1, 1, 255}, 0, true),
          layer({1, 1, 1, 255}, 3, true)},
         false,
         -1,
         "[0,1) [1,4)P"},
        {"two groups back to back",
         {layer({1, 1, 1, 255}), layer({1, 1, 1, 255}, 0, true), layer({1, 1, 1, 255}),
          layer({1, 1, 1, 255}, 0, true)},
         false,
         -1,
         "[0,2)P [2,4)P"},
        {"the default layer with a fill record",
         {layer({1, 1, 1, 255}, 0, false, true, 255, CanvasLayerTypeDefault),
          layer({1, 1, 1, 255})},
         true,
         -1,
         "[0,1)P [1,2)"},
        {"the default layer without one",
         {layer({1, 1, 1, 255}, 0, false, true, 255, CanvasLayerTypeDefault)},
         false,
         -1,
         "[0,1)"},
        {"an attachment", {layer({1, 1, 1, 255}), layer({1, 1, 1, 255})}, false, 1, "[0,1) [1,2)P"},
        {"no visible layer", {layer({1, 1, 1, 255}, 0, false, false)}, false, -1, ""},
    };
    for (const auto& row : rows) {
        reset();
        for (const LayerSetup& setup : row.stack) {
            addLayer(setup);
        }
        if (row.attachmentOn >= 0) {
            layers[static_cast<size_t>(row.attachmentOn)].attachmentTexture = attachment;
        }
        // Set before the compositor is made, and to null in rows without a fill, so that no row
        // inherits the record of the one before it.
        fillAni = row.withFill ? &record : nullptr;
        ColoringCanvasLayersRenderSprite* sprite = makeCompositor();
        unsigned draws = 0;
        renderInto(sprite, kClear, &draws);
        EXPECT_EQ(describe(sprite->getGroups()), row.expected) << row.name;
        // One draw for each group is the promise the draw counts in the later tests build on. The
        // row without a visible layer expects zero of both.
        EXPECT_EQ(draws, sprite->getGroups().size()) << row.name;
        unsigned programs = 0;
        for (const CanvasLayerRenderGroup* g : sprite->getGroups()) {
            programs += g->usesProgram ? 1 : 0;
            // Ties the flag to the program in use: a group without the flag must share the
            // sprite's own shader, and one with it must not.
            EXPECT_EQ(g->getProgram() == sprite->getShaderProgram(), !g->usesProgram) << row.name;
        }
        // Builds are counted against the groups that need them, so a program generated for a plain
        // layer, or built twice, fails the row.
        EXPECT_EQ(sprite->getCounters().programBuilds, programs) << row.name;
    }
    // The record is a local of this test, so the fixture's pointer to it is cleared before it goes
    // out of scope.
    fillAni = nullptr;
}

// Each column is one case: texel kinds of the ground layer, the base (clipping only) and the
// blended layer, opaque, half transparent or transparent.
class BlendTableTest : public CompositorTest {
protected:
    // The colours are premultiplied, so in the half transparent kinds no channel exceeds the alpha
    // of 128.
    static constexpr eng::Color4B kGroundKinds[] = {
        {30, 160, 90, 255}, {20, 60, 100, 128}, {0, 0, 0, 0}};
    static constexpr eng::Color4B kBaseKinds[] = {
        {90, 200, 40, 255}, {50, 10, 90, 128}, {0, 0, 0, 0}};
    static constexpr eng::Color4B kLayerKinds[] = {
        {200, 100, 50, 255}, {60, 40, 100, 128}, {0, 0, 0, 0}};

    // Texels whose column x takes kind (x / divisor) % 3 of `kinds`.
    Bytes columns(const eng::Color4B* kinds, int divisor) const {
        Bytes out;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                // With divisors 1, 3 and 9 the column number is read as three digits in base 3,
                // one for each layer. Column 14 gives 14 % 3 = 2, 4 % 3 = 1 and 1 % 3 = 1:
                // transparent ground, half transparent base, half transparent top.
                const eng::Color4B c = kinds[(x / divisor) % 3];
                out.insert(out.end(), {c.r, c.g, c.b, c.a});
            }
        }
        return out;
    }
};

// Runs 32 stacks: plain or clipped, four modes, two opacities and two grounds. Each one compares
// all its kinds of texel in a single picture.
TEST_F(BlendTableTest, EveryModeOpacityAndTexelKindMatchesTheModel) {
    // 27 columns are what three layers of three kinds need for each combination to occur once. The
    // size has to be set before the layers are made.
    m_width = 27;
    m_height = 2;
    for (const bool clipping : {false, true}) {
        for (int32_t mode = 0; mode < 4; ++mode) {
            for (const uint8_t opacity : {uint8_t{255}, uint8_t{128}}) {
                for (const eng::Color4B ground : {kClear, kWhite}) {
                    reset();
                    LayerSetup below = layer(kClear);
                    below.texels = columns(kGroundKinds, 1);
                    addLayer(below);
                    if (clipping) {
                        // The base gets the same opacity as the clipped layer, which tests that
                        // the base's opacity is applied to the group after the blending inside it.
                        LayerSetup base = layer(kClear, 0, false, true, opacity);
                        base.texels = columns(kBaseKinds, 3);
                        addLayer(base);
                    }
                    LayerSetup top = layer(kClear, mode, clipping, true, opacity);
                    // Without a base just two layers vary, so the divisor drops to 3 and the nine
                    // combinations repeat three times across the width.
                    top.texels = columns(kLayerKinds, clipping ? 9 : 3);
                    addLayer(top);
                    // Made without caching, so this table judges the blending alone. Whether a
                    // cache gives the same picture is checked by other tests.
                    ColoringCanvasLayersRenderSprite* sprite = makeCompositor(false);
                    const Bytes got = renderInto(sprite, ground);
                    EXPECT_TRUE(matches(got, model(ground)))
                        << (clipping ? "clipping" : "plain") << " mode " << mode << " opacity "
                        << int(opacity) << " ground alpha " << int(ground.a);
                }
            }
        }
    }
}

// With a single visible layer there is nothing to merge, so a cache would add a draw and save
// none. The caches are marked dirty first, to show that the refresh itself declines to build one.
TEST_F(CompositorTest, OneVisibleLayerDrawsOneGroupAndCachesNothing) {
    addLayer(layer({10, 20, 30, 255}));
    addLayer(layer({1, 1, 1, 255}, 0, false, false));
    ColoringCanvasLayersRenderSprite* sprite = makeCompositor();
    sprite->setCanvasLayersCacheIsDirty(true);
    EXPECT_EQ(showFrame(sprite), 1u);
    EXPECT_EQ(sprite->getCounters().cacheRenders, 0u);
    EXPECT_EQ(sprite->getGroups().size(), 1u);
}

// Fixes the threshold for merging plain Normal layers at three. With three below, each later frame
// costs two draws in place of four; with two below, the three layers are simply drawn again.
TEST_F(CompositorTest, ThreeNormalLayersBelowTheCurrentOneDrawFromOneCacheTwoDrawLive) {
    for (const int below : {3, 2}) {
        reset();
        // Adds one layer more than `below`, the topmost being the current one.
        for (int i = 0; i <= below; ++i) {
            addLayer(layer({static_cast<unsigned char>(40 * i), 0, 0, 255}));
        }
        currentLayer = below;
        ColoringCanvasLayersRenderSprite* sprite = makeCompositor();
        sprite->setCanvasLayersCacheIsDirty(true);
        // Two frames are measured because the first pays for filling the cache, and just the
        // second shows the lasting cost.
        const unsigned first = showFrame(sprite);
        const unsigned next = showFrame(sprite);
        if (below == 3) {
            EXPECT_EQ(sprite->getCounters().cacheRenders, 1u);
            // Three draws into the cache, then the cache and the current layer.
            EXPECT_EQ(first, 5u);
            EXPECT_EQ(next, 2u);
        } else {
            EXPECT_EQ(sprite->getCounters().cacheRenders, 0u);
            EXPECT_EQ(next, 3u);
        }
        // Takes this compositor out of the scene, so it does not add its draws to the count of the
        // next round.
        sprite->removeFromParent();
    }
}

// A clipping group is worth a cache of its own from three entries on, that is, a base with two
// clipped layers, and then just if the base blends in Normal mode. The rows vary one condition at
// a time around the case that is cached.
TEST_F(CompositorTest, ClippingGroupsAreCachedAloneFromThreeEntriesWithANormalBase) {
    const struct {
        int clipped;
        int32_t baseBlend;
        unsigned cacheRenders;
    } rows[] = {{1, 0, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& row : rows) {
        reset();
        addLayer(layer({100, 50, 0, 255}, row.baseBlend));
        for (int i = 0; i < row.clipped; ++i) {
            addLayer(layer({0, 50, 100, 128}, 0, true));
        }
        // A transparent layer on top serves as the current layer, which puts the whole group below
        // it, where caching applies.
        addLayer(layer({0, 0, 0, 0}));
        currentLayer = static_cast<int32_t>(layers.size()) - 1;
        ColoringCanvasLayersRenderSprite* sprite = makeCompositor();
        showFrame(sprite);
        EXPECT_EQ(sprite->getCounters().cacheRenders, row.cacheRenders)
            << row.clipped << " clipped, base mode " << row.baseBlend;
        EXPECT_EQ(sprite->getGroups().front()->getCacheRender() != nullptr, row.cacheRenders == 1);
        sprite->removeFromParent();
    }
}

// Follows one sprite through a stroke, a hidden layer and a changed blend mode. The counters add
// up over the whole test, so the number expected at each step depends on the steps before it.
TEST_F(CompositorTest, GroupChangesRebuildOnTheNextFramePaintingRebuildsNothing) {
    for (int i = 0; i < 5; ++i) {
        addLayer(layer({static_cast<unsigned char>(50 * i), 100, 0, 255}));
    }
    currentLayer = 4;
    ColoringCanvasLayersRenderSprite* sprite = makeCompositor();
    showFrame(sprite);
    // A copy, so these values stay those of the first frame. Layers 0 to 3 lie below the current
    // one and share one cache, hence a single cache render.
    const ColoringCanvasLayersRenderSprite::Counters built = sprite->getCounters();
    EXPECT_EQ(built.groupRebuilds, 1u);
    EXPECT_EQ(built.cacheRenders, 1u);

    // A stroke on the current layer: nothing to rebuild.
    static_cast<TZCanvas*>(layers[4].canvas)->clear(0, 0, 1, 1);
    // The current layer is drawn live from its canvas, so fresh paint shows without any dirty
    // call. The two draws are the cache and that layer.
    EXPECT_EQ(showFrame(sprite), 2u);
    EXPECT_EQ(sprite->getCounters().groupRebuilds, 1u);
    EXPECT_EQ(sprite->getCounters().cacheRenders, 1u);

    layers[1].visible = false;
    sprite->setCanvasLayersIsDirty();
    // Read before the next frame to show that the dirty call just leaves a mark. Several changes
    // in a row therefore cost one rebuild, at the next frame.
    EXPECT_EQ(sprite->getCounters().groupRebuilds, 1u);
    showFrame(sprite);
    EXPECT_EQ(sprite->getCounters().groupRebuilds, 2u);
    EXPECT_EQ(sprite->getCounters().cacheRenders, 2u);
    // With layer 1 hidden the groups are 0, 2, 3 and 4. The layers 0, 2 and 3 still make a run of
    // three, so the cache is filled again.
    EXPECT_EQ(sprite->getGroups().size(), 4u);

    layers[2].blend = CanvasLayerBlendModeMultiply;
    sprite->setCanvasLayersIsDirty();
    showFrame(sprite);
    EXPECT_EQ(sprite->getCounters().groupRebuilds, 3u);
    // 0, 2 (Multiply), 3 and 4: no run of three Normal groups is left.
    EXPECT_EQ(sprite->getCounters().cacheRenders, 2u);
    // The caches were reused, never made again.
    EXPECT_EQ(sprite->getCounters().cacheTexturesCreated, 1u);
}

// Drawing into a target does not refresh the caches: it uses them while they are valid and
// otherwise draws the layers one by one. Both ways have to give the model's picture.
TEST_F(CompositorTest, VisitToRenderWithDirtyCachesDrawsEveryGroupLive) {
    for (int i = 0; i < 5; ++i) {
        LayerSetup setup = layer(kClear);
        setup.texels = pattern(i);
        addLayer(setup);
    }
    currentLayer = 4;
    ColoringCanvasLayersRenderSprite* sprite = makeCompositor();
    showFrame(sprite);
    unsigned draws = 0;
    const Bytes cached = renderInto(sprite, kWhite, &draws);
    // The cache of layers 0 to 3, and the current layer.
    EXPECT_EQ(draws, 2u);
    EXPECT_TRUE(matches(cached, model(kWhite)));

    // Marks the caches dirty but lets the sprite keep the index of the current layer they were
    // built for. That index decides below whether the next frame builds anything.
    sprite->setCanvasLayersCacheIsDirty(false);
    const Bytes live = renderInto(sprite, kWhite, &draws);
    EXPECT_EQ(draws, 5u);
    EXPECT_TRUE(matches(live, model(kWhite)));
    for (const CanvasLayerRenderGroup* g : sprite->getGroups()) {
        // After a live draw no group may still point to a cache, or a later frame could show stale
        // pixels.
        EXPECT_FALSE(g->drawFromCache);
        EXPECT_EQ(g->getCacheRender(), nullptr);
    }

    // The same current layer: updateCaches keeps to its index and builds nothing.
    showFrame(sprite);
    EXPECT_EQ(sprite->getCounters().cacheRenders, 1u);
    // A forgotten index rebuilds, into the spare.
    sprite->setCanvasLayersCacheIsDirty(true);
    // Four draws into the cache, then the cache and the current layer.
    EXPECT_EQ(showFrame(sprite), 6u);
    EXPECT_EQ(sprite->getCounters().cacheRenders, 2u);
    // Still one texture after two cache renders: the dropped cache was kept as a spare and filled
    // again.
    EXPECT_EQ(sprite->getCounters().cacheTexturesCreated, 1u);
    // Another current layer rebuilds without forgetting.
    currentLayer = 3;
    sprite->setCanvasLayersCacheIsDirty(false);
    showFrame(sprite);
    EXPECT_EQ(sprite->getCounters().cacheRenders, 3u);
}

// Compares the cached screen with an uncached render of the same stack for each position of the
// current layer. The Multiply and Screen layers and the clipping pair break the stack into runs of
// different lengths, so caches appear and vanish as the current layer moves.
TEST_F(CompositorTest, EveryCurrentLayerPositionShowsTheUncachedPictureWithSpares) {
    const int32_t blends[] = {0, 0, 0, 1, 0, 0, 0, 2, 0};
    for (size_t i = 0; i < std::size(blends); ++i) {
        LayerSetup setup = layer(kClear, blends[i], i == 5);
        setup.texels = pattern(static_cast<int>(i));
        addLayer(setup);
    }
    ColoringCanvasLayersRenderSprite* uncached = makeCompositor(false);
    // The target is cleared to opaque black to match the screen, since the two are compared byte
    // for byte.
    const Bytes expected = renderInto(uncached, {0, 0, 0, 255});
    ColoringCanvasLayersRenderSprite* sprite = makeCompositor();
    // Moves the current layer and shows one frame. The last argument of matches is the tolerance:
    // 0, because drawing through a cache may not change a single value.
    const auto showAt = [&](int32_t current) {
        currentLayer = current;
        sprite->setCanvasLayersCacheIsDirty(false);
        showFrame(sprite);
        EXPECT_TRUE(matches(screenRows(), expected, 0)) << "current " << current;
    };
    for (int32_t current = 0; current < static_cast<int32_t>(layers.size()); ++current) {
        showAt(current);
    }
    // Layers 8 and 7 each need one cache (of layers 0 to 2): moving between them reuses it.
    showAt(8);
    const unsigned created = sprite->getCounters().cacheTexturesCreated;
    const unsigned renders = sprite->getCounters().cacheRenders;
    for (int i = 0; i < 3; ++i) {
        showAt(7);
        showAt(8);
    }
    // Three rounds of two moves make six cache renders. The contents are drawn again on each move,
    // and just the texture is reused.
    EXPECT_EQ(sprite->getCounters().cacheRenders, renders + 6);
    EXPECT_EQ(sprite->getCounters().cacheTexturesCreated, created);
}

// An owner that clips its drawing area has the scissor test on while a cache is filled. Left on,
// it would cut the cache to the clipped area, and the missing part would show as a hole once the
// view moves.
TEST_F(CompositorTest, CachingSwitchesTheOwnersScissorOffAndOnAgain) {
    for (int i = 0; i < 3; ++i) {
        addLayer(layer({static_cast<unsigned char>(60 * i), 80, 20, 255}));
    }
    addLayer(layer(kClear));
    currentLayer = 3;
    for (const bool clipFlag : {true, false}) {
        clipAreaEnabled = clipFlag;
        ColoringCanvasLayersRenderSprite* sprite = makeCompositor();
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
        // Fills the caches without a frame, so the scissor state around it is exactly what the
        // test has set.
        sprite->refreshAllCacheIfDirty();
        // Must hold for both values of the flag: either the scissor was never touched, or it was
        // switched on again.
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        // Switched off before reading back, or the box of one pixel would also cut the render that
        // the check looks at.
        glDisable(GL_SCISSOR_TEST);
        ASSERT_EQ(sprite->getCounters().cacheRenders, 1u);
        const Bytes got = renderInto(sprite, kClear);
        // Pixel (5, 5) lies outside the scissor box: in the cache only when it was off.
        const size_t at = (5 * static_cast<size_t>(m_width) + 5) * 4;
        // The ground and the current layer are transparent, so alpha at this pixel can come from
        // the cache alone.
        EXPECT_EQ(got[at + 3], clipFlag ? 255 : 0) << clipFlag;
    }
}

// The Multiply layer at index 4 splits the layers above the current one into the runs 1 to 3 and 5
// to 7, which gives two caches to look at.
TEST_F(CompositorTest, CacheTextureFiltersFollowTheOwnerAndTheSetter) {
    for (int i = 0; i < 8; ++i) {
        addLayer(layer({static_cast<unsigned char>(20 * i), 0, 0, 255}, i == 4 ? 1 : 0));
    }
    currentLayer = 0;
    // Set before the compositor is made, so the caches take over the owner's magnification filter
    // when they are created. Minification stays linear.
    magFilter = GL_NEAREST;
    ColoringCanvasLayersRenderSprite* sprite = makeCompositor();
    sprite->refreshAllCacheIfDirty();
    std::vector<eng::RenderTexture*> caches;
    for (const CanvasLayerRenderGroup* g : sprite->getGroups()) {
        if (g->getCacheRender()) {
            caches.push_back(g->getCacheRender());
        }
    }
    ASSERT_EQ(caches.size(), 2u);
    for (eng::RenderTexture* cache : caches) {
        EXPECT_EQ(cache->getTexture()->getMinFilter(), static_cast<GLenum>(GL_LINEAR));
        EXPECT_EQ(cache->getTexture()->getMagFilter(), static_cast<GLenum>(GL_NEAREST));
    }
    // The arguments are minification, then magnification. The setter has to reach the caches that
    // exist already, as the same textures are checked again with no refresh in between.
    sprite->setCanvasLayersCacheTextureFilter(GL_NEAREST, GL_LINEAR);
    for (eng::RenderTexture* cache : caches) {
        EXPECT_EQ(cache->getTexture()->getMinFilter(), static_cast<GLenum>(GL_NEAREST));
        EXPECT_EQ(cache->getTexture()->getMagFilter(), static_cast<GLenum>(GL_LINEAR));
    }
}

// The same stack drawn in two forms, on canvases with caches and on bare sprites without them, has
// to give the same bytes within the tolerance of matches.
TEST_F(CompositorTest, ThePreviewFormDrawsTheSamePictureWithoutCaches) {
    const int32_t blends[] = {0, 0, 0, 3, 0, 0, 1};
    for (size_t i = 0; i < std::size(blends); ++i) {
        LayerSetup setup = layer(kClear, blends[i], i == 5);
        setup.texels = pattern(static_cast<int>(i) + 2);
        addLayer(setup);
    }
    currentLayer = 6;
    ColoringCanvasLayersRenderSprite* scene = makeCompositor();
    scene->refreshAllCacheIfDirty();
    const Bytes sceneBytes = renderInto(scene, kWhite);

    // The preview's layers are plain sprites of the layer textures.
    std::vector<CanvasLayerInfo> preview = layers;
    for (CanvasLayerInfo& info : preview) {
        eng::Sprite* canvasSprite = static_cast<TZCanvas*>(info.canvas)->getCanvasSprite();
        eng::Sprite* plain = keep(eng::Sprite::createWithTexture(canvasSprite->getTexture()));
        plain->setOpacity(info.opacity);
        info.canvas = plain;
        // Says that `canvas` now points to the sprite itself. Left at true, the pointer would be
        // taken for a TZCanvas.
        info.drawCanvasSprite = false;
    }
    auto* sprite = keep(ColoringCanvasLayersRenderSprite::create(
        static_cast<eng::Sprite*>(preview.front().canvas)->getTexture(), &preview, nullptr, false,
        nullptr, nullptr, nullptr));
    sprite->setFlipY(true);
    sprite->setCanvasLayersIsDirty();
    // The same call that filled the caches of the scene form; here it has to build none, which the
    // counter confirms at the end.
    sprite->refreshAllCacheIfDirty();
    EXPECT_GT(scene->getCounters().cacheRenders, 0u);
    EXPECT_TRUE(matches(renderInto(sprite, kWhite), sceneBytes));
    EXPECT_EQ(sprite->getCounters().cacheRenders, 0u);
    // Anchors the comparison to the model, since two forms with the same mistake would still agree
    // with each other.
    EXPECT_TRUE(matches(sceneBytes, model(kWhite)));
}

// A mix of the rules in one picture: runs, groups, hidden layers and each blend mode. The canvas
// is not square, so swapped axes cannot pass.
TEST_F(CompositorTest, AWholeStackMatchesTheModelInATargetAndUprightOnScreen) {
    m_width = 16;
    m_height = 12;
    struct Row {
        int32_t blend;
        bool clip;
        bool visible;
        uint8_t opacity;
    };
    const Row stack[] = {
        {0, true, true, 255},   // a clip on the lowest layer: drawn plain
        {0, false, true, 200},  // a Normal run
        {0, false, true, 255},  //
        {1, false, true, 255},  // Multiply
        {0, false, true, 160},  // a group of three
        {2, true, true, 255},   //
        {3, true, true, 128},   //
        {0, false, false, 255}, // a hidden base and its clipped layer
        {0, true, true, 255},   //
        {2, false, true, 255},  // Screen
        {0, false, true, 255},  // a group of two with a hidden clipped layer
        {1, true, true, 200},   //
        {0, true, false, 255},  //
        {3, false, true, 128},  // Linear Dodge
    };
    // The index also seeds the pattern, so the layers have different texels and a wrong order
    // shows up in the result.
    for (size_t i = 0; i < std::size(stack); ++i) {
        LayerSetup setup =
            layer(kClear, stack[i].blend, stack[i].clip, stack[i].visible, stack[i].opacity);
        setup.texels = pattern(static_cast<int>(i));
        addLayer(setup);
    }
    currentLayer = 13;
    ColoringCanvasLayersRenderSprite* sprite = makeCompositor();
    for (const eng::Color4B ground : {kWhite, kClear}) {
        EXPECT_TRUE(matches(renderInto(sprite, ground), model(ground))) << int(ground.a);
    }
    // Layer 7 is hidden and takes 8 with it, and the hidden 12 drops out of the group of 10 alone.
    // The clip flag of layer 0 has no effect, so it is listed as plain.
    EXPECT_EQ(describe(sprite->getRenderList()), "0 1 2 3 4b 5c 6c 9 10b 11c 13");
    showFrame(sprite);
    EXPECT_GT(sprite->getCounters().cacheRenders, 0u);
    // The screen is cleared to opaque black, so the model gets that as its ground. At least one
    // cache was used on this path, as the line above makes sure.
    EXPECT_TRUE(matches(screenRows(), model({0, 0, 0, 255})));
}

// Fills the budget to the last unit: 15 layers and the animation make 16. An attachment would be
// the 17th, so it displaces the animation and the count stays at 16.
TEST_F(CompositorTest, SixteenUnitsHoldABaseWithFourteenClippedAndTheAnimationNotAnAttachment) {
    OPENGL_TEXTURE_UNITS_COUNT = 16;
    CanvasFillAniInfo record;
    record.kind = 2;
    record.playing = true;
    record.started = true;
    record.value = 0.5f;
    record.setTexture(makeTexture(solid(m_width, m_height, {0, 0, 200, 200})));
    fillAni = &record;
    LayerSetup base = layer(kClear, 0, false, true, 255, CanvasLayerTypeDefault);
    base.texels = pattern(0);
    addLayer(base);
    for (int i = 1; i <= 14; ++i) {
        // The modes cycle through 0 to 3 and the opacity falls from 247 to 143, so a layer bound
        // to a wrong unit or colour changes the picture.
        LayerSetup setup = layer(kClear, i % 4, true, true, static_cast<uint8_t>(255 - 8 * i));
        setup.texels = pattern(i);
        addLayer(setup);
    }
    // Repeats the values of the record for the model, so the two have to be changed together. The
    // unit limit is passed too, because the model has to drop the animation by the same rule.
    const std::string fill = ", \"fill\": {\"kind\": 2, \"started\": true, \"value\": 0.5, "
                             "\"solid\": [0, 0, 200, 200]}, \"units\": 16";
    ColoringCanvasLayersRenderSprite* sprite = makeCompositor(false);
    EXPECT_TRUE(matches(renderInto(sprite, kWhite), model(kWhite, fill)));
    ASSERT_EQ(sprite->getGroups().size(), 1u);
    auto* program =
        static_cast<ColoringCanvasLayersRenderProgram*>(sprite->getGroups()[0]->getProgram());
    EXPECT_TRUE(program->drawsFillAni());

    Bytes top(static_cast<size_t>(m_width) * m_height * 4, 0);
    for (size_t i = 0; i < top.size(); i += 4) {
        // Opaque on each third pixel and transparent between, so the attachment is seen both
        // covering its layer and letting it through.
        top[i] = 180;
        top[i + 3] = (i / 4) % 3 == 0 ? 255 : 0;
    }
    // Set on the layer for the compositor and on the setup for the model. A change in what a layer
    // carries also needs the dirty call below to get a new program.
    layers[7].attachmentTexture = makeTexture(top);
    setups[7].attachment = top;
    hltest::LogCapture logs;
    sprite->setCanvasLayersIsDirty();
    EXPECT_TRUE(matches(renderInto(sprite, kWhite), model(kWhite, fill)));
    EXPECT_TRUE(logs.containsFragment("fill animation"));
    // Fetched again because the rebuild replaced the groups, and the earlier pointer belongs to a
    // program of the old ones.
    program = static_cast<ColoringCanvasLayersRenderProgram*>(sprite->getGroups()[0]->getProgram());
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->drawsFillAni());
    EXPECT_TRUE(program->drawsAttachments());
    // Asks GL which samplers the linked program really uses. Samplers dropped by the linker are
    // not listed, so 16 active ones prove that each layer and the attachment are read.
    GLint uniforms = 0;
    glGetProgramiv(program->getProgram(), GL_ACTIVE_UNIFORMS, &uniforms);
    int samplers = 0;
    for (GLint u = 0; u < uniforms; ++u) {
        char name[64];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program->getProgram(), static_cast<GLuint>(u), sizeof name, nullptr,
                           &size, &type, name);
        if (type != GL_SAMPLER_2D) {
            continue;
        }
        ++samplers;
        GLint unit = -1;
        glGetUniformiv(program->getProgram(), program->getUniformLocation(name), &unit);
        // A unit of 16 or more would exceed the limit that was set, even if the number of samplers
        // were right.
        EXPECT_LT(unit, 16) << name;
    }
    EXPECT_EQ(samplers, 16);
    EXPECT_TRUE(hltest::GLTest::noGLError());
    fillAni = nullptr;
}

// Compares both animations with the model and adds a few pixels worked out by hand, so the
// reveal's place and size are pinned without relying on the model.
TEST_F(CompositorTest, TheRadialRevealAndTheFadeFollowTheModel) {
    m_width = 40;
    m_height = 32;
    CanvasFillAniInfo record;
    record.setTexture(makeTexture(solid(m_width, m_height, {0, 120, 240, 255})));
    record.ratio = static_cast<float>(m_width) / static_cast<float>(m_height);
    record.center = eng::Point(0.25f, 0.2f);
    fillAni = &record;
    addLayer(layer({200, 40, 40, 255}, 0, false, true, 255, CanvasLayerTypeDefault));
    addLayer(layer({0, 0, 0, 0}));
    ColoringCanvasLayersRenderSprite* sprite = makeCompositor(false);
    const eng::Color4B layerColor{200, 40, 40, 255};
    // Rows count from the bottom, as GL returns them, so y grows upwards here.
    const auto pixel = [&](const Bytes& bytes, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * m_width + x) * 4;
        return eng::Color4B{bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
    };
    // Kind, start flag and value are passed in, while the ratio, the centre and the colour are
    // fixed and have to agree with the record above.
    const auto json = [](int kind, bool started, float value) {
        return ", \"fill\": {\"kind\": " + std::to_string(kind) +
               ", \"started\": " + (started ? "true" : "false") +
               ", \"value\": " + std::to_string(value) +
               ", \"ratio\": 1.25, \"center\": [0.25, 0.2], \"solid\": [0, 120, 240, 255]}";
    };

    record.kind = 1;
    record.started = true;
    // For kind 1 the value is the radius in canvas widths. The outer edge is 0.3 + max(0.09, 0.05)
    // = 0.39, and 0.39 * 40 = 15.6 pixels, so the pixel 17 to the right of the centre keeps the
    // layer's colour.
    record.value = 0.3f;
    const Bytes radial = renderInto(sprite, kClear);
    EXPECT_TRUE(matches(radial, model(kClear, json(1, true, 0.3f))));
    // The centre is (10, 8) in pixels; the edge ends at 0.39 canvas widths (15.6 pixels).
    EXPECT_EQ(pixel(radial, 10, 8), (eng::Color4B{0, 120, 240, 255}));
    EXPECT_EQ(pixel(radial, 10 + 17, 8), layerColor);

    record.kind = 2;
    record.value = 0.5f;
    // Another kind needs other shader code, so the program has to be built again. A change of
    // value or of the start flag goes through uniforms and needs no such call.
    sprite->setCanvasLayersIsDirty();
    EXPECT_TRUE(matches(renderInto(sprite, kClear), model(kClear, json(2, true, 0.5f))));

    // No dirty call follows, so the same program has to leave the layer untouched when the
    // animation is not running.
    record.started = false;
    const Bytes idle = renderInto(sprite, kClear);
    EXPECT_EQ(pixel(idle, 3, 3), layerColor);
    EXPECT_EQ(idle, solid(m_width, m_height, layerColor));
    fillAni = nullptr;
}

TEST_F(CompositorTest, AnAttachmentAppearsTheRightWayUpOverItsLayer) {
    // Top first: the top-left quarter marked.
    Bytes mark = solid(m_width, m_height, kClear);
    // The loops mark rows from the start of the data, which is the top of the attachment. If it
    // were drawn upside down, the green quarter would end up at the bottom left.
    for (int y = 0; y < m_height / 2; ++y) {
        for (int x = 0; x < m_width / 2; ++x) {
            const size_t i = (static_cast<size_t>(y) * m_width + x) * 4;
            mark[i + 1] = 255;
            mark[i + 3] = 255;
        }
    }
    LayerSetup setup = layer({100, 0, 0, 255});
    setup.attachment = mark;
    addLayer(setup);
    addLayer(layer(kClear));
    ColoringCanvasLayersRenderSprite* sprite = makeCompositor();
    const Bytes got = renderInto(sprite, kClear);
    EXPECT_TRUE(matches(got, model(kClear)));
    // GL row order: the top rows are the last.
    const size_t topLeft = (static_cast<size_t>(m_height - 1) * m_width) * 4;
    // Green is 255 in the top left corner and 0 in the bottom left one. The layer itself has no
    // green, so the channel shows the attachment alone.
    EXPECT_EQ(got[topLeft + 1], 255);
    EXPECT_EQ(got[1], 0);
}

// Follows one mark from the pen to the picture. A flip in the canvas, the cache or the target
// would move it out of its corner, and two flips that cancel on one path would show on another.
TEST_F(CompositorTest, APenMarkInTheTopLeftCornerStaysThereOnScreenInATargetAndInACache) {
    m_width = 32;
    m_height = 24;
    writeImage("tip4.png", {255, 255, 255, 255}, 4, 4);
    for (int i = 0; i < 4; ++i) {
        addLayer(layer(kClear));
    }
    TZPen* pen = TZPen::create("tip4.png");
    ASSERT_NE(pen, nullptr);
    pen->setPenColor({255, 0, 0});
    auto* canvas = static_cast<TZCanvas*>(layers[0].canvas);
    canvas->setPen(pen);
    canvas->beginDraw();
    // Canvas coordinates grow upwards, so a y of 24 - 3 = 21 is close to the top edge. The point
    // has to lie between beginDraw and endDraw.
    canvas->drawPoint(eng::Point(3, static_cast<float>(m_height) - 3));
    canvas->endDraw();
    canvas->setPen(nullptr);

    // Reads rows from the top. The mark must be at (2, 2), and the corners below it and to its
    // right must be free of red, which rules out a flip along either axis.
    const auto topLeftOnly = [&](eng::Image* image) {
        EXPECT_GT(hltest::pixelOf(image, 2, 2).r, 200);
        EXPECT_EQ(hltest::pixelOf(image, 2, m_height - 3).r, 0);
        EXPECT_EQ(hltest::pixelOf(image, m_width - 3, 2).r, 0);
    };
    for (const int32_t current : {0, 3}) {
        // The mark's layer drawn live, then from a cache of layers 0 to 2.
        currentLayer = current;
        ColoringCanvasLayersRenderSprite* sprite = makeCompositor();
        showFrame(sprite);
        // One cache in both rounds: layers 1 to 3 above the current layer 0, or layers 0 to 2
        // below the current layer 3. The first group tells the two apart.
        EXPECT_EQ(sprite->getCounters().cacheRenders, 1u);
        EXPECT_EQ(sprite->getGroups().front()->drawFromCache, current == 3);
        topLeftOnly(readRect(0, 0, m_width, m_height));
        eng::RenderTexture* target = eng::RenderTexture::create(m_width, m_height);
        // The caches are valid after the frame, so this render also uses them, and the second
        // round tests a cache drawn into a target.
        target->beginWithClear(0, 0, 0, 0);
        sprite->visitToRender();
        target->end();
        topLeftOnly(target->newImage(true));
        sprite->removeFromParent();
    }
}

// Three kinds of bad input on one stack. In each case the layer or group concerned is skipped or
// drawn plainly, and the other layers still match the model.
TEST_F(CompositorTest, UnknownModesMissingCanvasesAndFailedProgramsDrawSafely) {
    for (int i = 0; i < 4; ++i) {
        LayerSetup setup = layer(kClear, 0, i == 2);
        setup.texels = pattern(i + 4);
        addLayer(setup);
    }
    // Changed on the layer alone. The setup keeps mode 0, so the model describes the Normal result
    // that is expected here.
    layers[3].blend = static_cast<CanvasLayerBlendMode>(7);
    ColoringCanvasLayersRenderSprite* sprite = makeCompositor(false);
    // Mode 7 keeps the GL blend the group below set, Normal here.
    EXPECT_TRUE(matches(renderInto(sprite, kWhite), model(kWhite)));

    // A layer without a sprite to draw counts as hidden.
    layers[0].canvas = nullptr;
    sprite->setCanvasLayersIsDirty();
    // Tells the model to leave out layer 0, which has lost its canvas.
    setups[0].visible = false;
    EXPECT_TRUE(matches(renderInto(sprite, kWhite), model(kWhite)));

    // The clipping group's program cannot have its units: it draws nothing, the rest draws.
    const int saved = OPENGL_TEXTURE_UNITS_COUNT;
    // One unit is enough for a plain layer but not for the base with its clipped layer, so just
    // the program of that group fails to build.
    OPENGL_TEXTURE_UNITS_COUNT = 1;
    hltest::LogCapture logs;
    sprite->setCanvasLayersIsDirty();
    unsigned draws = 0;
    const Bytes got = renderInto(sprite, kWhite, &draws);
    // Put back before the checks, so the lowered limit does not outlast the render it is meant
    // for.
    OPENGL_TEXTURE_UNITS_COUNT = saved;
    EXPECT_EQ(describe(sprite->getGroups()), "[0,2)P [2,3)");
    // The failed group stays in the list and keeps its range, but issues no draw. The one draw is
    // layer 3.
    EXPECT_EQ(draws, 1u);
    EXPECT_TRUE(logs.containsFragment("texture units"));
    // Hiding the base in the model also hides the clipped layer 2, which leaves layer 3 alone, the
    // picture expected of a group that draws nothing.
    setups[1].visible = false;
    EXPECT_TRUE(matches(got, model(kWhite)));
}

} // namespace
