// Typed preferences and their manager.
//
//     CAppPrefObject<unsigned int> rasterizationDpi(u"Rendering", u"RasterizationDPI", 300);
//
// An object registers itself for as long as it lives. While the manager keeps it attached to the store it reads the
// stored value; otherwise, its default. The store is in memory: a host that wants preferences to last saves its texts.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "vekplatform/export.h"
#include "vekplatform/host/any.h"
#include "vekplatform/host/delegate.h"
#include "vekplatform/host/preference_store.h"

/// A preference as the manager sees it.
class VEKPLATFORM_API IAppPrefObject {
public:
    virtual ~IAppPrefObject() = default;

    /// Each does nothing when the object is in that state already.
    virtual void Attach(TamPref::Store& store) = 0;
    virtual void Detach(TamPref::Store& store, bool writeBack) = 0;

    virtual std::u16string GetName() const = 0;
    virtual const std::type_info& GetValueType() const = 0;

    // Let a manager reach an object whose type it learns at run time. Each callback is a TamUtils::Delegate of the
    // type that the matching query names, held in an Any, and refers to the object, which must outlive it.

    /// That of a `Delegate<T()>`; also the type of the fallback getter's result.
    virtual const std::type_info& GetGetterType() const = 0;
    /// That of a `Delegate<void(const T&)>`.
    virtual const std::type_info& GetSetterType() const = 0;
    /// Reads as GetValue does.
    virtual TamUtils::Any GetGetterCallback() const = 0;
    /// A `Delegate<T(T)>` that reads as GetValueOr does.
    virtual TamUtils::Any GetFallbackGetterCallback() const = 0;
    /// Changes the value as SetValue does.
    virtual TamUtils::Any GetSetterCallback() = 0;
};

class VEKPLATFORM_API CAppPrefManager {
public:
    using ChangeListener = std::function<void(const IAppPrefObject&)>;

    static CAppPrefManager& GetInstance();

    TamPref::Store& GetStore() { return m_store; }

    /// Attaches the object, unless all are detached at present.
    void Register(IAppPrefObject* object);

    /// Leaves the object detached, and its value written back if it was the last of its name.
    void Unregister(IAppPrefObject* object);

    /// Take the store away from all objects and give it back. No other thread may use a preference meanwhile.
    void DetachAll(bool writeBack);
    void AttachAll();

    /// Tells the listener, if there is one, that the object was given another value.
    void ValueChanged(const IAppPrefObject& object);
    void SetChangeListener(ChangeListener listener);

private:
    TamPref::Store m_store;
    std::mutex m_mutex;
    std::vector<IAppPrefObject*> m_objects;
    ChangeListener m_listener;
    bool m_attached = true;
};

/// `T` is bool or unsigned int.
template <class T, class Manager>
class CPrefObject : public IAppPrefObject {
public:
    CPrefObject(std::u16string_view section, std::u16string_view key, T defaultValue,
                std::shared_ptr<const TamPref::BaseValidator<T>> validator = nullptr)
        : m_name(std::u16string(section) + u'/' + std::u16string(key)),
          m_validator(validator ? std::move(validator) : std::make_shared<TamPref::NullValidator<T>>()),
          m_default(defaultValue) {
        Manager::GetInstance().Register(this);
    }

    CPrefObject(const CPrefObject&) = delete;
    CPrefObject& operator=(const CPrefObject&) = delete;
    ~CPrefObject() override { Manager::GetInstance().Unregister(this); }

    T GetValue() const { return GetValueOr(m_default); }

    /// The stored value, or `fallback` when the object is detached or nothing usable is stored.
    T GetValueOr(T fallback) const {
        if (!m_store)
            return fallback;
        const auto value = m_store->Read(m_name);
        return value ? std::any_cast<T>(*value) : fallback;
    }

    /// Does nothing when the object is detached or has that value already.
    void SetValue(const T& value) {
        if (!m_store || GetValue() == value)
            return;
        m_store->Set(m_name, value);
        Manager::GetInstance().ValueChanged(*this);
    }

    void Attach(TamPref::Store& store) final {
        if (m_store)
            return;
        store.Register(m_name, m_default, std::make_unique<TamPref::Detail::ConversionPolicy<T>>(), m_validator);
        m_store = &store;
    }

    void Detach(TamPref::Store& store, bool writeBack) final {
        if (!m_store)
            return;
        store.Detach(m_name, writeBack);
        m_store = nullptr;
    }

    std::u16string GetName() const final { return m_name; }
    const std::type_info& GetValueType() const final { return typeid(T); }

    using Getter = TamUtils::Delegate<T()>;
    using FallbackGetter = TamUtils::Delegate<T(T)>;
    using Setter = TamUtils::Delegate<void(const T&)>;

    const std::type_info& GetGetterType() const final { return typeid(Getter); }
    const std::type_info& GetSetterType() const final { return typeid(Setter); }
    TamUtils::Any GetGetterCallback() const final { return Getter::template Bind<&CPrefObject::GetValue>(*this); }
    TamUtils::Any GetFallbackGetterCallback() const final {
        return FallbackGetter::template Bind<&CPrefObject::GetValueOr>(*this);
    }
    TamUtils::Any GetSetterCallback() final { return Setter::template Bind<&CPrefObject::SetValue>(*this); }

private:
    std::u16string m_name;
    TamPref::Store* m_store = nullptr;
    std::shared_ptr<const TamPref::BaseValidator<T>> m_validator;
    T m_default;
};

template <class T>
using CAppPrefObject = CPrefObject<T, CAppPrefManager>;
