/*
 * Keeps the targets that static registrations add; the list is built on first use, so their order
 * is harmless.
 */
#include "harness/target.h"

#include <vector>

namespace fuzz {
namespace {

std::vector<Target>& List() {
    static std::vector<Target> targets;
    return targets;
}

}  // namespace

Registration::Registration(std::string_view name, TargetFunction function) {
    List().push_back({name, function});
}

std::span<const Target> Targets() {
    return List();
}

}  // namespace fuzz
