/*
 * Asks sysconf for the online processors and turns an error or zero into 4.
 */
#include "engine/core/processors.h"

#include <unistd.h>

namespace eng {

int onlineProcessorCount() {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 4;
}

} // namespace eng
