#pragma once
// MiniGames: the mini-games menu, scene number 5 of the switcher.

namespace eng {
class Scene;
}

class MiniGames {
public:
    // Shows the stand-in screen of number 5 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
