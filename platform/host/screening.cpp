// The screening service in force.
#include "vekplatform/host/screening.h"

#include <atomic>

namespace Siv {
namespace {

// Hands out the manager that the host installed, or a built-in one that allows every image.
// SetInstance does not take ownership, and a null pointer brings the built-in one back.
std::atomic<WSIVManager*> hostManager = nullptr;

}  // namespace

bool WSIVManager::IsImageAllowed(const _RIMAGE&) {
    return true;
}

void WSIVManager::NoteScreenedComposite(const _RIMAGE&, uint32_t) {}

WSIVManager& WSIVManager::GetInstance() {
    static WSIVManager allowAll;
    WSIVManager* const manager = hostManager;
    return manager ? *manager : allowAll;
}

void WSIVManager::SetInstance(WSIVManager* manager) {
    hostManager = manager;
}

}  // namespace Siv
