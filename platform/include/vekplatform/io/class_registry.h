// Registries that make an object of the right class from the id that an archive stores with it.
#pragma once

#include <map>
#include <memory>
#include <type_traits>
#include <utility>

namespace TamUtils::Serialization {

template <class Base>
class FactoryBase {
public:
    virtual ~FactoryBase() = default;
    /// A new default-constructed object, which the caller owns.
    virtual Base* Create() const = 0;
};

template <class Class, class Base>
class Factory final : public FactoryBase<Base> {
public:
    Base* Create() const override { return new Class(); }
};

/// The classes derived from `Base`, by the id that their `SerialID()` returns. Keep it in a function-local static
/// and register the built-in classes where it is made. Look-ups may run side by side; registration may not.
template <class Base>
class ClassMgr {
public:
    using Id = std::remove_cvref_t<decltype(std::declval<const Base&>().SerialID())>;

    /// Enters a factory, in place of any that `id` had.
    void Register(const Id& id, std::unique_ptr<const FactoryBase<Base>> factory) {
        m_factories.insert_or_assign(id, std::move(factory));
    }

    template <class Class>
    void Register(const Id& id) {
        Register(id, std::make_unique<Factory<Class, Base>>());
    }

    /// Null for an unknown id.
    const FactoryBase<Base>* Find(const Id& id) const {
        const auto found = m_factories.find(id);
        return found == m_factories.end() ? nullptr : found->second.get();
    }

    /// A new object of the class with this id, or null for an unknown id.
    std::unique_ptr<Base> Create(const Id& id) const {
        const FactoryBase<Base>* factory = Find(id);
        return std::unique_ptr<Base>(factory ? factory->Create() : nullptr);
    }

private:
    std::map<Id, std::unique_ptr<const FactoryBase<Base>>> m_factories;
};

}  // namespace TamUtils::Serialization
