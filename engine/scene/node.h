#pragma once
// The scene-graph node: a transform, children ordered by z, the lifecycle, drawing by visit(),
// the colour and opacity protocol, and the node's actions and timers.
//
// Coordinates are design points with the origin at the bottom left; rotation is in degrees,
// clockwise. nodeToParentTransform() maps the anchor point (in the node's own space) to
// `position`, unless ignoreAnchorPointForPosition is set, in which case the node's origin sits
// at `position`; rotation and scale always pivot about the anchor.
//
// Colour and opacity: each node has its own ("real") colour and opacity and a displayed one. A
// node's displayed value is its real value multiplied by its parent's displayed value when the
// parent cascades (colour and opacity separately), else its real value. Plain nodes do not
// cascade.

#include "engine/core/array.h"
#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/core/object.h"
#include "engine/core/selectors.h"

#include <functional>
#include <string>

namespace eng {

class Action;
class Touch;

class Node : public Object {
public:
    static constexpr int kInvalidTag = -1;

    static Node* create();
    Node();
    ~Node() override;
    virtual bool init();

    // Position, anchor and size.
    virtual void setPosition(const Point& position);
    void setPosition(float x, float y) { setPosition(Point(x, y)); }
    const Point& getPosition() const { return m_position; }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    void setPositionX(float x) { setPosition(Point(x, m_position.y)); }
    void setPositionY(float y) { setPosition(Point(m_position.x, y)); }
    // Normalised: (0, 0) bottom left, (1, 1) top right of the content.
    virtual void setAnchorPoint(const Point& anchor);
    const Point& getAnchorPoint() const { return m_anchorPoint; }
    const Point& getAnchorPointInPoints() const { return m_anchorPointInPoints; }
    virtual void ignoreAnchorPointForPosition(bool ignore);
    void setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchorPointForPosition(ignore); }
    bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchorPointForPosition; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return m_contentSize; }

    // Scale, rotation, visibility.
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    virtual void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    // scaleX, whatever scaleY is (mirrored nodes have (-1, 1)).
    float getScale() const { return m_scaleX; }
    // Degrees, clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return m_rotation; }
    virtual void setVisible(bool visible);
    bool isVisible() const { return m_visible; }

    // Z order: siblings are kept sorted by z, equal z in order of arrival; a change of z makes
    // the node arrive anew.
    virtual void setZOrder(int z);
    void setLocalZOrder(int z) { setZOrder(z); }
    int getZOrder() const { return m_zOrder; }
    int getLocalZOrder() const { return m_zOrder; }

    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }
    // Retained.
    void setUserObject(Object* object);
    Object* getUserObject() const { return m_userObject; }
    // The program the renderer draws this node with; retained.
    void setShaderProgram(Object* program);
    Object* getShaderProgram() const { return m_shaderProgram; }

    // Children.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int z);
    // Adding a node that already has a parent is a logged failure and changes nothing.
    virtual void addChild(Node* child, int z, int tag);
    Node* getChildByTag(int tag) const;
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int z);
    Node* getParent() const { return m_parent; }
    // Sorted by z; iterate a snapshot (getChildren()->snapshot()) to remove while iterating.
    Array* getChildren() const { return m_children; }
    unsigned getChildrenCount() const { return m_children->count(); }

    // Transforms.
    virtual AffineTransform nodeToParentTransform() const;
    AffineTransform parentToNodeTransform() const;
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const;
    Point convertToNodeSpace(const Point& worldPoint) const;
    Point convertToWorldSpace(const Point& nodePoint) const;
    // The same, with node points measured from the anchor point.
    Point convertToNodeSpaceAR(const Point& worldPoint) const;
    Point convertToWorldSpaceAR(const Point& nodePoint) const;
    // The touch's GL location in this node's space.
    Point convertTouchToNodeSpace(Touch* touch) const;
    Point convertTouchToNodeSpaceAR(Touch* touch) const;
    // The box (0, 0, contentSize) through nodeToParentTransform, axis-aligned.
    Rect boundingBox() const;

    // Lifecycle.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops the actions and timers of this node and of its children, recursively.
    virtual void cleanup();
    bool isRunning() const { return m_running; }

    // Drawing: visit() returns at once when invisible; otherwise it pushes the model-view
    // matrix, applies this node's transform, visits the children with z < 0, draws, visits the
    // rest and pops.
    virtual void visit();
    virtual void draw() {}
    // Multiplies the model-view matrix by this node's transform.
    void transform();

    // Colour and opacity.
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return m_realColor; }
    const Color3B& getDisplayedColor() const { return m_displayedColor; }
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return m_realOpacity; }
    uint8_t getDisplayedOpacity() const { return m_displayedOpacity; }
    virtual void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return m_cascadeColor; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return m_cascadeOpacity; }
    // When set, the vertex colour is premultiplied by the opacity.
    virtual void setOpacityModifyRGB(bool modify) { m_opacityModifyRGB = modify; }
    bool isOpacityModifyRGB() const { return m_opacityModifyRGB; }
    // The displayed colour and opacity in 0..1, rgb premultiplied when opacity modifies RGB.
    Color4F getDisplayColor4F() const;
    // Recomputes the displayed value from the parent's and passes it on when cascading.
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);

    // Actions: they run while the node is running and pause while it is not.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    unsigned getNumberOfRunningActions() const;

    // Timers: they run while the node is running and pause while it is not.
    virtual void update(float dt);
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector) { schedule(selector, 0); }
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void schedule(std::function<void(float)> callback, const std::string& key, float interval);
    void schedule(std::function<void(float)> callback, const std::string& key, float interval,
                  unsigned repeat, float delay);
    void scheduleOnce(std::function<void(float)> callback, const std::string& key, float delay);
    void unschedule(const std::string& key);
    bool isScheduled(SEL_SCHEDULE selector) const;
    bool isScheduled(const std::string& key) const;
    // Every timer and the update.
    void unscheduleAllSelectors();
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

private:
    void insertChild(Node* child, int z);
    void detachChild(Node* child, bool cleanup);
    void markTransformDirty() { m_transformDirty = true; }
    void refreshDisplayedColor();
    void refreshDisplayedOpacity();

    Point m_position;
    Point m_anchorPoint;
    Point m_anchorPointInPoints;
    Size m_contentSize;
    float m_scaleX = 1;
    float m_scaleY = 1;
    float m_rotation = 0;
    bool m_ignoreAnchorPointForPosition = false;
    bool m_visible = true;
    int m_zOrder = 0;
    unsigned long m_orderOfArrival = 0;
    int m_tag = kInvalidTag;
    void* m_userData = nullptr;
    Object* m_userObject = nullptr;
    Object* m_shaderProgram = nullptr;

    Node* m_parent = nullptr;
    Array* m_children = nullptr;

    bool m_running = false;
    bool m_transitionFinished = false;

    mutable AffineTransform m_transform;
    mutable bool m_transformDirty = true;

    Color3B m_realColor = kWhite3B;
    Color3B m_displayedColor = kWhite3B;
    uint8_t m_realOpacity = 255;
    uint8_t m_displayedOpacity = 255;
    bool m_cascadeColor = false;
    bool m_cascadeOpacity = false;
    bool m_opacityModifyRGB = false;
};

} // namespace eng
