#pragma once
// ColoringScene: the colouring scene, scene number 3 of the switcher.

namespace eng {
class Scene;
}

class ColoringScene {
public:
    // Shows the stand-in screen of number 3 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
