// The version and name of the writing application, which display lists record.
#pragma once

#include <cstdint>
#include <string_view>

namespace TamBoxInfo {

constexpr uint32_t GetVersionMajor() {
    return 1;
}
constexpr uint32_t GetVersionMinor() {
    return 0;
}
constexpr uint32_t GetVersionSKU() {
    return 0;
}
constexpr uint32_t GetVersionBuild() {
    return 1;
}

}  // namespace TamBoxInfo

namespace ApplicationInfo::Settings {

constexpr std::u16string_view GetProductText() {
    return u"VekGfx 1.0";
}

}  // namespace ApplicationInfo::Settings
