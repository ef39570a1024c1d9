// TZLayer: creation, and what it forwards to its toolkit children: the pressed look, textures,
// looks, colour, opacity, enabling and fades.
#include "toolkit/nodes/tz_layer.h"

#include "toolkit/base/tz_fade_actions.h"
#include "toolkit/base/tz_node_children.h"

#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"

#include <functional>

// Passes looks, textures, enabling and fades down the tree by calling the same method on the
// layer's toolkit children, which may be layers that pass it on again. Plain engine children are
// reached by the fades alone, through fadeChildren, which runs an action on them directly. The
// layer's own part is its visibility, its enabled state and the clean-up before a fade; its own
// colour and opacity stay as they are.
eng::Color3B _colorWHITE{255, 255, 255};

namespace {

// A fade over the layer's children: toolkit children take `toolkitStep`; plain ones, when
// visible or showHidden, run `plainSequence()` after their clean-up with stopFirst.
void fadeChildren(eng::Node* layer, bool showHidden, bool stopFirst,
                  const std::function<void(TZBase*)>& toolkitStep,
                  const std::function<eng::Sequence*()>& plainSequence) {
    // The loop runs over a snapshot, so a step that changes the child list does not disturb it.
    for (eng::Object* object : layer->getChildren()->snapshot()) {
        auto* node = static_cast<eng::Node*>(object);
        if (TZBase* child = TZBase::convertToTZBase(node)) {
            toolkitStep(child);
            continue;
        }
        if (!node->isVisible() && !showHidden) {
            continue;
        }
        // The clean-up must come before runAction, or it would drop the new fade too.
        if (stopFirst) {
            node->cleanup();
        }
        // The sequence is built anew for each node because a running action belongs to one target.
        node->runAction(plainSequence());
    }
}

} // namespace

TZLayer* TZLayer::create() {
    return eng::create<TZLayer>();
}

TZLayer::TZLayer() = default;

TZLayer::~TZLayer() = default;

bool TZLayer::init() {
    return eng::Layer::init();
}

void TZLayer::addChild2(TZBase* child) {
    addChild(child->nodeInstance());
}

void TZLayer::addChild2(TZBase* child, int zOrder) {
    addChild(child->nodeInstance(), zOrder);
}

void TZLayer::addChild2(TZBase* child, int zOrder, int tag) {
    addChild(child->nodeInstance(), zOrder, tag);
}

void TZLayer::setEffect(bool on) {
    forEachToolkitChild(this, [on](TZBase* child) { child->setEffect(on); });
}

void TZLayer::loadSpriteTexture(bool async) {
    // Shows the layer even if it was hidden before; unloading hides it. The two suffix methods
    // below leave visibility alone.
    setVisible(true);
    forEachToolkitChild(this, [async](TZBase* child) { child->loadSpriteTexture(async); });
}

void TZLayer::unloadSpriteTexture() {
    setVisible(false);
    forEachToolkitChild(this, [](TZBase* child) { child->unloadSpriteTexture(); });
}

void TZLayer::loadSpriteTextureAddSuffix(const std::string& separator,
                                         const std::string& suffixOrFile, bool async) {
    forEachToolkitChild(this, [&](TZBase* child) {
        child->loadSpriteTextureAddSuffix(separator, suffixOrFile, async);
    });
}

void TZLayer::loadSpriteTextureRemoveSuffix(const std::string& separator, bool async) {
    forEachToolkitChild(
        this, [&](TZBase* child) { child->loadSpriteTextureRemoveSuffix(separator, async); });
}

void TZLayer::setOpacity2(uint8_t opacity) {
    forEachToolkitChild(this, [opacity](TZBase* child) { child->setOpacity2(opacity); });
}

void TZLayer::setColor2(const eng::Color3B& color) {
    forEachToolkitChild(this, [&color](TZBase* child) { child->setColor2(color); });
}

eng::Color3B TZLayer::getColor2() {
    // The first toolkit child in list order speaks for the layer; white is the answer when there
    // is none.
    for (eng::Object* object : getChildren()->snapshot()) {
        if (TZBase* child = convertToTZBase(static_cast<eng::Node*>(object))) {
            return child->getColor2();
        }
    }
    return _colorWHITE;
}

void TZLayer::setEnabled(bool enabled, bool recursive) {
    TZBase::setEnabled(enabled, recursive);
    if (recursive) {
        forEachToolkitChild(this, [enabled](TZBase* child) { child->setEnabled(enabled, true); });
    }
}

void TZLayer::runActionFadeTo(float duration, uint8_t opacity, float delay, bool stopFirst) {
    if (stopFirst) {
        cleanup();
    }
    forEachToolkitChild(
        this, [&](TZBase* child) { child->runActionFadeTo(duration, opacity, delay, stopFirst); });
}

void TZLayer::runActionFadeIn(float duration, float delay, bool evenIfHidden, int depth,
                              bool stopFirst) {
    // A hidden layer is left untouched, running actions included, unless evenIfHidden is set. When
    // set, it becomes visible at once and not after the delay.
    if (!isVisible()) {
        if (!evenIfHidden) {
            return;
        }
        if (stopFirst) {
            cleanup();
        }
        setVisible(true);
    } else if (stopFirst) {
        cleanup();
    }
    // Hidden nodes are shown only `depth` levels down.
    const bool passedEvenIfHidden = depth > 0 && evenIfHidden;
    // With evenIfHidden and depth 1, hidden direct children are shown, since they get true and
    // depth 0. A child layer then computes false for its own children, so hidden grandchildren
    // stay hidden.
    fadeChildren(
        this, passedEvenIfHidden, stopFirst,
        [&](TZBase* child) {
            child->runActionFadeIn(duration, delay, passedEvenIfHidden, depth - 1, stopFirst);
        },
        [&] { return tzFadeInSequence(duration, delay); });
}

void TZLayer::runActionFadeOut(float duration, float delay, bool hideAtEnd, int depth,
                               bool stopFirst) {
    if (!isVisible()) {
        return;
    }
    if (stopFirst) {
        cleanup();
    }
    // The depth limit applies to toolkit children. At depth 0 they fade without hiding, while
    // plain children still take hideAtEnd itself, and so does this layer.
    const bool passedHideAtEnd = depth > 0 && hideAtEnd;
    fadeChildren(
        this, false, stopFirst,
        [&](TZBase* child) {
            child->runActionFadeOut(duration, delay, passedHideAtEnd, depth - 1, stopFirst);
        },
        [&] { return tzFadeOutSequence(duration, delay, hideAtEnd); });
    if (hideAtEnd) {
        // The layer runs no fade of its own, so a timer hides it when the children's fades are due
        // to end: duration 1 and delay 0.5 hide it after 1.5 seconds. This has to follow the
        // clean-up above, which would otherwise stop it.
        runAction(eng::Sequence::createWithTwoActions(eng::DelayTime::create(duration + delay),
                                                      eng::Hide::create()));
    }
}
