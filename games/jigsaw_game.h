#pragma once
// JigsawGame: the jigsaw game, scene number 15 of the switcher.

namespace eng {
class Scene;
}

class JigsawGame {
public:
    // Shows the stand-in screen of number 15 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
