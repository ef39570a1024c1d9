#pragma once
// The one place the engine takes its GL declarations from. The ES 3.2 header declares the ES 2
// entry points as well; ES 3 entry points may only be called when GLCaps says the context is 3
// or more.

#include <GLES3/gl32.h>
