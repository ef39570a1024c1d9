/*
 * Keeps one factory for the whole process and passes every filter request to it, answering null
 * while it is empty.
 */
#include "coloring/coloring_filter.h"

#include <utility>

namespace {

// Built on the first call, so a factory can be set even during static initialisation.
ColoringFilter::Factory& factory() {
    static ColoringFilter::Factory registered;
    return registered;
}

} // namespace

ColoringFilter* ColoringFilter::createFilterByNo(uint8_t filterNo, TZCanvas* canvas) {
    return factory() ? factory()(filterNo, canvas) : nullptr;
}

void ColoringFilter::setFactory(Factory value) {
    factory() = std::move(value);
}
