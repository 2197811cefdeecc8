#include "support/failing_allocation.h"

#include <dlfcn.h>

#include <cstddef>
#include <new>

namespace {

/// Allocations still allowed before one fails; below 0 none fails.
thread_local int allowedAllocations = -1;
thread_local bool failedAllocation = false;

using AllocationFunction = void* (*)(std::size_t);

/// The allocation function that ours stands in front of.
AllocationFunction Next(const char* name) {
    return reinterpret_cast<AllocationFunction>(dlsym(RTLD_NEXT, name));
}

void* Allocate(std::size_t size, AllocationFunction next) {
    if (allowedAllocations == 0) {
        allowedAllocations = -1;
        failedAllocation = true;
        throw std::bad_alloc();
    }
    if (allowedAllocations > 0)
        --allowedAllocations;
    return next(size);
}

}  // namespace

void* operator new(std::size_t size) {
    static const AllocationFunction next = Next("_Znwm");
    return Allocate(size, next);
}

void* operator new[](std::size_t size) {
    static const AllocationFunction next = Next("_Znam");
    return Allocate(size, next);
}

namespace support {

FailingAllocation::FailingAllocation(int allowed) {
    failedAllocation = false;
    allowedAllocations = allowed;
}

FailingAllocation::~FailingAllocation() {
    allowedAllocations = -1;
}

bool FailingAllocation::Failed() const {
    return failedAllocation;
}

}  // namespace support
