// The manager of preference objects.
#include "vekplatform/host/preference.h"

// Tracks the live preference objects and connects them to the shared m_store. An object that
// registers is attached at once if m_attached is set; AttachAll and DetachAll change that flag
// along with the objects already listed. The list, the flag and the listener are guarded by
// m_mutex.
CAppPrefManager& CAppPrefManager::GetInstance() {
    // Every object asks for the manager in its constructor, so the manager outlives them all.
    static CAppPrefManager manager;
    return manager;
}

void CAppPrefManager::Register(IAppPrefObject* object) {
    const std::lock_guard lock(m_mutex);
    m_objects.push_back(object);
    if (m_attached)
        object->Attach(m_store);
}

void CAppPrefManager::Unregister(IAppPrefObject* object) {
    const std::lock_guard lock(m_mutex);
    std::erase(m_objects, object);
    object->Detach(m_store, true);
}

void CAppPrefManager::DetachAll(bool writeBack) {
    const std::lock_guard lock(m_mutex);
    m_attached = false;
    for (IAppPrefObject* object : m_objects)
        object->Detach(m_store, writeBack);
}

void CAppPrefManager::AttachAll() {
    const std::lock_guard lock(m_mutex);
    m_attached = true;
    for (IAppPrefObject* object : m_objects)
        object->Attach(m_store);
}

void CAppPrefManager::ValueChanged(const IAppPrefObject& object) {
    std::unique_lock lock(m_mutex);
    // The copy is called after unlocking, so a listener does not run under m_mutex. One that has
    // just been replaced may therefore still get a last call.
    const ChangeListener listener = m_listener;
    lock.unlock();
    if (listener)
        listener(object);
}

void CAppPrefManager::SetChangeListener(ChangeListener listener) {
    const std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}
