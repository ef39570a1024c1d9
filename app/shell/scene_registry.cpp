/*
 * Maps scene numbers to builder functions, so the scene switch can create a scene without knowing
 * its class.
 */
#include "app/shell/scene_registry.h"

#include <array>

namespace {

// One slot more than the last number lets a scene number serve directly as the index.
std::array<SceneRegistry::Builder, SceneRegistry::kLastScene + 1>& builders() {
    static std::array<SceneRegistry::Builder, SceneRegistry::kLastScene + 1> table;
    return table;
}

} // namespace

bool SceneRegistry::setBuilder(int number, Builder builder) {
    if (!isSceneNumber(number)) {
        return false;
    }
    builders()[number] = std::move(builder);
    return true;
}

// Null stands for a bad number as well as for an empty slot; callers have to check for it.
eng::Scene* SceneRegistry::build(int number) {
    if (!isSceneNumber(number) || !builders()[number]) {
        return nullptr;
    }
    return builders()[number]();
}

void SceneRegistry::clear() {
    for (Builder& builder : builders()) {
        builder = nullptr;
    }
}
