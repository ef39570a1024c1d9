/*
 * Checks the node tree: coordinate conversion, child order, drawing, lifecycle calls, inherited
 * colour and opacity, timers and ownership. Expected positions come from a separately written
 * formula or from worked numbers, and drawing is compared with the conversions, so the two routes
 * to a position must agree. Nodes that log into a shared list reveal the order of visits and of
 * enter and exit calls. Nodes from create() are autoreleased, so one that must survive a frame
 * needs a parent or a retain.
 */
#include "engine/scene/node.h"

#include "engine/input/touch.h"
#include "engine/scene/director.h"
#include "engine/scene/matrix_stack.h"
#include "engine/scene/scene.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Events = std::vector<std::string>;

// Records its draws and lifecycle calls, and where the model-view matrix put its origin.
class TestNode : public eng::Node {
public:
    // The event list is borrowed and must outlive the node, which also logs when it exits.
    static TestNode* create(const std::string& name, Events* events) {
        auto* node = eng::create<TestNode>();
        node->m_name = name;
        node->m_events = events;
        return node;
    }
    // Logs the bare name, while lifecycle calls add a word to it, so both kinds can share one
    // list.
    void draw() override {
        m_events->push_back(m_name);
        // By the time draw() is called the node's own transform is already on the stack, so
        // mapping (0, 0) gives the node's origin in world space.
        drawnOrigin = eng::matrixStack(eng::MatrixMode::ModelView).get().apply({0, 0});
    }
    // The base call comes first and enters the children, so their entries stand before the
    // parent's. The other two overrides follow the same order.
    void onEnter() override {
        Node::onEnter();
        m_events->push_back(m_name + " enter");
    }
    void onEnterTransitionDidFinish() override {
        Node::onEnterTransitionDidFinish();
        m_events->push_back(m_name + " finished");
    }
    void onExit() override {
        Node::onExit();
        m_events->push_back(m_name + " exit");
    }

    eng::Point drawnOrigin;

private:
    std::string m_name;
    Events* m_events = nullptr;
};

class NodeTest : public hltest::SceneTest {
protected:
    // Nodes still in the scene log their exit during this reset, while the event list still
    // exists.
    ~NodeTest() override { eng::Director::resetForTests(); }

    Events events;
};

void expectNear(const eng::Point& actual, const eng::Point& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// One set of node properties for the transform test. Rotation is in degrees, clockwise when
// positive, and the anchor is a fraction of the content size.
struct TransformCase {
    const char* name;
    float scaleX, scaleY, rotation;
    eng::Point anchor;
    bool ignoreAnchor;
};

// The parent-space image of a node point, written out: scale, then rotate clockwise about the
// anchor, then put the anchor (or, ignored, the origin) at the position.
eng::Point expectedInParent(const TransformCase& c, const eng::Point& position,
                            const eng::Size& size, const eng::Point& p) {
    // The anchor in points: for a size of 100 by 140 and an anchor of (0.2, 0.7) this is (20, 98).
    const double ax = size.width * c.anchor.x;
    const double ay = size.height * c.anchor.y;
    // The sine and cosine formula below turns anticlockwise, so the clockwise angle is negated.
    // acos(-1) is pi.
    const double r = -c.rotation * std::acos(-1.0) / 180;
    const double x = (p.x - ax) * c.scaleX;
    const double y = (p.y - ay) * c.scaleY;
    double px = std::cos(r) * x - std::sin(r) * y + position.x;
    double py = std::sin(r) * x + std::cos(r) * y + position.y;
    // The anchor remains the pivot for scale and rotation even when ignored; only its place
    // changes. With a position of (200, 300) the anchor then lands at (220, 398).
    if (c.ignoreAnchor) {
        px += ax;
        py += ay;
    }
    return {static_cast<float>(px), static_cast<float>(py)};
}

TEST_F(NodeTest, WorldAndNodeSpacesRoundTripUnderMirrorRotationAndAnchor) {
    const TransformCase cases[] = {
        {"mirrored", -1, 1, 0, {0.2f, 0.7f}, false},
        {"rotated", 1, 1, 30, {0.2f, 0.7f}, false},
        {"all three", -1, 1, 30, {0.2f, 0.7f}, false},
        {"all three, anchor ignored", -1, 1, 30, {0.2f, 0.7f}, true},
        {"scaled unevenly, anchor ignored", 2, 0.5f, 30, {0.2f, 0.7f}, true},
    };
    const eng::Point points[] = {{0, 0}, {100, 0}, {37, 81}, {-20, 140}};
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* parent = eng::Node::create();
        // The parent is moved and turned so that world space and parent space differ, and a
        // conversion that skips a level is noticed.
        parent->setPosition(50, 60);
        parent->setRotation(-15);
        scene()->addChild(parent);
        auto* node = eng::Node::create();
        node->setContentSize({100, 140});
        node->setAnchorPoint(c.anchor);
        node->ignoreAnchorPointForPosition(c.ignoreAnchor);
        node->setScaleX(c.scaleX);
        node->setScaleY(c.scaleY);
        node->setRotation(c.rotation);
        node->setPosition(200, 300);
        parent->addChild(node);
        for (const eng::Point& p : points) {
            const eng::Point inParent = node->nodeToParentTransform().apply(p);
            // Compares with the independent formula first. The checks after it rest on the
            // library's own conversions, which could agree with each other and still be wrong.
            expectNear(inParent, expectedInParent(c, {200, 300}, {100, 140}, p));
            const eng::Point world = node->convertToWorldSpace(p);
            expectNear(world, parent->convertToWorldSpace(inParent));
            // Going back must invert the whole chain, including a mirrored axis and points outside
            // the content box such as (-20, 140).
            expectNear(node->convertToNodeSpace(world), p);
            expectNear(node->convertToNodeSpaceAR(node->convertToWorldSpaceAR(p)), p);
        }
        // The AR conversions measure from the anchor, so their zero is the anchor point itself.
        expectNear(node->convertToWorldSpaceAR({0, 0}),
                   node->convertToWorldSpace(node->getAnchorPointInPoints()));
    }
}

TEST_F(NodeTest, RotationIsClockwiseInDegrees) {
    auto* node = eng::Node::create();
    node->setRotation(90);
    // With y pointing up, a clockwise quarter turn takes the point on the right to the one below.
    expectNear(node->nodeToParentTransform().apply(eng::Point(1, 0)), {0, -1}, 1e-6f);
}

TEST_F(NodeTest, BoundingBoxIsTheAxisAlignedBoxInTheParent) {
    auto* node = eng::Node::create();
    node->setContentSize({100, 50});
    node->setAnchorPoint({0.5f, 0.5f});
    node->setPosition(200, 300);
    node->setRotation(90);
    // Turned about its centre at (200, 300), the 100 by 50 box becomes 50 wide and 100 high, so
    // its lower left corner is (175, 250).
    const eng::Rect rotated = node->boundingBox();
    EXPECT_NEAR(rotated.getMinX(), 175, 1e-3);
    EXPECT_NEAR(rotated.getMinY(), 250, 1e-3);
    EXPECT_NEAR(rotated.size.width, 50, 1e-3);
    EXPECT_NEAR(rotated.size.height, 100, 1e-3);
    node->setRotation(0);
    node->setScale(-1, 1);
    // Mirroring about the centre swaps the left and right edges, yet the box must keep a positive
    // width: x runs from 150 to 250.
    EXPECT_EQ(node->boundingBox(), eng::Rect(150, 275, 100, 50));
    EXPECT_FLOAT_EQ(node->getScale(), -1) << "scaleX, with no complaint about scaleY";
}

TEST_F(NodeTest, TouchConvertsFromItsGLLocation) {
    auto* node = eng::Node::create();
    node->setPosition(100, 200);
    scene()->addChild(node);
    auto* touch = eng::Touch::create();
    // Touches count y from the top of the 1024 high screen, so this is y = 250 from the bottom.
    // Subtracting the node's position (100, 200) gives (30, 50).
    touch->setTouchInfo(0, 130, 1024 - 250);
    expectNear(node->convertTouchToNodeSpace(touch), {30, 50});
    node->setContentSize({40, 40});
    node->setAnchorPoint({0.5f, 0.5f});
    // The anchor moves the node's origin to (80, 180), where the touch is at (50, 70). Taking off
    // the anchor (20, 20) gives (30, 50) again.
    expectNear(node->convertTouchToNodeSpaceAR(touch), {30, 50});
}

// Lists the children by name in their current order. The two vectors run in parallel, so nodes[i]
// is called names[i], and a child missing from them is left out.
std::vector<std::string> childNames(eng::Node* parent, const std::vector<eng::Node*>& nodes,
                                    const std::vector<std::string>& names) {
    std::vector<std::string> order;
    for (eng::Object* object : parent->getChildren()->items()) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i] == object) {
                order.push_back(names[i]);
            }
        }
    }
    return order;
}

TEST_F(NodeTest, ChildrenSortByZStablyAndAReorderArrivesAnew) {
    auto* parent = eng::Node::create();
    const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    const int zs[] = {0, 0, -1, 1, 0};
    std::vector<eng::Node*> nodes;
    for (size_t i = 0; i < names.size(); ++i) {
        nodes.push_back(eng::Node::create());
        parent->addChild(nodes[i], zs[i]);
    }
    // Equal z values keep the order of arrival, so a, b and e stay in sequence between c at -1 and
    // d at 1. No frame is needed for the order to be right.
    EXPECT_EQ(childNames(parent, nodes, names), (Events{"c", "a", "b", "e", "d"}));
    // Setting the z it already has still counts as a new arrival, so a moves behind b and e.
    nodes[0]->setZOrder(0);
    EXPECT_EQ(childNames(parent, nodes, names), (Events{"c", "b", "e", "a", "d"}));
    // Joins c at -1 and, as the later arrival, stands after it.
    parent->reorderChild(nodes[3], -1);
    EXPECT_EQ(childNames(parent, nodes, names), (Events{"c", "d", "b", "e", "a"}));
    nodes[1]->setLocalZOrder(5);
    EXPECT_EQ(childNames(parent, nodes, names), (Events{"c", "d", "e", "a", "b"}));
    EXPECT_EQ(nodes[1]->getZOrder(), 5);
}

TEST_F(NodeTest, VisitDrawsNegativeZThenSelfThenTheRest) {
    auto* parent = TestNode::create("parent", &events);
    parent->addChild(TestNode::create("z1", &events), 1);
    parent->addChild(TestNode::create("z-1", &events), -1);
    auto* deep = TestNode::create("z0", &events);
    // The z of -5 counts among siblings only: this node is drawn before its own parent z0, but
    // after the outer parent.
    deep->addChild(TestNode::create("z0 child", &events), -5);
    parent->addChild(deep, 0);
    parent->addChild(TestNode::create("z-2", &events), -2);
    auto* hidden = TestNode::create("hidden", &events);
    hidden->setVisible(false);
    hidden->addChild(TestNode::create("under hidden", &events));
    parent->addChild(hidden, 2);
    scene()->addChild(parent);
    // Drops the enter and finished entries, leaving just the draws.
    events.clear();
    stepFrame();
    EXPECT_EQ(events, (Events{"z-2", "z-1", "parent", "z0 child", "z0", "z1"}));
    // Each push during the visit was matched by a pop, so only the base matrix is left.
    EXPECT_EQ(eng::matrixStack(eng::MatrixMode::ModelView).depth(), 1u);
}

TEST_F(NodeTest, VisitAppliesEachNodesTransformToTheModelView) {
    auto* parent = TestNode::create("parent", &events);
    parent->setPosition(100, 50);
    parent->setRotation(30);
    auto* child = TestNode::create("child", &events);
    child->setPosition(20, 10);
    child->setScale(-1, 2);
    parent->addChild(child);
    scene()->addChild(parent);
    // A draw has to happen first, because drawnOrigin is filled in there.
    stepFrame();
    expectNear(parent->drawnOrigin, parent->convertToWorldSpace({0, 0}));
    expectNear(child->drawnOrigin, child->convertToWorldSpace({0, 0}));
}

TEST_F(NodeTest, ChildrenMayBeRemovedWhileIterating) {
    auto* parent = eng::Node::create();
    for (int i = 0; i < 4; ++i) {
        parent->addChild(eng::Node::create(), 0, i);
    }
    // Works on a copy, since the body removes from the real list. Child 0 removes child 1 and
    // itself; the loop still reaches child 1, which is already detached, and the lookup for tag 5
    // or any other missing tag removes nothing.
    for (eng::Object* object : parent->getChildren()->snapshot()) {
        auto* child = static_cast<eng::Node*>(object);
        parent->removeChildByTag(child->getTag() + 1);
        child->removeFromParent();
    }
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(NodeTest, NodeRemovingASiblingDuringVisitIsSafe) {
    class Remover : public eng::Node {
    public:
        // Removes a sibling that comes later in the visit under way. On the second frame there is
        // no such child any more, and the same call must cope with that.
        void draw() override { getParent()->removeChildByTag(2); }
    };
    auto* remover = eng::create<Remover>();
    scene()->addChild(remover, 0, 1);
    scene()->addChild(TestNode::create("sibling", &events), 0, 2);
    stepFrames(2);
    EXPECT_EQ(scene()->getChildrenCount(), 1u);
}

TEST_F(NodeTest, AddingANodeThatHasAParentIsALoggedFailure) {
    auto* first = eng::Node::create();
    auto* second = eng::Node::create();
    auto* child = eng::Node::create();
    first->addChild(child);
    hltest::LogCapture capture;
    second->addChild(child);
    EXPECT_TRUE(capture.contains("Node::addChild: the child already has a parent"));
    EXPECT_EQ(child->getParent(), first);
    EXPECT_EQ(second->getChildrenCount(), 0u);
    // first is already the parent of child, so accepting it would close a loop in the tree. A
    // refused add changes neither side.
    child->addChild(first);
    EXPECT_TRUE(capture.contains("Node::addChild: a node cannot become its own descendant"));
    EXPECT_EQ(child->getChildrenCount(), 0u);
}

TEST_F(NodeTest, ChildAddedToARunningParentEntersAtOnce) {
    auto* parent = TestNode::create("parent", &events);
    parent->addChild(TestNode::create("early", &events));
    scene()->addChild(parent);
    // The whole subtree enters, children first, before the finished calls start from the children
    // again.
    EXPECT_EQ(events, (Events{"early enter", "parent enter", "early finished", "parent finished"}));
    events.clear();
    auto* late = TestNode::create("late", &events);
    parent->addChild(late);
    EXPECT_TRUE(late->isRunning());
    EXPECT_EQ(events, (Events{"late enter", "late finished"}));
    events.clear();
    parent->removeFromParent();
    // Exits also run children first, so the parent is the last to leave.
    EXPECT_EQ(events, (Events{"early exit", "late exit", "parent exit"}));
    EXPECT_FALSE(late->isRunning());
}

TEST_F(NodeTest, CascadingMultipliesDisplayedColourAndOpacity) {
    auto* parent = eng::Node::create();
    auto* child = eng::Node::create();
    auto* grandchild = eng::Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    child->setOpacity(128);
    grandchild->setOpacity(255);
    parent->setOpacity(102);
    EXPECT_EQ(child->getDisplayedOpacity(), 128) << "plain nodes do not cascade";

    parent->setCascadeOpacityEnabled(true);
    // Integer division cuts 51.2 down to 51.
    EXPECT_EQ(child->getDisplayedOpacity(), 128 * 102 / 255);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255) << "the child does not cascade";
    child->setCascadeOpacityEnabled(true);
    // The child's displayed 51 is passed on, not its own 128: 255 * 51 / 255 = 51.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128 * 102 / 255);
    parent->setOpacity(255);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128);
    parent->setCascadeOpacityEnabled(false);
    // With cascading off, even a fully transparent parent leaves the child at its own 128.
    parent->setOpacity(0);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);

    parent->setColor({200, 100, 50});
    // The colour was set before cascading was switched on, so switching it on has to pass the
    // existing colour down.
    parent->setCascadeColorEnabled(true);
    child->setColor({255, 128, 0});
    EXPECT_EQ(child->getColor(), (eng::Color3B{255, 128, 0}));
    // The node's own colour stays as set; the displayed one is multiplied per channel, with 128 *
    // 100 / 255 cut down to 50.
    EXPECT_EQ(child->getDisplayedColor(), (eng::Color3B{200, 128 * 100 / 255, 0}));
    auto* added = eng::Node::create();
    parent->addChild(added);
    // A new child takes on the parent's colour when it is added and shows its own white again once
    // removed.
    EXPECT_EQ(added->getDisplayedColor(), (eng::Color3B{200, 100, 50}));
    added->removeFromParent();
    EXPECT_EQ(added->getDisplayedColor(), eng::kWhite3B);
}

TEST_F(NodeTest, DisplayColor4FPremultipliesOnlyWhenOpacityModifiesRGB) {
    auto* node = eng::Node::create();
    node->setColor({255, 102, 0});
    node->setOpacity(51);
    // Channels are divided by 255: 102 gives 0.4 and the opacity of 51 gives 0.2.
    eng::Color4F straight = node->getDisplayColor4F();
    EXPECT_FLOAT_EQ(straight.r, 1);
    EXPECT_FLOAT_EQ(straight.g, 0.4f);
    EXPECT_FLOAT_EQ(straight.a, 0.2f);
    node->setOpacityModifyRGB(true);
    eng::Color4F premultiplied = node->getDisplayColor4F();
    // Each colour channel is multiplied by the alpha of 0.2, so 0.4 becomes 0.08, while alpha
    // itself is unchanged.
    EXPECT_FLOAT_EQ(premultiplied.r, 0.2f);
    EXPECT_FLOAT_EQ(premultiplied.g, 0.08f);
    EXPECT_FLOAT_EQ(premultiplied.a, 0.2f);
}

TEST_F(NodeTest, TimersOfANodeRunOnlyWhileItRuns) {
    auto* node = eng::Node::create();
    int runs = 0;
    // A timer set on a node outside the scene is kept but waits, which is why the first two frames
    // leave runs at 0.
    node->schedule([&](float) { ++runs; }, "tick", 0);
    stepFrames(2);
    EXPECT_EQ(runs, 0);
    scene()->addChild(node);
    stepFrames(2);
    EXPECT_EQ(runs, 2);
    // Without this reference the removal would let go of the last one and destroy the node.
    node->retain();
    // Passing false keeps the timers, so the node can return to the scene and carry on without
    // scheduling them again.
    node->removeFromParentAndCleanup(false);
    stepFrames(2);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(node->isScheduled("tick"));
    scene()->addChild(node);
    // The scene holds the node again, so the test can give up its reference.
    node->release();
    stepFrame();
    EXPECT_EQ(runs, 3);
    node->unscheduleAllSelectors();
    stepFrame();
    EXPECT_EQ(runs, 3);
}

TEST_F(NodeTest, UserObjectAndShaderProgramAreRetained) {
    auto* node = eng::Node::create();
    auto* object = new eng::Object();
    node->setUserObject(object);
    node->setShaderProgram(object);
    // One reference from new, one for the user object and one for the shader program: each setter
    // retains separately, even for the same object.
    EXPECT_EQ(object->retainCount(), 3u);
    node->setUserObject(nullptr);
    EXPECT_EQ(object->retainCount(), 2u);
    EXPECT_EQ(node->getTag(), eng::Node::kInvalidTag);
    // Gives up the test's own reference; the node still holds the one for the shader program.
    object->release();
}

TEST(MatrixStack, PushPopAndTransformsComposeLikeTheNodeTransform) {
    eng::MatrixStack stack;
    stack.translate(10, 20, 0);
    stack.push();
    // This angle is in radians and anticlockwise, unlike a node's rotation, which is clockwise
    // degrees.
    stack.rotate(std::acos(-1.0f) / 2, 0, 0, 1);
    stack.scale(2, 3, 1);
    // The call made last acts first: (1, 1) is scaled to (2, 3), turned to (-3, 2) and moved to
    // (7, 22).
    const eng::Point p = stack.get().apply({1, 1});
    EXPECT_NEAR(p.x, 10 - 3, 1e-5);
    EXPECT_NEAR(p.y, 20 + 2, 1e-5);
    EXPECT_EQ(stack.depth(), 2u);
    stack.pop();
    // Popping brings back the matrix saved by push(), which holds just the translation.
    expectNear(stack.get().apply({1, 1}), {11, 21}, 1e-6f);
    hltest::LogCapture capture;
    // The base matrix must stay, so this pop is refused with a log message and the depth remains
    // 1.
    stack.pop();
    EXPECT_TRUE(capture.contains("MatrixStack::pop: the stack holds only its base matrix"));
    EXPECT_EQ(stack.depth(), 1u);
    stack.loadIdentity();
    EXPECT_EQ(stack.get(), eng::Mat4::identity());
    const eng::Mat4 ortho = eng::Mat4::orthographic(0, 768, 0, 1024, -1, 1);
    // The projection maps the 768 by 1024 area onto the range from -1 to 1, with its corners at
    // the ends.
    expectNear(ortho.apply({768, 1024}), {1, 1}, 1e-6f);
    expectNear(ortho.apply({0, 0}), {-1, -1}, 1e-6f);
}

} // namespace
