// The store behind preference objects: one typed entry for each name in use, loaded from text and written back to it.
// Hosts and the engine need only preference.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vekplatform/export.h"
#include "vekplatform/host/any.h"

namespace TamPref {

/// A name was read or set that no object has registered.
class VEKPLATFORM_API PrefNotFound : public std::runtime_error {
public:
    PrefNotFound() : std::runtime_error("Preference not found") {}
};

/// Decides whether a stored value is usable. A preference without a validator accepts every value.
class VEKPLATFORM_API Validator {
public:
    virtual ~Validator() = default;
    virtual bool Validate(const TamUtils::Any& value, const TamUtils::Any& defaultValue) const = 0;
};

template <class T>
class BaseValidator : public Validator {
public:
    bool Validate(const TamUtils::Any& value, const TamUtils::Any& defaultValue) const final {
        return Accepts(std::any_cast<T>(value), std::any_cast<T>(defaultValue));
    }

    virtual bool Accepts(T value, T defaultValue) const = 0;
};

template <class T>
class NullValidator final : public BaseValidator<T> {
public:
    bool Accepts(T, T) const override { return true; }
};

namespace Detail {

class VEKPLATFORM_API BadConversion : public std::runtime_error {
public:
    BadConversion() : std::runtime_error("Preference text does not convert") {}
};

class VEKPLATFORM_API IConversionPolicy {
public:
    virtual ~IConversionPolicy() = default;
    virtual std::u16string ToText(const TamUtils::Any& value) const = 0;

    /// Throws BadConversion.
    virtual TamUtils::Any FromText(std::u16string_view text) const = 0;
};

template <class T>
class ConversionPolicy;

/// Exactly "1" and "0".
template <>
class VEKPLATFORM_API ConversionPolicy<bool> final : public IConversionPolicy {
public:
    std::u16string ToText(const TamUtils::Any& value) const override;
    TamUtils::Any FromText(std::u16string_view text) const override;
};

/// Decimal, and written with a sign: values from 2^31 up are stored as negative numbers.
template <>
class VEKPLATFORM_API ConversionPolicy<unsigned int> final : public IConversionPolicy {
public:
    std::u16string ToText(const TamUtils::Any& value) const override;
    TamUtils::Any FromText(std::u16string_view text) const override;
};

}  // namespace Detail

/// Names are a section and a key joined by "/". All calls are thread-safe.
class VEKPLATFORM_API Store {
public:
    /// Counts one more user of the name and loads its value. The first user's default, policy and validator hold.
    void Register(const std::u16string& name, TamUtils::Any defaultValue,
                  std::unique_ptr<Detail::IConversionPolicy> policy, std::shared_ptr<const Validator> validator);

    /// Counts one user less. The entry goes with the last, after saving a usable value when `writeBack` is set.
    void Detach(std::u16string_view name, bool writeBack);

    /// The value; nothing when none is stored or the validator refused it. Throws PrefNotFound.
    std::optional<TamUtils::Any> Read(std::u16string_view name) const;

    /// Throws PrefNotFound.
    void Set(std::u16string_view name, TamUtils::Any value);

    /// The saved text of a name, which lags behind a value that was set until that is written back.
    std::optional<std::u16string> GetText(std::u16string_view name) const;

    /// Replaces or removes the saved text. A name that is in use takes its value from it at once.
    void SetText(const std::u16string& name, std::optional<std::u16string> text);

    /// Replaces or removes the installation's default, which stands in for a saved text that does not convert.
    void SetDefaultText(const std::u16string& name, std::optional<std::u16string> text);

private:
    struct Entry {
        TamUtils::Any value;
        TamUtils::Any defaultValue;
        std::unique_ptr<Detail::IConversionPolicy> policy;
        std::shared_ptr<const Validator> validator;
        int32_t users = 0;
        bool usable = false;
    };

    template <class T>
    using ByName = std::map<std::u16string, T, std::less<>>;

    TamUtils::Any EffectiveDefault(std::u16string_view name, const Entry& entry) const;
    void Load(std::u16string_view name, Entry& entry) const;

    mutable std::mutex m_mutex;
    ByName<Entry> m_entries;
    ByName<std::u16string> m_savedTexts;
    ByName<std::u16string> m_defaultTexts;
};

}  // namespace TamPref
