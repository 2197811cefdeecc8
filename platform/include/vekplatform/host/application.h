// The application around the engine: its open documents and the events that it raises.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "vekplatform/export.h"

/// A document of the host. The engine only passes its address on.
class IPexorCmn_Doc;

namespace TamComponent {

/// Raised while the closing document is still among the open ones.
inline constexpr std::string_view kCloseDocumentEvent = "CloseDocument";

/// Keeps an event handler subscribed for as long as it, or a copy of it, exists.
using Subscription = std::shared_ptr<const void>;

/// Has `handler` called, on the raising thread, each time that `event` is raised.
[[nodiscard]] VEKPLATFORM_API Subscription SubscribeToAppEvent(std::string_view event, std::function<void()> handler);

/// Calls the event's handlers in the order of their subscription. They may subscribe and unsubscribe.
VEKPLATFORM_API void RaiseAppEvent(std::string_view event);

/// The list of open documents. All calls are thread-safe.
class VEKPLATFORM_API AppInterface {
public:
    AppInterface();
    ~AppInterface();

    std::vector<const IPexorCmn_Doc*> GetOpenDocuments() const;

    /// Adds a document, unless it is open already.
    void OpenDocument(const IPexorCmn_Doc* document);

    /// Raises kCloseDocumentEvent and then forgets the document; does nothing when it is not open.
    void CloseDocument(const IPexorCmn_Doc* document);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

/// The application: one with no documents at first, and null only after a host has set it so.
VEKPLATFORM_API AppInterface* GetAppInterface();

/// Replaces the application with one that stays the host's, or with none, and returns the one before.
VEKPLATFORM_API AppInterface* SetAppInterface(AppInterface* application);

}  // namespace TamComponent
