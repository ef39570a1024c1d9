#pragma once
// The processor count every per-core split reads (worker threads, row bands).

namespace eng {

// Processors online, 4 when the system reports none.
int onlineProcessorCount();

} // namespace eng
