// Loading, validating and writing back the values of preferences.
#include "vekplatform/host/preference_store.h"

#include "vekplatform/text/encoding.h"
#include "vekplatform/text/numbers.h"
#include "vekplatform/text/string.h"

using TamUtils::Any;

namespace TamPref {
namespace {

// Holds typed preference values by name, beside two tables of saved and default texts. Register
// creates an entry and Load fills it from the saved text; Read and Set work on the typed value,
// and the last Detach can turn it back into text. Policies report bad text by throwing
// BadConversion, which becomes an empty optional here. Load and EffectiveDefault take no lock
// themselves, because their callers already hold m_mutex.
std::optional<Any> Converted(const Detail::IConversionPolicy& policy, std::u16string_view text) {
    try {
        return policy.FromText(text);
    } catch (const Detail::BadConversion&) {
        return std::nullopt;
    }
}

// The reference points into the map, so callers use it only while they hold the lock.
auto& EntryNamed(auto& entries, std::u16string_view name) {
    const auto found = entries.find(name);
    if (found == entries.end())
        throw PrefNotFound();
    return found->second;
}

void AssignOrErase(auto& texts, const std::u16string& name, std::optional<std::u16string> text) {
    if (text)
        texts[name] = std::move(*text);
    else
        texts.erase(name);
}

}  // namespace

namespace Detail {

std::u16string ConversionPolicy<bool>::ToText(const Any& value) const {
    return std::any_cast<bool>(value) ? u"1" : u"0";
}

Any ConversionPolicy<bool>::FromText(std::u16string_view text) const {
    if (text != u"1" && text != u"0")
        throw BadConversion();
    return text == u"1";
}

std::u16string ConversionPolicy<unsigned int>::ToText(const Any& value) const {
    // The cast to a signed number writes 4294967295 as "-1", which FromText turns back into
    // 4294967295.
    return vek::ToWideString(static_cast<int32_t>(std::any_cast<unsigned int>(value)));
}

Any ConversionPolicy<unsigned int>::FromText(std::u16string_view text) const {
    const std::string narrow = TamUtils::DataEncoding::Utf8Encode(text);
    std::string_view rest = narrow;
    const std::optional<int64_t> number = vek::ConsumeInteger(rest);
    // The order matters: text.front() is reached only after a number was found, so the text is not
    // empty there.
    if (!number || !rest.empty() || vek::IsAsciiSpace(text.front()))
        throw BadConversion();
    // Negative numbers wrap modulo 2^32, so "-4294967295" reads as 1; anything beyond these bounds
    // is refused.
    if (*number > UINT32_MAX || *number < -int64_t{UINT32_MAX})
        throw BadConversion();
    return static_cast<unsigned int>(*number);
}

}  // namespace Detail

void Store::Register(const std::u16string& name, Any defaultValue, std::unique_ptr<Detail::IConversionPolicy> policy,
                     std::shared_ptr<const Validator> validator) {
    const std::lock_guard lock(m_mutex);
    const auto [found, isNew] = m_entries.try_emplace(name);
    Entry& entry = found->second;
    // Later users are counted too, but the default, policy and validator of the first registration
    // stay in force.
    ++entry.users;
    // Loading again for a later user would lose a value that was set and is not yet written back.
    if (!isNew)
        return;
    entry.defaultValue = std::move(defaultValue);
    entry.policy = std::move(policy);
    entry.validator = std::move(validator);
    Load(name, entry);
}

void Store::Detach(std::u16string_view name, bool writeBack) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(name);
    if (found == m_entries.end() || --found->second.users > 0)
        return;
    // An unusable value is not written, which leaves the earlier saved text in place.
    if (const Entry& entry = found->second; writeBack && entry.usable)
        m_savedTexts[found->first] = entry.policy->ToText(entry.value);
    m_entries.erase(found);
}

std::optional<Any> Store::Read(std::u16string_view name) const {
    const std::lock_guard lock(m_mutex);
    const Entry& entry = EntryNamed(m_entries, name);
    if (!entry.usable)
        return std::nullopt;
    return entry.value;
}

void Store::Set(std::u16string_view name, Any value) {
    const std::lock_guard lock(m_mutex);
    Entry& entry = EntryNamed(m_entries, name);
    entry.value = std::move(value);
    // After a refusal the value stays in the entry, but Read gives nullopt and Detach does not
    // write it back.
    entry.usable = entry.validator->Validate(entry.value, EffectiveDefault(name, entry));
}

std::optional<std::u16string> Store::GetText(std::u16string_view name) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_savedTexts.find(name);
    if (found == m_savedTexts.end())
        return std::nullopt;
    return found->second;
}

void Store::SetText(const std::u16string& name, std::optional<std::u16string> text) {
    const std::lock_guard lock(m_mutex);
    AssignOrErase(m_savedTexts, name, std::move(text));
    // A registered preference is reloaded at once, which replaces a value that was set and not yet
    // written back.
    if (const auto found = m_entries.find(name); found != m_entries.end())
        Load(name, found->second);
}

void Store::SetDefaultText(const std::u16string& name, std::optional<std::u16string> text) {
    const std::lock_guard lock(m_mutex);
    // Entries are not reloaded here; the new default counts from the next Load or Set.
    AssignOrErase(m_defaultTexts, name, std::move(text));
}

Any Store::EffectiveDefault(std::u16string_view name, const Entry& entry) const {
    const auto text = m_defaultTexts.find(name);
    if (text == m_defaultTexts.end())
        return entry.defaultValue;
    // A default text that cannot be converted gives way to the registered default.
    return Converted(*entry.policy, text->second).value_or(entry.defaultValue);
}

void Store::Load(std::u16string_view name, Entry& entry) const {
    const auto text = m_savedTexts.find(name);
    if (text == m_savedTexts.end()) {
        // Without a saved text even the default is not offered: Read gives nullopt until Set or
        // SetText supplies an accepted value.
        entry.usable = false;
        return;
    }
    const Any fallback = EffectiveDefault(name, entry);
    const std::optional<Any> converted = Converted(*entry.policy, text->second);
    entry.value = converted.value_or(fallback);
    // The fallback is usable without validation: with a default of 5, the saved text "abc" gives
    // an unsigned preference 5. Only converted text has to pass the validator.
    entry.usable = !converted || entry.validator->Validate(entry.value, fallback);
}

}  // namespace TamPref
