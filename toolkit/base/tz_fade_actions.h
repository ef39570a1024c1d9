#pragma once
// The fade sequences the toolkit carriers run on themselves and on plain children.

#include <functional>

namespace eng {
class Sequence;
} // namespace eng

// The delay (when > 0), show, fade in, then `done` when set.
eng::Sequence* tzFadeInSequence(float duration, float delay, std::function<void()> done = {});
// The delay (when > 0), fade out, then hide when hideAtEnd.
eng::Sequence* tzFadeOutSequence(float duration, float delay, bool hideAtEnd);
