// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): the frame
// update, the back key, leaving the scene and its destruction.

public:
// The scene switched to when the back key leaves the scene.
static constexpr int kBackSceneNo = 2;

~ColoringScene() override;
void update(float dt) override;
void onExit() override;
void keyBackClicked() override;
