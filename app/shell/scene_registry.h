#pragma once
// The scene builders by scene number (1..16), registered by the host for the scenes of the
// folders above app/. The splash builds number 1 and the switcher any number.

#include <functional>

namespace eng {
class Scene;
}

class SceneRegistry {
public:
    using Builder = std::function<eng::Scene*()>;

    static constexpr int kFirstScene = 1;
    static constexpr int kLastScene = 16;

    static bool isSceneNumber(int number) { return number >= kFirstScene && number <= kLastScene; }
    // False, with nothing registered, for a number outside 1..16. An empty builder removes one.
    static bool setBuilder(int number, Builder builder);
    // The scene the builder makes (autoreleased), or null when the number has no builder or the
    // builder made none.
    static eng::Scene* build(int number);
    static void clear();
};
