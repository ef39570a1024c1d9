// Members of ColoringScene (included inside the class by coloring/coloring_scene.h): what the
// scene does for the eyedropper (MyPickColor) besides starting and ending it. A colour pad
// registers the scene for MyPickColor::kNotifiPickColorStart and kNotifiPickColorEnd with its
// dialog as the observer's object; the scene posts both without an object, so each handler
// receives the pad that registered it and hides it while the pick runs.

public:
// Hides the object when it is not null.
void onColorPadNotifiPickColorStart(eng::Object* object);
// Shows the object when it is not null.
void onColorPadNotifiPickColorEnd(eng::Object* object);
