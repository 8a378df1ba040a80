// Memory that large transient work freed (a whole document in a request body, its parsed form) is handed
// back to the system, so one such request does not leave its peak in a long-running server. Safe from
// any thread.
#pragma once

namespace lorva::server {

// Purges every arena of jemalloc when the program runs on it (its freed pages otherwise wait for later
// allocation activity), or trims glibc's heaps. Costs a few system calls: call after large work only.
void releaseFreedMemory();

}  // namespace lorva::server
