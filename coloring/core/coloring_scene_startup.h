// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): how the
// scene comes up, from the switcher building it to the end of its entrance.

public:
// False only when the engine layer's own init fails.
bool init() override;
void onEnter() override;
void onEnterTransitionDidFinish() override;
