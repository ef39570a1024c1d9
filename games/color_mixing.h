#pragma once
// ColorMixing: the colour-mixing game, scene number 7 of the switcher.

namespace eng {
class Scene;
}

class ColorMixing {
public:
    // Shows the stand-in screen of number 7 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
