#pragma once
// Callback forms. A callback is either a target object with a member-function pointer or a
// std::function; every API that takes the first also takes the second.

#include "engine/core/object.h"

namespace eng {

class Node;

using SEL_SCHEDULE = void (Object::*)(float);
using SEL_CallFunc = void (Object::*)();
using SEL_CallFuncN = void (Object::*)(Node*);
using SEL_MenuHandler = void (Object::*)(Object*);
using SEL_CallFuncO = void (Object::*)(Object*);

#define schedule_selector(SELECTOR) static_cast<::eng::SEL_SCHEDULE>(&SELECTOR)
#define callfunc_selector(SELECTOR) static_cast<::eng::SEL_CallFunc>(&SELECTOR)
#define callfuncN_selector(SELECTOR) static_cast<::eng::SEL_CallFuncN>(&SELECTOR)
#define menu_selector(SELECTOR) static_cast<::eng::SEL_MenuHandler>(&SELECTOR)
#define callfuncO_selector(SELECTOR) static_cast<::eng::SEL_CallFuncO>(&SELECTOR)

} // namespace eng
