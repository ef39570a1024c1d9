#pragma once
// AnimServerGif: the gallery animation viewer, scene number 12 of the switcher.

namespace eng {
class Scene;
}

class AnimServerGif {
public:
    // Shows the stand-in screen of number 12 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
