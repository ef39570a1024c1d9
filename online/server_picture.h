#pragma once
// ServerPicture: the gallery picture viewer, scene number 13 of the switcher.

namespace eng {
class Scene;
}

class ServerPicture {
public:
    // Shows the stand-in screen of number 13 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
