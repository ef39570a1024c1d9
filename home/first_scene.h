#pragma once
// FirstScene: the home screen, scene number 1 of the switcher.

namespace eng {
class Scene;
}

class FirstScene {
public:
    // Shows the stand-in screen of number 1 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
