/*
 * Joins the toolkit's touch forwarding to an engine node so that tests can run TZBase in a scene
 * without loading an image. Entering the scene registers the node for touches and leaving it takes
 * the registration back. Effect, texture and fade requests are only written to a list as short
 * strings, while opacity, colour and the enabled state are really applied, so a test can check
 * requests and state alike.
 */
#pragma once
// A minimal carrier of TZBase for the mixin's tests: an engine sprite (or plain node) with no
// texture and a given content size, its touches forwarded by the toolkit's own
// TZTouchForwarding, recording what the mixin asks of it.

#include "engine/input/touch_delegate.h"
#include "engine/render/sprite.h"
#include "engine/scene/node.h"
#include "toolkit/base/tz_base.h"
#include "toolkit/base/tz_touch_forwarding.h"

#include <string>
#include <vector>

template <class NodeBase>
class TestCarrierOf : public TZTouchForwarding<NodeBase, eng::TouchDelegate> {
public:
    static TestCarrierOf* create(float width, float height, int kind = TZBase::kTZInstanceSprite) {
        // The object goes to the autorelease pool, so a caller keeps it by adding it to a parent
        // or retaining it.
        auto* carrier = new TestCarrierOf();
        carrier->init();
        carrier->setContentSize(eng::Size(width, height));
        carrier->m_kind = kind;
        carrier->autorelease();
        return carrier;
    }

    void onEnter() override {
        // The priority is read at this moment, so a test that wants another one sets touchPriority
        // before adding the node.
        this->registerTouchDelegates(this, this->touchPriority);
        NodeBase::onEnter();
        this->doOnEnter();
    }
    void onExit() override {
        this->unregisterTouchDelegates(this);
        // The hook runs before the base class leaves the scene, just as doOnEnter runs after the
        // base class has entered it.
        this->doOnExit();
        NodeBase::onExit();
    }

    void setEffect(bool on) override { calls.push_back(on ? "effect-on" : "effect-off"); }
    void loadSpriteTexture(bool) override { calls.push_back("load"); }
    void unloadSpriteTexture() override { calls.push_back("unload"); }
    eng::Size getContentScaleSize() override { return this->getContentSize(); }
    eng::Rect getContentRectInWorld() override { return getSelfRectInWorld(); }
    eng::Rect getSelfRectInWorld() override {
        return this->nodeToWorldTransform().apply(getContentRectNotTransform());
    }
    eng::Rect getContentRectNotTransform() override {
        return eng::Rect(eng::Point(), this->getContentSize());
    }
    void setOpacity2(uint8_t opacity) override { this->setOpacity(opacity); }
    void setColor2(const eng::Color3B& color) override { this->setColor(color); }
    eng::Color3B getColor2() override { return this->getColor(); }
    void runActionFadeIn(float, float, bool, int, bool) override { calls.push_back("fade-in"); }
    void runActionFadeOut(float, float, bool, int, bool) override { calls.push_back("fade-out"); }
    void runActionFadeTo(float, uint8_t, float, bool) override { calls.push_back("fade-to"); }
    TZBase* clone(bool withEvents, bool) override {
        TestCarrierOf* copy =
            create(this->getContentSize().width, this->getContentSize().height, m_kind);
        this->copyProperties(this, copy, withEvents);
        return copy;
    }
    void setEnabled(bool value, bool recursive) override {
        // Records the request and then forwards it, because tests of disabled nodes need the real
        // state to change. A recursive disable reads set-enabled:0,recursive.
        calls.push_back(std::string("set-enabled:") + (value ? "1" : "0") +
                        (recursive ? ",recursive" : ""));
        TZBase::setEnabled(value, recursive);
    }
    void loadSpriteTextureAddSuffix(const std::string& separator, const std::string& suffixOrFile,
                                    bool async) override {
        // Separator _ with suffix selected and async on is stored as add:_:selected:async.
        calls.push_back("add:" + separator + ":" + suffixOrFile + (async ? ":async" : ""));
    }
    void loadSpriteTextureRemoveSuffix(const std::string& separator, bool async) override {
        calls.push_back("remove:" + separator + (async ? ":async" : ""));
    }
    int tzInstanceType() const override { return m_kind; }

    std::vector<std::string> calls;

private:
    int m_kind = TZBase::kTZInstanceSprite;
};

// Sprite-kind carriers have an opacity of their own; the layer-kind one on a plain node has not.
using TestCarrier = TestCarrierOf<eng::Sprite>;
using TestLayerCarrier = TestCarrierOf<eng::Node>;
