/*
 * Creates a headless view whose frame has the given size.
 */
#include "engine/scene/null_view.h"

namespace eng {

NullView* NullView::create(float width, float height) {
    return eng::create<NullView>(width, height);
}

} // namespace eng
