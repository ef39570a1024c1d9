// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): buttons
// made from the named sub-sprites of a layout, as the side toolbars and dialogs use them.

public:
// The sub-sprite `key` of `layout` becomes a click-able, swallowing button at `touchPriority`,
// tinted `color`, pressed at `pressedOpacity`; a touch-rect scale other than 1 makes its touch
// rectangle its content size times that factor. The click goes to `handler`. Null (with a log
// line) when the layout has no such sub-sprite.
TZSprite* attachPlistButtonClickEvent(TZNodePList* layout, const std::string& key,
                                      const TZTouchHandler& handler, int touchPriority,
                                      uint8_t pressedOpacity, float touchRectScale,
                                      const eng::Color3B& color);
