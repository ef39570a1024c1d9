// Scene changes of TZUtilsGeometry, without the scene switcher.

#include "app/utils/tz_utils_geometry.h"

#include "engine/core/log.h"
#include "engine/render/transition_fade.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

void TZUtilsGeometry::showScene(eng::Scene* scene, float duration) {
    if (!scene) {
        eng::log("TZUtils::showScene: no scene to show");
        return;
    }
    eng::Scene* next = scene;
    if (duration != 0) {
        // A fade that cannot be made (a negative duration, logged) still shows the scene.
        if (eng::TransitionFade* fade = eng::TransitionFade::create(duration, scene)) {
            next = fade;
        }
    }
    eng::Director::getInstance()->replaceScene(next);
}

void TZUtilsGeometry::showScene(eng::TransitionScene* transition) {
    if (!transition) {
        eng::log("TZUtils::showScene: no transition to show");
        return;
    }
    eng::Director::getInstance()->replaceScene(transition);
}
