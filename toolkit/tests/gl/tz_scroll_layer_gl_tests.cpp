// The scrolling lists on the headless GL context: lazy pages read back by colour, the scroll
// buttons, the gradient background past both ends and items from a folder.
#include "toolkit/lists/tz_h_scroll_layer.h"
#include "toolkit/lists/tz_scroll_item.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/tests/gl/toolkit_gl_fixture.h"

#include "app/utils/tz_utils.h"
#include "engine/core/array.h"
#include "engine/render/layer_gradient.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using tktest::kBlack;
using tktest::kBlue;
using tktest::kGreen;
using tktest::kRed;

const eng::Color3B kWhite3{255, 255, 255};

// Allows a difference of 2 in each colour channel and ignores alpha. The channels are promoted to
// int before the subtraction, so 3 - 5 gives -2 and does not wrap around: 253 matches 255, but 252
// does not.
bool near(const eng::Color4B& a, const eng::Color4B& b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

class ScrollListGLTest : public tktest::ToolkitGLTest {
protected:
    // Neighbouring items differ by 11 in red and 9 in green, well beyond the tolerance of near, so
    // a list shifted by one cell is noticed. Red fits a byte up to i = 21 (251); the tests go up
    // to 19, which gives (229, 69, 239).
    static eng::Color4B colorOf(int i) {
        return eng::Color4B{static_cast<uint8_t>(20 + i * 11), static_cast<uint8_t>(240 - i * 9),
                            static_cast<uint8_t>((i * 53) % 256), 255};
    }

    // A page-mode list over (0, 100, 400, 100) of 100-point cells showing `files`.
    TZHScrollLayer* list(const std::vector<std::string>& files, bool lazy) {
        // The numbers after lazy are position (0,150), scale 1 and a cell of 100 by 100. The y of
        // 150 is the middle of the view, which runs from 100 to 200.
        eng::Array* items =
            TZScrollItem::itemsSpriteWithFileVector(files, lazy, 0, 150, 1, 100, 100, false);
        TZHScrollLayer* made = TZHScrollLayer::create();
        made->initWithItems(items, eng::Rect(0, 100, 400, 100), nullptr, lazy, nullptr, nullptr,
                            255, kWhite3, false, false, true, 0, false, nullptr);
        // Sprites are anchored in their middle: their cells start at the view's left.
        for (int i = 0; i < made->getItemCount(); ++i) {
            eng::Node* node = made->getItem(i)->getContentNode();
            EXPECT_FLOAT_EQ(node->getPositionX(), 50 + 100.f * static_cast<float>(i));
        }
        scene()->addChild(made);
        return made;
    }
};

TEST_F(ScrollListGLTest, LazyPagesLoadAroundTheShownPage) {
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i) {
        files.push_back("lazy" + std::to_string(i) + ".png");
        writeImage(files.back(), colorOf(i), 100, 100);
    }
    TZHScrollLayer* made = list(files, true);
    auto sprite = [&](int i) { return static_cast<TZSprite*>(made->getItem(i)->getContentNode()); };
    // A load counts from its request; the texture comes from the loader thread.
    auto idle = [] { return eng::TextureLoader::getInstance()->pendingRequestCount() == 0; };
    ASSERT_TRUE(stepUntil(idle));
    // The view is 400 wide, so a page holds four cells and the 20 items make five pages. At the
    // start page 0 and its neighbour, items 0 to 7, are requested, and item 8 is not.
    EXPECT_TRUE(sprite(7)->isSpriteLoaded());
    EXPECT_FALSE(sprite(8)->isSpriteLoaded());

    made->showPage(3, true, false);
    ASSERT_TRUE(stepUntil(idle));
    stepFrame();
    for (int i = 0; i < 20; ++i) {
        // Page 3 shows items 12 to 15, and its neighbours, pages 2 and 4, bring the range to 8 to
        // 19. Items 0 to 7 are hidden again but keep their textures, so the load check holds for
        // the whole list.
        EXPECT_EQ(sprite(i)->isVisible(), i >= 8) << i;
        EXPECT_TRUE(sprite(i)->isSpriteLoaded()) << i;
        EXPECT_FLOAT_EQ(sprite(i)->getContentSize().width, 100) << i;
    }
    for (int cell = 0; cell < 4; ++cell) {
        // Reads the middle of each shown cell. For cell 2 that is x 250, where item 12 + 2 = 14
        // must be.
        const eng::Color4B seen = pixel(50 + 100.f * static_cast<float>(cell), 150);
        EXPECT_TRUE(near(seen, colorOf(12 + cell)))
            << cell << ": " << int(seen.r) << "," << int(seen.g) << "," << int(seen.b);
    }
    // Clipped to the view.
    EXPECT_TRUE(near(pixel(450, 150), kBlack));
}

class ScrollButtonTest : public ScrollListGLTest {
protected:
    // Ten cells of 200 points, two to a page, give pages 0 to 4. The sound file is not real audio;
    // the tests look at the recorded audio calls, not at playback. The list joins the scene before
    // the buttons are made, and the scene is also the buttons' parent.
    ScrollButtonTest() {
        writeImage("cell.png", kRed, 200, 100);
        writeImage("prev.png", kGreen, 40, 40);
        writeImage("next.png", kBlue, 40, 40);
        hltest::writeFile(m_dir.file("turn.wav"), "not really a sound");
        TZUtils::addEffect("turn", "turn.wav");
        eng::Array* items = TZScrollItem::itemsSpriteWithFileVector(
            std::vector<std::string>(10, "cell.png"), false, 0, 150, 1, 200, 100, false);
        m_list = TZHScrollLayer::create();
        m_list->initWithItems(items, eng::Rect(0, 100, 400, 100), nullptr, false, nullptr, nullptr,
                              255, kWhite3, false, false, true, 0, false, nullptr);
        scene()->addChild(m_list);
        m_list->showScrollButton("prev.png", "next.png", 1, "turn", nullptr, 0, 0, 0, 0, nullptr,
                                 nullptr);
        m_list->setOnScrollButtonClick(
            [this](eng::Node* node, eng::Touch*) { m_clicked.push_back(node->getTag()); });
    }

    int sounds() const {
        int count = 0;
        for (const eng::AudioCall& call : m_audio->calls()) {
            // The comparison is added as 0 or 1. It looks for the file name, although the button
            // was given the name "turn", so it also checks that the name registered with addEffect
            // is resolved.
            count += call.kind == eng::AudioCall::Kind::PlayEffect && call.file == "turn.wav";
        }
        return count;
    }

    TZHScrollLayer* m_list = nullptr;
    std::vector<int> m_clicked;
};

TEST_F(ScrollButtonTest, VisibleByRangeOrWrap) {
    TZSprite* previous = m_list->getScrollButtonLeft();
    TZSprite* next = m_list->getScrollButtonRight();
    ASSERT_NE(previous, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(previous->getTag(), TZScrollLayer::kScrollButtonLeftTag);
    EXPECT_EQ(next->getTag(), TZScrollLayer::kScrollButtonRightTag);
    EXPECT_EQ(previous->getParent(), scene());
    EXPECT_EQ(previous->getZOrder(), TZScrollLayer::kScrollButtonZOrder);
    EXPECT_EQ(previous->touchPriority, m_list->touchPriority - 2);
    // The 40-point images sit inside the view's edges: half a button from the left is 20, and 400
    // - 20 = 380 on the right. Both are at half the view's height, 150.
    EXPECT_EQ(previous->getPosition(), eng::Point(20, 150));
    EXPECT_EQ(next->getPosition(), eng::Point(380, 150));
    stepFrame();
    EXPECT_FALSE(previous->isVisible());
    EXPECT_TRUE(next->isVisible());
    EXPECT_TRUE(near(pixel(380, 150), kBlue));

    m_list->showPage(4, false, false);
    EXPECT_TRUE(previous->isVisible());
    EXPECT_FALSE(next->isVisible());
    // With wrapping on, the first page also has a previous page, so both buttons show. The flag is
    // set before showPage, after which the buttons are checked.
    m_list->pageWrap = true;
    m_list->showPage(0, false, false);
    EXPECT_TRUE(previous->isVisible());
    EXPECT_TRUE(next->isVisible());

    // The buttons are children of the scene and not of the list, so hiding the list does not hide
    // them by itself; the list has to pass it on.
    m_list->setVisible(false);
    EXPECT_FALSE(previous->isVisible());
    EXPECT_FALSE(next->isVisible());
}

TEST_F(ScrollButtonTest, AClickTurnsThePagePlaysTheSoundAndCallsTheHandler) {
    stepFrame();
    tap(380, 150);
    // The page number changes with the click, while the content still has to slide. After 0.4
    // seconds it has moved one view width, to -400, and the second tap then goes back to page 0.
    EXPECT_FLOAT_EQ(m_list->getCurrentPage(), 1);
    EXPECT_EQ(m_clicked, std::vector<int>{TZScrollLayer::kScrollButtonRightTag});
    EXPECT_EQ(sounds(), 1);
    stepSeconds(0.4);
    EXPECT_FLOAT_EQ(m_list->getPositionX(), -400);
    tap(20, 150);
    EXPECT_FLOAT_EQ(m_list->getCurrentPage(), 0);
    EXPECT_EQ(sounds(), 2);
    EXPECT_EQ(m_clicked.size(), 2u);
}

TEST_F(ScrollListGLTest, TheGradientReachesAWindowLengthPastEachEnd) {
    writeImage("cell.png", kRed, 100, 100);
    TZHScrollLayer* made = TZHScrollLayer::create();
    made->initWithItems(
        TZScrollItem::itemsSpriteWithFileVector(std::vector<std::string>(4, "cell.png"), false, 0,
                                                150, 1, 100, 100, false),
        eng::Rect(0, 100, 400, 100), nullptr, false, nullptr, nullptr, 255, kWhite3, false, false,
        false, 0, false, nullptr);
    made->setBackgroundColor(kGreen);
    scene()->addChild(made);
    EXPECT_EQ(made->getBackgroundColorLayer()->getZOrder(), TZScrollLayer::kBackgroundColorZOrder);

    // Its start edge at x 100 of the screen, then its end edge at x 300.
    made->setPositionX(768 + 100);
    stepFrame();
    EXPECT_TRUE(near(pixel(98, 150), kBlack));
    EXPECT_TRUE(near(pixel(101, 150), kGreen));
    EXPECT_TRUE(near(pixel(101, 201), kBlack));
    // The content is 4 * 100 = 400 long, so the background ends at 400 + 768 = 1168. At position
    // -868 that edge is at 300.
    made->setPositionX(-(400 + 768) + 300);
    stepFrame();
    EXPECT_TRUE(near(pixel(298, 150), kGreen));
    EXPECT_TRUE(near(pixel(301, 150), kBlack));

    // Both ends of the gradient are blue, so the result is one flat colour whatever the direction,
    // and x 200 still lies inside the background.
    made->setBackgroundGradientColor(kBlue, kBlue, eng::Point(0, -1));
    stepFrame();
    EXPECT_TRUE(near(pixel(200, 150), kBlue));
}

TEST_F(ScrollListGLTest, FolderItemsAreThePngFilesInOrder) {
    hltest::TempDir folder;
    for (const char* name : {"b.png", ".hidden.png", "a.png", "c.jpg"}) {
        // The contents are not an image, which does no harm here because the items are created
        // lazily and no texture is decoded.
        hltest::writeFile(folder.file(name), "x");
    }
    eng::Array* items =
        TZScrollItem::itemsSpriteWithFolder(folder.path(), true, 5, 6, 0.5f, 80, 90);
    ASSERT_EQ(items->count(), 2u);
    // The hidden file and the .jpg are left out, and the rest come sorted by name, with the
    // folder's path in front.
    const std::vector<std::string> expected{folder.file("a.png"), folder.file("b.png")};
    for (unsigned i = 0; i < 2; ++i) {
        auto* item = static_cast<TZScrollItem*>(items->objectAtIndex(i));
        auto* sprite = static_cast<TZSprite*>(item->getContentNode());
        EXPECT_EQ(sprite->getSpriteFileName(), expected[i]);
        EXPECT_FALSE(sprite->isSpriteLoaded());
        EXPECT_EQ(sprite->getTag(), static_cast<int>(i));
        EXPECT_EQ(sprite->getPosition(), eng::Point(5, 6));
        EXPECT_FLOAT_EQ(sprite->getScale(), 0.5f);
        EXPECT_FLOAT_EQ(item->cellWidth, 80);
        EXPECT_FLOAT_EQ(item->cellHeight, 90);
    }

    eng::Array* layers = TZScrollItem::itemsLayerWithFolder(folder.path(), true, 5, 6, 1, 80, 90);
    ASSERT_EQ(layers->count(), 2u);
    auto* wrapped = static_cast<TZScrollItem*>(layers->objectAtIndex(1));
    EXPECT_EQ(wrapped->getContentTZBase()->tzInstanceType(), TZBase::kTZInstanceLayer);
    // In this form the content node is a layer and the sprite is its child, so position (5,6) is
    // found on the child. The item at index 1 has its child under tag 1.
    eng::Node* inner = wrapped->getContentNode()->getChildByTag(1);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getPosition(), eng::Point(5, 6));
}

} // namespace
