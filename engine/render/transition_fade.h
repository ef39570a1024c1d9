#pragma once
// The fade between two scenes: over the first half of the duration a colour covers the
// outgoing scene, fading in; the incoming scene then shows while the colour fades out. The
// colour is a window-sized colour layer, a child of the transition.

#include "engine/core/color.h"
#include "engine/scene/transition_scene.h"

namespace eng {

class LayerColor;

class TransitionFade : public TransitionScene {
public:
    // Through black.
    static TransitionFade* create(float duration, Scene* scene);
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);

    // False (and a log line) for a null scene or a negative duration.
    virtual bool initWithDuration(float duration, Scene* scene, const Color3B& color);

    void onEnter() override;

private:
    LayerColor* m_layer = nullptr;
};

} // namespace eng
