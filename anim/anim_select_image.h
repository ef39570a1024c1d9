#pragma once
// AnimSelectImage: the animation frame chooser, scene number 10 of the switcher.

namespace eng {
class Scene;
}

class AnimSelectImage {
public:
    // Shows the stand-in screen of number 10 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
