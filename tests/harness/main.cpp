/*
 * Marks the main thread and forces the C numeric locale before any test runs.
 */
#include "engine/core/locale.h"
#include "engine/core/main_thread.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    eng::setMainThread();
    eng::forceCNumericLocale();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
