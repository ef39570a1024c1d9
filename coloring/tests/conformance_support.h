#pragma once
// The checks the conformance units are written in: each compiles a call or names a variable,
// and fails the build with its name when the type it relies on changed.

#include <type_traits>

// The call's result has exactly that type; the call itself is compiled and linked.
#define RESULT(Type, call)                                                                         \
    static_assert(std::is_same<decltype(call), Type>::value, "the result of " #call);              \
    (void)(call)
#define CALL(call) (void)(call)
// A global or field of exactly that type, read and written.
#define GLOBAL(Type, name)                                                                         \
    static_assert(std::is_same<decltype(name), Type>::value, "the type of " #name);                \
    name = name
