#pragma once

// Reading the files of a listing on several cores. The reads run on worker threads, and what
// they found is taken on the calling thread in the files' order, so that a listing is the same
// whatever the number of workers.

#include <cstddef>
#include <functional>

namespace orvane::calendar_vdir {

/// One worker per core that the process may run on, up to 8: a listing's reads are short, and
/// more would hold more files in memory at once for little gain.
int defaultReadWorkers();

/// Calls `read(i)` for every i in [0, count) on up to `workers` threads, and `take(i)` on the
/// calling thread in order of i, each once its read is done. Workers read runs of up to 8 files
/// at a time. `read` returns the bytes that its result holds until taken; no read starts while
/// those of the reads not taken yet exceed 64 MiB, or while it is more than 16 runs per worker
/// ahead of the next take. Once `take` returns false no further read starts and no further take
/// is made. With one worker everything runs on the calling thread. An exception from a read is
/// thrown by the take of its file, one from a take after the workers stopped.
void readInOrder(std::size_t count, int workers, const std::function<std::size_t(std::size_t)>& read,
                 const std::function<bool(std::size_t)>& take);

}  // namespace orvane::calendar_vdir
