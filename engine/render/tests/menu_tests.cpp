/*
 * Checks that menu items react to touches, show the right image and call their callback at the
 * right moment. The fixture writes solid coloured images, so one pixel at the item's centre tells
 * which state is drawn, and activations are collected as a list of senders. Tests drive simulated
 * touches through the dispatcher, with recording layers beside the menu to show which touches it
 * claims and which it lets through.
 */
#include "engine/input/touch_dispatcher.h"
#include "engine/render/layer.h"
#include "engine/render/menu.h"
#include "engine/render/menu_item.h"
#include "engine/render/sprite.h"
#include "engine/render/tests/sprite_fixture.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using spritetest::kBlue;
using spritetest::kGreen;
using spritetest::kRed;

// The item: 100 x 60 images centred on (200, 300), so its box is [150, 250] x [270, 330].
constexpr float kItemX = 200;
constexpr float kItemY = 300;

// A one-by-one layer that records the touches it is offered and claims them when told to.
class Recorder : public eng::Layer {
public:
    static Recorder* create(int priority, bool claims) {
        auto* layer = eng::create<Recorder>();
        layer->m_claims = claims;
        // The touch settings are made before the layer joins a scene, so it registers with them
        // when it enters. Its place among equal priorities then depends on when it is added.
        layer->setTouchMode(ONE_BY_ONE);
        layer->setTouchPriority(priority);
        layer->setTouchEnabled(true);
        return layer;
    }
    bool ccTouchBegan(eng::Touch*, eng::Event*) override {
        ++began;
        return m_claims;
    }
    void ccTouchEnded(eng::Touch*, eng::Event*) override { ++ended; }

    int began = 0;
    int ended = 0;

private:
    bool m_claims = false;
};

// A target for the selector form.
class Receiver : public eng::Object {
public:
    void onClick(eng::Object* sender) { senders.push_back(sender); }
    std::vector<eng::Object*> senders;
};

class MenuTest : public spritetest::SpriteFixture {
protected:
    // Runs before each test body, so the four files exist by the time an item loads them. Each
    // image is a single colour and 100 x 60 pixels, which gives the item its box.
    MenuTest() {
        python(R"(
import sys
from PIL import Image
root = sys.argv[1]
for name, colour in (("normal", (255, 0, 0, 255)), ("selected", (0, 255, 0, 255)),
                     ("disabled", (0, 0, 255, 255)), ("other", (255, 255, 0, 255))):
    Image.new("RGBA", (100, 60), colour).save(root + "/" + name + ".png")
)");
    }

    // A menu in the scene with one image item at (kItemX, kItemY) counting its activations.
    eng::MenuItemImage* addItem(const std::string& disabledFile = "disabled.png") {
        // Every call makes a new menu and points the member at it, so a test that calls this again
        // loses track of the earlier menu.
        menu = eng::Menu::create();
        scene()->addChild(menu);
        eng::MenuItemImage* item =
            eng::MenuItemImage::create("normal.png", "selected.png", disabledFile,
                                       [this](eng::Object* sender) { senders.push_back(sender); });
        EXPECT_NE(item, nullptr);
        item->setPosition({kItemX, kItemY});
        // Order 1 leaves room for a test to put another item in front with order 2.
        menu->addChild(item, 1);
        return item;
    }
    eng::Color4B shown() {
        // A change of state reaches the screen only with the next frame, so one is stepped before
        // the pixel is read.
        stepFrame();
        return pixel(static_cast<int>(kItemX), static_cast<int>(kItemY));
    }

    // Not retained here: the scene keeps the menu alive, and a test that removes it and goes on
    // using it must hold its own reference.
    eng::Menu* menu = nullptr;
    std::vector<eng::Object*> senders;
};

enum class Phase { Begin, Move, End, Cancel };
struct Step {
    Phase phase;
    float x, y;
};
// A sequence of touch steps and the number of activations it must cause.
struct Gesture {
    const char* name;
    std::vector<Step> steps;
    int activations;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of Gesture. Without
// it a failing case would print the raw bytes of the struct.
void PrintTo(const Gesture& gesture, std::ostream* out) {
    *out << gesture.name;
}

class MenuGestureTest : public MenuTest, public ::testing::WithParamInterface<Gesture> {};

TEST_P(MenuGestureTest, ActivatesOnlyOnAReleaseOverTheItem) {
    eng::MenuItemImage* item = addItem();
    for (const Step& step : GetParam().steps) {
        switch (step.phase) {
        case Phase::Begin:
            // Every step uses touch id 0, so the sequence is one finger from beginning to end.
            touchBegin(0, step.x, step.y);
            break;
        case Phase::Move:
            touchMove(0, step.x, step.y);
            break;
        case Phase::End:
            touchEnd(0, step.x, step.y);
            break;
        case Phase::Cancel:
            touchCancel(0, step.x, step.y);
            break;
        }
    }
    // Checked after the whole gesture, so an activation that comes too early, on the begin or a
    // move, is counted too.
    ASSERT_EQ(static_cast<int>(senders.size()), GetParam().activations);
    for (eng::Object* sender : senders) {
        EXPECT_EQ(sender, item);
    }
    // Holds for every gesture, including the cancelled one: none may leave the item looking
    // pressed.
    EXPECT_FALSE(item->isSelected());
}

// The points sit close to the edges of the box. (151, 329) is one unit inside its corner, y = 340
// is ten above the top at 330, and x = 260 is ten past the right side at 250. A touch that leaves
// and returns still activates, while one begun outside does not, even if it ends inside.
INSTANTIATE_TEST_SUITE_P(
    Gestures, MenuGestureTest,
    ::testing::Values(
        Gesture{"tap_inside", {{Phase::Begin, 200, 300}, {Phase::End, 200, 300}}, 1},
        Gesture{"tap_at_the_corner", {{Phase::Begin, 151, 329}, {Phase::End, 151, 329}}, 1},
        Gesture{"release_after_a_move_inside",
                {{Phase::Begin, 160, 280}, {Phase::Move, 240, 320}, {Phase::End, 240, 320}},
                1},
        Gesture{"dragged_out",
                {{Phase::Begin, 200, 300}, {Phase::Move, 200, 340}, {Phase::End, 200, 340}},
                0},
        Gesture{"dragged_out_and_back",
                {{Phase::Begin, 200, 300},
                 {Phase::Move, 300, 300},
                 {Phase::Move, 210, 300},
                 {Phase::End, 210, 300}},
                1},
        Gesture{"begun_outside",
                {{Phase::Begin, 260, 300}, {Phase::Move, 200, 300}, {Phase::End, 200, 300}},
                0},
        Gesture{"cancelled", {{Phase::Begin, 200, 300}, {Phase::Cancel, 200, 300}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, TheSelectedImageShowsWhilePressed) {
    eng::MenuItemImage* item = addItem();
    EXPECT_EQ(shown(), kRed);
    touchBegin(0, kItemX, kItemY);
    EXPECT_TRUE(item->isSelected());
    EXPECT_EQ(shown(), kGreen);
    // y = 400 is above the box. The menu keeps the touch it claimed, so moving back below selects
    // the item again without a new begin.
    touchMove(0, kItemX, 400);
    EXPECT_EQ(shown(), kRed);
    touchMove(0, kItemX, kItemY);
    EXPECT_EQ(shown(), kGreen);
    touchEnd(0, kItemX, kItemY);
    EXPECT_EQ(shown(), kRed);
    EXPECT_EQ(senders.size(), 1u);
}

TEST_F(MenuTest, ADisabledItemShowsItsDisabledImageAndNeverActivates) {
    eng::MenuItemImage* item = addItem();
    item->setEnabled(false);
    EXPECT_EQ(shown(), kBlue);
    tap(kItemX, kItemY);
    touchBegin(0, kItemX, kItemY);
    EXPECT_EQ(shown(), kBlue);
    touchEnd(0, kItemX, kItemY);
    // Calls the item directly, past the menu, so the item itself has to refuse while disabled.
    item->activate();
    EXPECT_TRUE(senders.empty());
    item->setEnabled(true);
    EXPECT_EQ(shown(), kRed);
    tap(kItemX, kItemY);
    EXPECT_EQ(senders.size(), 1u);
}

TEST_F(MenuTest, DisabledWhilePressedDoesNotActivateOnRelease) {
    eng::MenuItemImage* item = addItem("");
    touchBegin(0, kItemX, kItemY);
    // The touch is already claimed at this point, so the release still reaches the menu; the
    // enabled state must be looked at again then and not only at the begin.
    item->setEnabled(false);
    // Without a disabled image the normal one shows.
    EXPECT_EQ(shown(), kRed);
    touchEnd(0, kItemX, kItemY);
    EXPECT_TRUE(senders.empty());
}

TEST_F(MenuTest, RegistersAsASwallowingTargetedDelegateAtMinus128WhileRunning) {
    eng::TouchDispatcher* dispatcher = director()->getTouchDispatcher();
    // Never added to a scene, so it shows that creating a menu registers nothing.
    eng::Menu* detached = eng::Menu::create();
    EXPECT_EQ(dispatcher->findHandler(detached), nullptr);
    addItem();
    eng::TouchHandler* handler = dispatcher->findHandler(menu);
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(handler->isTargeted());
    EXPECT_TRUE(handler->isSwallowsTouches());
    EXPECT_EQ(handler->getPriority(), -128);
    EXPECT_EQ(menu->getPosition(), (eng::Point{0, 0}));
    // Removal could otherwise destroy the menu, and the lookup below needs a live object. The
    // release at the end balances this.
    menu->retain();
    menu->removeFromParent();
    EXPECT_EQ(dispatcher->findHandler(menu), nullptr);
    menu->release();
}

TEST_F(MenuTest, SwallowsTheTouchesItClaims) {
    // Claims whatever it is offered, at priority 0 and so after the menu's -128; a count of 0
    // therefore means the menu swallowed the touch.
    Recorder* behind = Recorder::create(0, true);
    scene()->addChild(behind);
    addItem();
    tap(kItemX, kItemY);
    EXPECT_EQ(senders.size(), 1u);
    EXPECT_EQ(behind->began, 0);
    // Off the items the menu claims nothing, so the touch goes on.
    tap(kItemX, 500);
    EXPECT_EQ(behind->began, 1);
    EXPECT_EQ(behind->ended, 1);
}

TEST_F(MenuTest, AnEqualPriorityDelegateRegisteredEarlierIsAskedFirst) {
    // The recorder has the menu's own priority, so only the order of registration decides who is
    // asked first.
    struct Case {
        const char* name;
        bool recorderFirst;
        bool recorderClaims;
        int recorderBegan;
        size_t activations;
    };
    for (const Case& c :
         {Case{"earlier_claims", true, true, 1, 0}, Case{"earlier_passes", true, false, 1, 1},
          Case{"later", false, true, 0, 1}}) {
        // Takes the menu and recorder of the previous case out of the scene, so they no longer
        // compete for the tap.
        scene()->removeAllChildren();
        senders.clear();
        // One-by-one layers swallow by default, so a recorder that is first and claims the touch
        // keeps it from the menu: began is 1 and there are no activations.
        Recorder* recorder = Recorder::create(eng::Menu::kHandlerPriority, c.recorderClaims);
        if (c.recorderFirst) {
            scene()->addChild(recorder);
            addItem();
        } else {
            addItem();
            scene()->addChild(recorder);
        }
        tap(kItemX, kItemY);
        EXPECT_EQ(recorder->began, c.recorderBegan) << c.name;
        EXPECT_EQ(senders.size(), c.activations) << c.name;
    }
}

TEST_F(MenuTest, TheFrontmostItemUnderTheTouchIsPressed) {
    addItem();
    eng::MenuItemImage* front =
        eng::MenuItemImage::create("other.png", "selected.png", "",
                                   [this](eng::Object* sender) { senders.push_back(sender); });
    // The front item covers x from 200 to 300 and the first one from 150 to 250, so the taps at x
    // = 220 fall in both boxes and the drawing order has to decide.
    front->setPosition({kItemX + 50, kItemY});
    menu->addChild(front, 2);
    tap(kItemX + 20, kItemY);
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], front);
    // Hidden items are not pressed.
    front->setVisible(false);
    tap(kItemX + 20, kItemY);
    ASSERT_EQ(senders.size(), 2u);
    // The same tap now reaches the item that was covered, so a hidden item does not block the ones
    // behind it.
    EXPECT_NE(senders[1], front);
}

TEST_F(MenuTest, AHiddenMenuOrAncestorClaimsNothing) {
    eng::Node* holder = eng::Node::create();
    scene()->addChild(holder);
    eng::Menu* hidden = eng::Menu::create();
    holder->addChild(hidden);
    eng::MenuItemImage* item = eng::MenuItemImage::create(
        "normal.png", "", "", [this](eng::Object* sender) { senders.push_back(sender); });
    item->setPosition({kItemX, kItemY});
    hidden->addChild(item);
    // Only the menu's parent is hidden, so the menu has to look at its ancestors and not just at
    // its own flag.
    holder->setVisible(false);
    tap(kItemX, kItemY);
    holder->setVisible(true);
    // The holder is visible again here, so the disabled menu is the only reason left for the
    // second tap to fail. The last tap, at the same spot, shows that the setup can activate.
    hidden->setEnabled(false);
    tap(kItemX, kItemY);
    EXPECT_TRUE(senders.empty());
    hidden->setEnabled(true);
    tap(kItemX, kItemY);
    EXPECT_EQ(senders.size(), 1u);
}

TEST_F(MenuTest, TheBoxFollowsScaleAndTheNormalImageCanBeReplaced) {
    eng::MenuItemImage* item = addItem();
    item->setScale(2);
    item->setTag(3102);
    EXPECT_EQ(menu->getChildByTag(3102), item);
    // Inside the doubled box only: [100, 300] x [240, 360].
    tap(290, 350);
    EXPECT_EQ(senders.size(), 1u);
    // x = 310 is ten past the right side of the doubled box, so the count stays at 1.
    tap(310, 350);
    EXPECT_EQ(senders.size(), 1u);

    item->setScale(1);
    eng::Sprite* replacement = eng::Sprite::create("other.png");
    item->setNormalImage(replacement);
    EXPECT_EQ(item->getNormalImage(), replacement);
    EXPECT_EQ(replacement->getParent(), item);
    EXPECT_EQ(item->getContentSize(), (eng::Size{100, 60}));
    EXPECT_EQ(shown(), spritetest::kYellow);
    // The replacement takes the place of the old normal image: with the selected and disabled ones
    // that makes three children, where adding without removing would make four.
    EXPECT_EQ(item->getChildrenCount(), 3u);
}

TEST_F(MenuTest, TheSelectorFormCallsTheTargetWithTheItem) {
    // Lives on the stack, so it has to outlast every tap that can reach the item.
    Receiver receiver;
    eng::Sprite* normal = eng::Sprite::create("normal.png");
    eng::MenuItemImage* item =
        eng::MenuItemImage::create(normal, eng::Sprite::create("selected.png"), nullptr, &receiver,
                                   menu_selector(Receiver::onClick));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getNormalImage(), normal);
    eng::Menu* made = eng::Menu::create();
    item->setPosition({kItemX, kItemY});
    made->addChild(item);
    scene()->addChild(made);
    tap(kItemX, kItemY);
    ASSERT_EQ(receiver.senders.size(), 1u);
    EXPECT_EQ(receiver.senders[0], item);
    // Takes the menu out of the scene before the receiver goes out of scope, so no later touch can
    // call a target that is gone.
    made->removeFromParent();
}

TEST_F(MenuTest, AMissingNormalImageFailsTheCreation) {
    // Created before the failing calls, so the message they log is captured.
    hltest::LogCapture logs;
    EXPECT_EQ(eng::MenuItemImage::create("absent.png", "selected.png", "", nullptr, nullptr),
              nullptr);
    EXPECT_EQ(eng::MenuItemImage::create(nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(logs.containsFragment("MenuItemImage: no normal image"));
    // A missing selected image leaves the normal one showing while pressed.
    eng::MenuItemImage* item =
        eng::MenuItemImage::create("normal.png", "absent.png", "", [](eng::Object*) {});
    ASSERT_NE(item, nullptr);
    // A missing selected image is tolerated where a missing normal one is not, so code that uses
    // the selected image has to allow for null.
    EXPECT_EQ(item->getSelectedImage(), nullptr);
}

TEST_F(MenuTest, AnActivationMayRemoveTheMenu) {
    eng::MenuItemImage* item = addItem();
    // Replaces the callback given by addItem(). The menu is removed while it is still handling the
    // release, so nothing in that path may rely on the scene keeping the menu or the item alive
    // after the callback.
    item->setCallback([this](eng::Object* sender) {
        senders.push_back(sender);
        menu->removeFromParent();
    });
    tap(kItemX, kItemY);
    EXPECT_EQ(senders.size(), 1u);
    EXPECT_EQ(director()->getTouchDispatcher()->findHandler(menu), nullptr);
}

} // namespace
