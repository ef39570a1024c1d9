#pragma once
// DownloadServerColoring: the gallery download, scene number 9 of the switcher.

namespace eng {
class Scene;
}

class DownloadServerColoring {
public:
    // Shows the stand-in screen of number 9 (its colour and number) until the scene is built.
    static eng::Scene* scene();
};
