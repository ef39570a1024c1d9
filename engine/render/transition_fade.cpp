/*
 * Builds a transition with a transparent colour layer on top and, once entered, runs one sequence
 * on that layer which fades it in, swaps the scenes, fades it out and finishes.
 */
#include "engine/render/transition_fade.h"

#include "engine/render/layer_color.h"
#include "engine/scene/action_instant.h"
#include "engine/scene/action_interval.h"

namespace eng {

TransitionFade* TransitionFade::create(float duration, Scene* scene) {
    return create(duration, scene, kBlack3B);
}

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    auto* transition = new TransitionFade();
    if (!transition->initWithDuration(duration, scene, color)) {
        // Nothing else holds the object yet, so it is deleted directly; on success the autorelease
        // pool takes over.
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

bool TransitionFade::initWithDuration(float duration, Scene* scene, const Color3B& color) {
    if (!TransitionScene::initWithDuration(duration, scene)) {
        return false;
    }
    m_layer = LayerColor::create(Color4B{color.r, color.g, color.b, 0});
    if (!m_layer) {
        return false;
    }
    addChild(m_layer);
    return true;
}

void TransitionFade::onEnter() {
    TransitionScene::onEnter();
    const float half = getDuration() / 2;
    // The swap sits between the fades, when the layer is opaque and hides it. For 0.3 s it comes
    // at 0.15 s.
    m_layer->runAction(
        Sequence::create({FadeIn::create(half), CallFunc::create([this] { hideOutShowIn(); }),
                          FadeOut::create(half), CallFunc::create([this] { finish(); })}));
}

} // namespace eng
