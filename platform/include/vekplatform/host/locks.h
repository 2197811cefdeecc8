// The suite's names for a reader/writer lock and its two scoped holders. The lock is not re-entrant.
#pragma once

#include <mutex>
#include <shared_mutex>

namespace TamUtils {

using Lockable = std::shared_mutex;
using ThreadLock = Lockable;
using ReadLock = std::shared_lock<Lockable>;
using WriteLock = std::unique_lock<Lockable>;

}  // namespace TamUtils
