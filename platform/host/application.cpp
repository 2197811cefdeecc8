// Application events and the list of open documents.
#include "vekplatform/host/application.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

namespace TamComponent {
namespace {

// Keeps the subscriptions to application events, the current application object and the documents
// that each such object has open. The listener list holds only weak pointers, and `RaiseAppEvent`
// calls the handlers from a snapshot of it, with the list unlocked. `CloseDocument` announces
// itself through the same path.
struct Listener {
    std::string event;
    std::function<void()> handler;
};

/// Subscriptions own their listeners, so ending one needs no call here and can come after this list is gone.
class ListenerList {
public:
    static ListenerList& Get() {
        static ListenerList list;
        return list;
    }

    void Add(const std::shared_ptr<const Listener>& listener) {
        const std::lock_guard lock(m_mutex);
        // The only place where ended subscriptions leave the list.
        std::erase_if(m_listeners, [](const auto& entry) { return entry.expired(); });
        m_listeners.push_back(listener);
    }

    std::vector<std::weak_ptr<const Listener>> Snapshot() {
        const std::lock_guard lock(m_mutex);
        return m_listeners;
    }

private:
    std::mutex m_mutex;
    std::vector<std::weak_ptr<const Listener>> m_listeners;
};

std::atomic<AppInterface*>& CurrentApplication() {
    static AppInterface standard;
    static std::atomic<AppInterface*> current = &standard;
    return current;
}

}  // namespace

Subscription SubscribeToAppEvent(std::string_view event, std::function<void()> handler) {
    const auto listener = std::make_shared<const Listener>(std::string(event), std::move(handler));
    ListenerList::Get().Add(listener);
    return listener;
}

void RaiseAppEvent(std::string_view event) {
    // A handler may itself subscribe or raise events, since the mutex is free; listeners added
    // meanwhile wait for the next event. The locked pointer keeps a listener alive during its call
    // even if its subscription ends there.
    for (const auto& entry : ListenerList::Get().Snapshot()) {
        if (const auto listener = entry.lock(); listener && listener->event == event)
            listener->handler();
    }
}

struct AppInterface::State {
    std::mutex mutex;
    std::vector<const IPexorCmn_Doc*> documents;
};

AppInterface::AppInterface() : m_state(std::make_unique<State>()) {}

AppInterface::~AppInterface() = default;

std::vector<const IPexorCmn_Doc*> AppInterface::GetOpenDocuments() const {
    const std::lock_guard lock(m_state->mutex);
    return m_state->documents;
}

void AppInterface::OpenDocument(const IPexorCmn_Doc* document) {
    const std::lock_guard lock(m_state->mutex);
    // Listed once however often it is opened, so a single close removes it.
    if (std::ranges::count(m_state->documents, document) == 0)
        m_state->documents.push_back(document);
}

void AppInterface::CloseDocument(const IPexorCmn_Doc* document) {
    if (std::ranges::count(GetOpenDocuments(), document) == 0)
        return;
    // Raised before the removal and without the lock, so that handlers can call `GetOpenDocuments`
    // and still find the document.
    RaiseAppEvent(kCloseDocumentEvent);
    const std::lock_guard lock(m_state->mutex);
    std::erase(m_state->documents, document);
}

AppInterface* GetAppInterface() {
    return CurrentApplication();
}

AppInterface* SetAppInterface(AppInterface* application) {
    // Only the pointer changes hands. Nothing here deletes an application, so one that is set must
    // outlive its use.
    return CurrentApplication().exchange(application);
}

}  // namespace TamComponent
