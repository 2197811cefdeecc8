// Saving and loading the XML form of a colour context.
#include "core/color_context_xml.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>

#include "vekplatform/color/color_profile.h"
#include "vekplatform/host/singleton.h"

namespace {

using ColorSystem::ColorContext;
using Name = std::u16string_view;

// Converts a colour context to an XML element and back. Enumerations travel as names whose place
// in a table is their value, so both directions share the same tables. Saving removes the old
// element before it writes the new one. Loading sets profiles as it meets them, and sets the model
// and intent only at the end, when both are known.
constexpr Name kContextElement = u"ColorContext";
constexpr Name kProfileElement = u"ColorProfile";
constexpr Name kModelElement = u"ColorModel";
constexpr Name kIntentElement = u"RenderingIntent";
constexpr Name kIdAttribute = u"id";

// In the order of the enumerations' values.
constexpr Name kModelNames[] = {u"Rgb", u"Cmyk",       u"Grayscale", u"Lab",     u"Cmy",         u"Hls",
                                u"Hsv", u"Hexachrome", u"Spot",      u"Indexed", u"Registration"};
// The order is part of the conversion: moving a name changes the value that it loads as.
constexpr Name kIntentNames[] = {u"Perceptual", u"RelativeColorimetric", u"Saturation", u"AbsoluteColorimetric"};

template <class Enum>
Name NameOf(Enum value, std::span<const Name> names) {
    // A value outside the table, a negative one included, gives an empty name.
    return static_cast<size_t>(value) < names.size() ? names[static_cast<size_t>(value)] : Name();
}

template <class Enum>
std::optional<Enum> ValueNamed(Name name, std::span<const Name> names) {
    // The match is exact, and the position becomes the value: "Lab" is found at 3 and loads as the
    // enumerator of value 3.
    const auto found = std::ranges::find(names, name);
    return found == names.end() ? std::nullopt : std::optional(static_cast<Enum>(found - names.begin()));
}

/// The first child of that name and, unless `id` is empty, that id.
WXmlNode FindChild(const WXmlNode& parent, Name name, Name id = {}) {
    for (const WXmlNode& child : parent.GetChildren(name)) {
        if (id.empty() || child.GetAttribute(kIdAttribute) == id)
            return child;
    }
    return {};
}

WXmlNode AddChild(const WXmlNode& parent, Name name, Name id = {}) {
    const WXmlNode child = parent.AppendChild(name);
    // An empty id writes no attribute, and a failed one gives an empty node in place of the child.
    return id.empty() || child.SetAttribute(kIdAttribute, id) ? child : WXmlNode();
}

/// Returns whether the last profile was known. Files that name a missing profile before it still load.
bool LoadProfiles(const WXmlNode& element, ColorContext& context, bool& allKnown) {
    const auto& profiles = TamUtils::Singleton<ColorSystem::ColorProfileManager>::GetInstance();
    // Of elements with the same id the first one speaks for all, and an empty id matches any.
    std::map<std::u16string, ColorSystem::ColorProfilePtr> profileOfId;
    // An element without any profiles counts as known.
    bool known = true;
    for (const WXmlNode& child : element.GetChildren(kProfileElement)) {
        const ColorSystem::ColorProfilePtr named = profiles.GetColorProfile(child.GetText());
        allKnown = allKnown && named != nullptr;
        // Only the first element gets in here, as later calls find the key taken. An element with
        // an empty id thus resolves to the first profile, whatever its own text names.
        profileOfId.try_emplace(u"", named);
        const auto& profile = profileOfId.try_emplace(child.GetAttribute(kIdAttribute), named).first->second;
        // Overwritten in every round, so the last element decides. It judges the profile found by
        // id, while allKnown judges the element's own name.
        known = profile != nullptr;
        if (known)
            context.SetColorProfile(*profile);
    }
    return known;
}

bool LoadContext(const WXmlNode& parent, ColorContext& context, Name id, bool& allKnown) {
    const WXmlNode element = FindChild(parent, kContextElement, id);
    if (!element.IsValid() || !LoadProfiles(element, context, allKnown))
        return false;

    const auto model = ValueNamed<ColorSystem::ColorModel>(FindChild(element, kModelElement).GetText(), kModelNames);
    const auto intent =
        ValueNamed<ColorSystem::RenderingIntent>(FindChild(element, kIntentElement).GetText(), kIntentNames);
    // Both are checked before either is set, so an unknown intent cannot leave a new model behind.
    if (!model || !intent)
        return false;
    context.SetBlendingColorModel(*model);
    context.SetRenderingIntent(*intent);
    return true;
}

}  // namespace

bool SaveColorContextToXml(const WXmlNode& parent, const ColorContext& context, Name id) {
    // With an empty id this finds the first context element, whatever id that one has.
    parent.RemoveChild(FindChild(parent, kContextElement, id));
    const WXmlNode element = AddChild(parent, kContextElement, id);
    for (const ColorSystem::ColorProfilePtr& profile : context.GetColorProfiles()) {
        // The model's name serves as the id that loading uses to tell the profiles apart.
        const Name model = NameOf(profile->GetColorModel(), kModelNames);
        if (!AddChild(element, kProfileElement, model).SetText(profile->GetName()))
            return false;
    }
    return AddChild(element, kModelElement).SetText(NameOf(context.GetBlendingColorModel(), kModelNames)) &&
           AddChild(element, kIntentElement).SetText(NameOf(context.GetRenderingIntent(), kIntentNames));
}

bool LoadColorContextFromXml(const WXmlNode& parent, ColorContext& context, Name id, bool* allProfilesKnown) {
    bool allKnown = true;
    const bool loaded = LoadContext(parent, context, id, allKnown);
    // Also written when loading fails; it stays true if no profile was looked up.
    if (allProfilesKnown)
        *allProfilesKnown = allKnown;
    return loaded;
}
