/*
 * Checks the state a toolkit node keeps beside the engine's own: saved values, saving and
 * restoring through a tree, the kind lookup, user data, property copying and the ready-made
 * actions. Test carriers take the place of real toolkit nodes and record what is asked of their
 * look, so a test can tell a changed flag from a changed appearance. Timed tests step one frame of
 * zero length to start an action, then step time and read the node.
 */
#include "app/utils/tz_actions.h"
#include "engine/render/sprite.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "tests/scene_harness/scene_harness.h"
#include "toolkit/base/tz_base.h"
#include "toolkit/base/tz_toolkit_actions.h"
#include "toolkit/tests/tz_base_test_carrier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records each callback by name, so a test can see which handlers fired and in which order.
// Handlers are bound to it as a target with a member selector.
class Target : public eng::Object {
public:
    bool init() { return true; }
    bool veto(eng::Node*, void*) {
        events.push_back("veto");
        return true;
    }
    void handle(eng::Node*, void*) { events.push_back("handle"); }
    void selected(eng::Node*) { events.push_back("selected"); }
    std::vector<std::string> events;
};

// The selected object of the toggle group is static, so it is cleared here to keep one test's
// selection out of the next.
class TZBaseState : public hltest::SceneTest {
protected:
    TZBaseState() { TZBase::toggleSelectedObj = nullptr; }
};

TEST_F(TZBaseState, RestoreSavedPositionAtOnceOrOverTime) {
    // Zero and negative durations both restore at once; the position is read without stepping a
    // frame.
    for (float duration : {0.0f, -1.0f}) {
        SCOPED_TRACE(duration);
        TestCarrier* node = TestCarrier::create(10, 10);
        scene()->addChild(node);
        node->setPosition(10, 20);
        node->saveCurrentPosition();
        node->setPosition(300, 300);
        node->restoreSavedPosition(duration);
        EXPECT_EQ(node->getPosition(), eng::Point(10, 20));
    }
    TestCarrier* node = TestCarrier::create(10, 10);
    scene()->addChild(node);
    node->setSavedPosition(eng::Point(100, 0));
    node->restoreSavedPosition(0.5f);
    stepFrame(0); // the action starts
    // After 0.4 s of the 0.5 s the node has to be somewhere between 0 and 100, and the last 0.1 s
    // brings it to the saved position.
    stepSeconds(0.4);
    EXPECT_LT(node->getPositionX(), 100);
    EXPECT_GT(node->getPositionX(), 0);
    stepSeconds(0.1);
    EXPECT_EQ(node->getPosition(), eng::Point(100, 0));
}

TEST_F(TZBaseState, ScaleZOrderAndRotationRoundTrip) {
    TestCarrier* node = TestCarrier::create(10, 10);
    scene()->addChild(node);
    // Different scales on x and y show that the two axes are saved separately; getSavedScale
    // answers with the x value.
    node->setScaleX(2);
    node->setScaleY(3);
    node->setZOrder(7);
    node->setRotation(45);
    node->saveCurrentScale();
    node->saveCurrentZOrder();
    node->saveCurrentRotate();
    EXPECT_FLOAT_EQ(node->getSavedScale(), 2);
    EXPECT_FLOAT_EQ(node->getSavedScaleY(), 3);
    node->setScale(1);
    node->setZOrder(0);
    node->setRotation(0);
    node->restoreSavedScale(0);
    node->restoreSavedZOrder();
    node->restoreSavedRotate(0);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3);
    EXPECT_EQ(node->getZOrder(), 7);
    EXPECT_FLOAT_EQ(node->getRotation(), 45);

    // The same saved values are restored a second time, now over 0.2 s, so a restore must not use
    // them up.
    node->setScale(1);
    node->setRotation(0);
    node->restoreSavedScale(0.2f);
    node->restoreSavedRotate(0.2f);
    stepFrame(0);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1) << "over time, not at once";
    stepSeconds(0.25);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3);
    EXPECT_FLOAT_EQ(node->getRotation(), 45);
}

// root (layer kind) -> toolkit child -> toolkit grandchild
//                   -> plain sprite   -> toolkit grandchild
struct Tree {
    TestLayerCarrier* root = TestLayerCarrier::create(10, 10, TZBase::kTZInstanceLayer);
    TestCarrier* child = TestCarrier::create(10, 10);
    TestCarrier* grandchild = TestCarrier::create(10, 10);
    eng::Sprite* plain = eng::Sprite::create();
    TestCarrier* underPlain = TestCarrier::create(10, 10);

    // underPlain is a toolkit node below a plain sprite. A walk from root goes down through
    // toolkit nodes only, so it stops at the sprite and does not get to underPlain.
    Tree() {
        root->addChild(plain);
        root->addChild(child);
        child->addChild(grandchild);
        plain->addChild(underPlain);
    }
    std::vector<eng::Node*> all() const { return {root, child, grandchild, plain, underPlain}; }
};

TEST_F(TZBaseState, RecursiveVisibilitySkipsPlainSubtrees) {
    Tree tree;
    for (eng::Node* node : tree.all()) {
        node->setVisible(false);
    }
    // The nodes were hidden first, so a saved false marks a node that the walk visited, while true
    // is what a node holds that was never saved.
    tree.root->saveCurrentVisible(true);
    EXPECT_FALSE(tree.grandchild->getSavedVisible());
    EXPECT_TRUE(tree.underPlain->getSavedVisible()) << "not reached";
    for (eng::Node* node : tree.all()) {
        node->setVisible(true);
    }
    // Planted so that a restore which did get to underPlain would hide it and fail the check
    // below.
    tree.underPlain->setSavedVisible(false);
    tree.root->restoreSavedVisible(true);
    EXPECT_FALSE(tree.root->isVisible());
    EXPECT_FALSE(tree.child->isVisible());
    EXPECT_FALSE(tree.grandchild->isVisible());
    EXPECT_TRUE(tree.plain->isVisible());
    EXPECT_TRUE(tree.underPlain->isVisible());

    // The child's saved value is still false, so its staying visible shows that the restore
    // stopped at the root.
    tree.child->setVisible(true);
    tree.root->restoreSavedVisible(false);
    EXPECT_TRUE(tree.child->isVisible()) << "not recursive";
}

TEST_F(TZBaseState, RecursiveOpacityAndEnabled) {
    Tree tree;
    tree.child->setOpacity(100);
    tree.grandchild->setOpacity(50);
    tree.underPlain->setOpacity(20);
    tree.root->saveCurrentOpacity(true);
    EXPECT_EQ(tree.root->getSavedOpacity(), 255) << "a layer keeps no opacity of its own";
    EXPECT_EQ(tree.child->getSavedOpacity(), 100);
    EXPECT_EQ(tree.grandchild->getSavedOpacity(), 50);
    EXPECT_EQ(tree.underPlain->getSavedOpacity(), 255);
    tree.child->setOpacity(255);
    tree.grandchild->setOpacity(255);
    // A saved opacity on the layer must have no effect: the root stays at 255 while the nodes
    // below get their values back.
    tree.root->setSavedOpacity(7);
    tree.root->restoreSavedOpacity(true);
    EXPECT_EQ(tree.root->getOpacity(), 255);
    EXPECT_EQ(tree.child->getOpacity(), 100);
    EXPECT_EQ(tree.grandchild->getOpacity(), 50);

    // Written to the field and not through the setter, so that no look change is asked of the
    // carrier.
    tree.child->enabled = false;
    tree.underPlain->enabled = false;
    tree.root->saveCurrentEnabled(true);
    tree.child->enabled = true;
    tree.underPlain->enabled = true;
    // Emptied here so that only calls made by the restore could appear in it.
    tree.child->calls.clear();
    tree.root->restoreSavedEnabled(true);
    EXPECT_FALSE(tree.child->isEnabled());
    EXPECT_TRUE(tree.underPlain->isEnabled());
    EXPECT_TRUE(tree.child->calls.empty()) << "the flag only: the carrier's look stays";
}

TEST_F(TZBaseState, KindTable) {
    TestCarrier* sprite = TestCarrier::create(1, 1);
    TestLayerCarrier* layer = TestLayerCarrier::create(1, 1, TZBase::kTZInstanceLayer);
    // Carries the mixin but declares the kind as none, so it must be treated like a plain node:
    // the conversion gives null and the kind is -1.
    TestCarrier* label = TestCarrier::create(1, 1, TZBase::kTZInstanceNone);
    eng::Node* plain = eng::Node::create();
    struct Case {
        const char* name;
        eng::Node* node;
        TZBase* base;
        int kind;
    };
    const std::vector<Case> cases = {
        {"sprite", sprite, sprite, 1},  {"layer", layer, layer, 2},
        {"label", label, nullptr, -1},  {"plain", plain, nullptr, -1},
        {"null", nullptr, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TZBase::convertToTZBase(c.node), c.base);
        EXPECT_EQ(TZBase::nodeTZInstanceType(c.node), c.kind);
    }
    EXPECT_EQ(sprite->getTZInstanceType(), 1);
    EXPECT_EQ(label->getTZInstanceType(), -1);
}

TEST_F(TZBaseState, UserTagAndData) {
    TestCarrier* node = TestCarrier::create(1, 1);
    // -1 and null are what a node holds before a tag or data has been set.
    EXPECT_FLOAT_EQ(node->getUserTag(), -1);
    EXPECT_EQ(node->getUserData2(), nullptr);
    int value = 0;
    node->setUserTag(2.5f);
    node->setUserData2(&value);
    EXPECT_FLOAT_EQ(node->getUserTag(), 2.5f);
    EXPECT_EQ(node->getUserData2(), &value);
}

// Gives one source node values that differ from a new carrier's, so a copied property can be told
// from one left alone. The tests copy from it with and without events, and expectAlwaysCopied
// holds the checks that must pass either way. A new toolkit property should be set here and
// checked on the side where it belongs.
class TZBaseCopy : public TZBaseState {
protected:
    TZBaseCopy() {
        m_target = eng::create<Target>();
        // The fixture keeps the pointer for its whole life, so it holds a reference of its own,
        // which the destructor gives back.
        m_target->retain();
        m_source = TestCarrier::create(10, 10);
        TestCarrier* s = m_source;
        s->setOnTouchAble(m_target, tzhandler_selector(Target::handle));
        s->setOnClick(m_target, tzhandler_selector(Target::handle));
        s->setOnSelected(m_target, tzselected_selector(Target::selected));
        s->setOnTouchCancelled(m_target, tzhandler_selector(Target::handle));
        // An empty handler is enough here and on the next line, since the tests only ask whether
        // the copy has one.
        s->setOnMoving([](eng::Node*, TZMoveEvent*) {});
        s->setOnZoomRotation([](eng::Node*, const eng::Point&, const eng::Point&) {});
        s->setScaleX(2);
        s->setScaleY(3);
        s->setRotation(30);
        s->setAnchorPoint(eng::Point(0.2f, 0.3f));
        s->setPosition(40, 50);
        s->setVisible(false);
        s->moveAble = true;
        s->moveAbleX = false;
        s->moveAbleY = false;
        s->touchPriority = -5;
        s->swallowTouches = true;
        s->effectOnMove = false;
        s->effectOnClick = false;
        s->pressedColor = eng::Color3B{1, 2, 3};
        s->pressedOpacity = 9;
        s->pressedByOpacity = false;
        s->pressedByColor = false;
        s->setCustomizeTouchRect(eng::Rect(1, 2, 3, 4), 2);
        s->selectAble = true;
        s->toggleGroup = false;
        s->setSelectedSpriteSuffix("_", "sel", true);
        // Must come after the suffix call above, because the suffix setter switches this flag off.
        // The copy goes through the same setter, which is why its flag ends up false.
        s->selectedEffect = true;
        s->setIsSelected(true, false);
        s->zoomAble = true;
        s->rotateAble = true;
        s->zoomScaleMin = 0.1f;
        s->zoomScaleMax = 9;
        s->enabled = false;
        s->setUserData2(this);
        s->invisibleTouchAble = true;
        s->relativeMove = false;
        s->setUserTag(4);
        s->setSavedPosition(eng::Point(7, 8));
        // The scale is saved while x is 5 and x is then put back to 2, so the saved and the
        // current scale of a copy can be told apart.
        s->setScaleX(5);
        s->saveCurrentScale();
        s->setScaleX(2);
        s->setSavedOpacity(11);
        s->setSavedVisible(false);
        // Saves the false that was given to enabled above, so the saved value differs from the
        // default as well.
        s->saveCurrentEnabled(false);
        // Settings that are never copied.
        s->clickTolerance = 3;
        s->dblClickInterval = 1;
        s->setCustomizeMoveAbleRect(eng::Rect(0, 0, 5, 5));
        s->anchorBetweenFingers = true;
        s->moveWhileZooming = true;
        s->clickSelectsOnly = false;
        s->autoRegisterTouchDelegate = false;
        s->setNormalFileName("normal.png");
        s->setDisabledFileName("off.png");
    }
    ~TZBaseCopy() override { eng::safeRelease(m_target); }

    void expectAlwaysCopied(TestCarrier* t) {
        EXPECT_FLOAT_EQ(t->getScaleX(), 2);
        EXPECT_FLOAT_EQ(t->getScaleY(), 3);
        EXPECT_FLOAT_EQ(t->getRotation(), 30);
        EXPECT_EQ(t->getAnchorPoint(), eng::Point(0.2f, 0.3f));
        EXPECT_EQ(t->getPosition(), eng::Point(40, 50));
        EXPECT_FALSE(t->isVisible());
        EXPECT_TRUE(t->customizeTouchRectOn);
        EXPECT_TRUE(t->customizeTouchRectInParent);
        EXPECT_EQ(t->getCustomizeTouchRect(), eng::Rect(1, 2, 3, 4));
        EXPECT_TRUE(t->selectAble);
        EXPECT_FALSE(t->toggleGroup);
        EXPECT_FALSE(t->selectedEffect) << "the suffix setter switches it off again";
        EXPECT_EQ(t->selectedSuffix, std::optional<std::string>("_"));
        EXPECT_EQ(t->selectedFileName, "sel");
        EXPECT_FALSE(t->selectedLoadAsync);
        EXPECT_TRUE(t->getIsSelected());
        // The whole list is compared, so an extra look change or another order would fail too.
        EXPECT_EQ(t->calls, (std::vector<std::string>{"effect-on", "add:_:sel"}))
            << "selected with the source's effect, loading the selected look";
        EXPECT_FALSE(t->isEnabled());
        EXPECT_EQ(t->getUserData2(), this);
        EXPECT_TRUE(t->invisibleTouchAble);
        EXPECT_FALSE(t->relativeMove);
        EXPECT_FLOAT_EQ(t->getUserTag(), 4);
        EXPECT_EQ(t->getSavedPosition(), eng::Point(7, 8));
        EXPECT_FLOAT_EQ(t->getSavedScaleX(), 5);
        EXPECT_EQ(t->getSavedOpacity(), 11);
        EXPECT_FALSE(t->getSavedVisible());
        EXPECT_FALSE(t->getSavedEnabled());
        // Never copied.
        EXPECT_EQ(t->clickTolerance, 15);
        // The source holds 1 here and 3 for the tolerance above, so 250 and 15 are the new
        // carrier's own values.
        EXPECT_EQ(t->dblClickInterval, 250);
        EXPECT_EQ(t->getCustomizeMoveAbleRect(), eng::Rect());
        EXPECT_FALSE(t->anchorBetweenFingers);
        EXPECT_FALSE(t->moveWhileZooming);
        EXPECT_TRUE(t->clickSelectsOnly);
        EXPECT_TRUE(t->autoRegisterTouchDelegate);
        EXPECT_EQ(t->normalFileName, "");
        EXPECT_FALSE(t->disabledSuffix.has_value());
        EXPECT_EQ(t->disabledFileName, "");
    }

    Target* m_target = nullptr;
    TestCarrier* m_source = nullptr;
};

TEST_F(TZBaseCopy, WithEventsCopiesHandlersAndTouchSettings) {
    TestCarrier* t = TestCarrier::create(10, 10);
    TZBase::copyProperties(m_source, t, true);
    expectAlwaysCopied(t);
    EXPECT_EQ(t->getHandlerTarget(), m_target);
    EXPECT_TRUE(t->clickAble) << "through the click setter and the copied flag";
    EXPECT_TRUE(t->moveAble);
    EXPECT_FALSE(t->moveAbleX);
    EXPECT_FALSE(t->moveAbleY);
    EXPECT_EQ(t->touchPriority, -5);
    EXPECT_TRUE(t->swallowTouches);
    EXPECT_FALSE(t->effectOnMove);
    EXPECT_FALSE(t->effectOnClick);
    EXPECT_EQ(t->pressedColor, (eng::Color3B{1, 2, 3}));
    EXPECT_EQ(t->pressedOpacity, 9);
    EXPECT_FALSE(t->pressedByOpacity);
    EXPECT_FALSE(t->pressedByColor);
    EXPECT_TRUE(t->zoomAble);
    EXPECT_TRUE(t->rotateAble);
    EXPECT_FLOAT_EQ(t->zoomScaleMin, 0.1f);
    EXPECT_FLOAT_EQ(t->zoomScaleMax, 9);
    EXPECT_TRUE(static_cast<bool>(t->getOnMoving()));
    EXPECT_FALSE(static_cast<bool>(t->getOnZoomRotation())) << "zoom-rotation is not copied";

    // Fires four handlers on the copy to see which ones it took over. Click and touch-able both
    // record as handle, selected follows, and the cancelled one adds nothing. The list is emptied
    // first so that only these calls count.
    m_target->events.clear();
    t->doEventClick(t, nullptr);
    t->doEventTouchAble(t, nullptr);
    t->doEventSelected(t);
    t->doEventTouchCancelled(t, nullptr);
    EXPECT_EQ(m_target->events, (std::vector<std::string>{"handle", "handle", "selected"}))
        << "the touch-cancelled member is not copied";
}

TEST_F(TZBaseCopy, WithoutEventsKeepsDefaultTouchSettings) {
    TestCarrier* t = TestCarrier::create(10, 10);
    TZBase::copyProperties(m_source, t, false);
    expectAlwaysCopied(t);
    // The source has another value for each setting checked from here on, so finding the defaults
    // shows that none of them was copied.
    EXPECT_EQ(t->getHandlerTarget(), nullptr);
    EXPECT_FALSE(t->clickAble);
    EXPECT_FALSE(t->moveAble);
    EXPECT_TRUE(t->moveAbleX);
    EXPECT_EQ(t->touchPriority, 0);
    EXPECT_FALSE(t->swallowTouches);
    EXPECT_TRUE(t->effectOnClick);
    EXPECT_EQ(t->pressedColor, (eng::Color3B{166, 166, 166}));
    EXPECT_EQ(t->pressedOpacity, 200);
    EXPECT_FALSE(t->zoomAble);
    EXPECT_FLOAT_EQ(t->zoomScaleMax, 2);
    EXPECT_FALSE(static_cast<bool>(t->getOnMoving()));
}

TEST_F(TZBaseCopy, SelectedCopyJoinsTheToggleGroup) {
    // The source was selected while this flag was still off, and the group's selected object was
    // cleared before that. Only the selection made during the copy can set it, so it has to be the
    // copy.
    m_source->toggleGroup = true;
    TestCarrier* t = TestCarrier::create(10, 10);
    TZBase::copyProperties(m_source, t, false);
    EXPECT_EQ(TZBase::getToggleSelectedObj(), t);
}

TEST_F(TZBaseState, MoveInAndOutOverSteppedTime) {
    TestCarrier* node = TestCarrier::create(10, 10);
    scene()->addChild(node);
    node->setPosition(100, 100);
    // The node jumps at once to its place plus the offset, (100, 100) + (0, 200) = (100, 300), and
    // is hidden. After the 0.2 s delay it is shown and takes 0.5 s to move back to (100, 100).
    node->runActionMoveIn(0.5f, eng::Point(0, 200), 0.2f);
    EXPECT_EQ(node->getPosition(), eng::Point(100, 300));
    EXPECT_FALSE(node->isVisible());
    stepFrame(0);
    stepSeconds(0.15);
    EXPECT_FALSE(node->isVisible()) << "still in the delay";
    stepSeconds(0.1);
    EXPECT_TRUE(node->isVisible());
    // This makes 0.75 s in all, past the 0.2 s of delay and the 0.5 s of movement.
    stepSeconds(0.5);
    EXPECT_EQ(node->getPosition(), eng::Point(100, 100));

    // After 0.1 s of delay the node needs 0.5 s to reach x = 50, so at 0.35 s it is still on its
    // way. By 0.65 s it is hidden and has been put back where it started.
    node->runActionMoveOut(0.5f, eng::Point(-50, 0), 0.1f);
    stepFrame(0);
    stepSeconds(0.35);
    EXPECT_TRUE(node->isVisible());
    EXPECT_LT(node->getPositionX(), 100);
    EXPECT_GT(node->getPositionX(), 50);
    stepSeconds(0.3);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getPosition(), eng::Point(100, 100)) << "back in place for a later show";
}

TEST_F(TZBaseState, MoveToScaleToAndRotateForever) {
    TestCarrier* node = TestCarrier::create(10, 10);
    scene()->addChild(node);
    // Runs side by side with the scaling below. The scaling has no delay and is done by 0.25 s;
    // the move waits 0.3 s and ends at 0.5 s, before the check at 0.55 s.
    node->runActionMoveTo(0.2f, 50, 60, 0.3f);
    node->runActionScaleTo(0.2f, 2, 4);
    stepFrame(0);
    stepSeconds(0.25);
    EXPECT_EQ(node->getPosition(), eng::Point()) << "waits for the delay";
    EXPECT_FLOAT_EQ(node->getScaleY(), 4);
    stepSeconds(0.3);
    EXPECT_EQ(node->getPosition(), eng::Point(50, 60));

    node->runActionRotateForever(1);
    stepFrame(0);
    stepSeconds(1.25);
    // One turn takes 1 s, so 1.25 s gives 1.25 * 360 = 450 degrees. The angle is not wrapped at
    // 360, and one degree of difference is allowed.
    EXPECT_NEAR(node->getRotation(), 450, 1.0) << "keeps turning";
}

TEST_F(TZBaseState, DelayRemoveRemovesAfterTheDelay) {
    TestCarrier* node = TestCarrier::create(10, 10);
    scene()->addChild(node);
    // The removal gives up the scene's reference, so the test holds its own for the checks after
    // it.
    node->retain();
    node->runActionDelayRemove(0.3f);
    stepFrame(0);
    stepSeconds(0.25);
    EXPECT_EQ(node->getParent(), scene());
    stepSeconds(0.1);
    EXPECT_EQ(node->getParent(), nullptr);
    // The removal also ends the node's actions, including the one that carried it out.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    node->release();
}

TEST_F(TZBaseState, RunActionDelayRunsTheGivenAction) {
    TestCarrier* node = TestCarrier::create(10, 10);
    scene()->addChild(node);
    // Hide takes no time of its own, so the node vanishes when the 0.2 s are over: still visible
    // at 0.15 s, hidden at 0.25 s.
    node->runActionDelay(0.2f, eng::Hide::create());
    stepFrame(0);
    stepSeconds(0.15);
    EXPECT_TRUE(node->isVisible());
    stepSeconds(0.1);
    EXPECT_FALSE(node->isVisible());
}

TEST_F(TZBaseState, ToolkitActionsReachTheMixinOnly) {
    TestCarrier* node = TestCarrier::create(10, 10);
    TestCarrier* label = TestCarrier::create(10, 10, TZBase::kTZInstanceNone);
    eng::Sprite* plain = eng::Sprite::create();
    for (eng::Node* n : std::vector<eng::Node*>{node, label, plain}) {
        scene()->addChild(n);
        n->runAction(eng::Sequence::createWithTwoActions(TZActionSetEnabled::create(false, true),
                                                         TZActionSetUserTag::create(3)));
    }
    // The frame of zero length starts the sequences, and the next frame gives both of their
    // actions time to run.
    stepFrame(0);
    stepFrame();
    // The second argument of the action has to arrive at the carrier as the recursive flag.
    EXPECT_EQ(node->calls, std::vector<std::string>{"set-enabled:0,recursive"});
    EXPECT_FALSE(node->isEnabled());
    EXPECT_FLOAT_EQ(node->getUserTag(), 3);
    // The label carrier has the mixin but declares no kind, so both actions pass it by and its tag
    // stays at -1. The plain sprite has no toolkit state to compare; running the same actions on
    // it must simply do no harm.
    EXPECT_TRUE(label->calls.empty());
    EXPECT_FLOAT_EQ(label->getUserTag(), -1);
}

} // namespace
