// Making, reading and comparing colours.
#include "vekplatform/color/color_spec.h"

#include <utility>

#include "color/ordering.h"
#include "color/process_color.h"
#include "color/separation.h"
#include "vekplatform/color/device_n.h"
#include "vekplatform/color/palette_manager.h"

using namespace vek::color;

// The build stops when a new member or a different layout changes the size, so that code relying
// on it can be looked at first.
static_assert(sizeof(CLR_COLORSPEC) == 40);

namespace {

// Where the spot types keep their density.
constexpr int kSpotDensityWord = 1;
// A user ink has red, green and blue in bytes 0 to 2, so its density comes after them. A named ink
// has it in byte 2, and the other spot types use the whole word in bytes 2 and 3.
constexpr size_t kUserInkDensityByte = 3;
constexpr size_t kNamedInkDensityByte = 2;

/// Channel 0 (blue), 1 (green) or 2 (red).
uint8_t RgbChannel(const CLR_COLORSPEC& color, size_t channel) {
    const CLR_COLORSPEC::Value& value = color.GetValue();
    switch (color.GetType()) {
        case ClrColorType::Rgb:
        case ClrColorType::Bgra: return value[channel];
        case ClrColorType::Rgba:
        // These two are stored as R, G, B, hence the reversed index.
        case ClrColorType::UserInk: return value[2 - channel];
        // The 16-bit channels lie in words 1 to 3, low byte first. This picks their high bytes: 3
        // for blue, 5 for green and 7 for red.
        case ClrColorType::Rgb16: return value[3 + 2 * channel];
        default: return 0;
    }
}

// Returns the byte in the scale of its type, without conversion, and 0 for types without these
// inks.
uint8_t InkChannel(const CLR_COLORSPEC& color, size_t channel) {
    const bool hasInks = color.IsCMYK() || color.IsRegistration() || color.GetType() == ClrColorType::Cmy;
    return hasInks ? color.GetValue()[channel] : 0;
}

// Tells whether two spots are the same ink whatever their densities. The colours are taken by
// value because both densities are overwritten for the comparison.
bool SpotsAreSimilar(CLR_COLORSPEC first, CLR_COLORSPEC second) {
    first.SetDensity(kFullPercent);
    second.SetDensity(kFullPercent);
    if (first == second)
        return true;

    const WClrPaletteEntry* firstEntry = WClrPaletteMgr::Instance()->FindEntry(first);
    const WClrPaletteEntry* secondEntry = WClrPaletteMgr::Instance()->FindEntry(second);
    // The same name in two palettes counts as the same ink. Empty names do not, or all unnamed
    // entries would match each other.
    if (firstEntry && secondEntry)
        return firstEntry == secondEntry || (!firstEntry->name.empty() && firstEntry->name == secondEntry->name);

    // A user ink is its RGB value, whatever palette it was picked from.
    return first.GetType() == ClrColorType::UserInk && second.GetType() == ClrColorType::UserInk &&
           first.GetValue() == second.GetValue();
}

}  // namespace

CLR_COLORSPEC::CLR_COLORSPEC(CLR_COLORSPEC&& other) noexcept {
    *this = std::move(other);
}

// NOLINTNEXTLINE(bugprone-unhandled-self-assignment): a colour's own DeviceN part is kept, the rest copies itself
CLR_COLORSPEC& CLR_COLORSPEC::operator=(const CLR_COLORSPEC& other) {
    // Each colour owns its DeviceN part, so equal pointers mean that both have none or that this
    // is a self-assignment; nothing is copied then. In the last step the new part is complete
    // before the old one is deleted.
    m_type = other.m_type;
    m_paletteType = other.m_paletteType;
    m_value = other.m_value;
    m_paletteGuid = other.m_paletteGuid;
    // Last, because `other` may be a plate colour of the DeviceN colour that goes.
    if (m_deviceN != other.m_deviceN)
        delete std::exchange(m_deviceN, other.m_deviceN ? new WClrColorDeviceN(*other.m_deviceN) : nullptr);
    return *this;
}

// `other` is emptied before this colour takes the pointer. If both are the same object, the
// pointer is cleared and put back, and the delete gets null.
void CLR_COLORSPEC::TakeDeviceN(CLR_COLORSPEC& other) noexcept {
    delete std::exchange(m_deviceN, std::exchange(other.m_deviceN, nullptr));
}

void CLR_COLORSPEC::DropDeviceN() noexcept {
    delete std::exchange(m_deviceN, nullptr);
}

// The arguments are in R, G, B order but the bytes are stored as B, G, R, unlike those of
// MakeRGBA.
CLR_COLORSPEC CLR_COLORSPEC::MakeRGB(uint8_t red, uint8_t green, uint8_t blue) {
    return {ClrColorType::Rgb, {blue, green, red}};
}

CLR_COLORSPEC CLR_COLORSPEC::MakeRGBA(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    return {ClrColorType::Rgba, {red, green, blue, alpha}};
}

CLR_COLORSPEC CLR_COLORSPEC::MakeBGRA(uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha) {
    return {ClrColorType::Bgra, {blue, green, red, alpha}};
}

// Red is the low byte and the top byte is ignored: 0x00C08040 is red 64, green 128, blue 192.
CLR_COLORSPEC CLR_COLORSPEC::FromCOLORREF(uint32_t deviceColor) {
    return MakeRGB(static_cast<uint8_t>(deviceColor), static_cast<uint8_t>(deviceColor >> 8),
                   static_cast<uint8_t>(deviceColor >> 16));
}

// Takes percentages, as SetCMYKBlack shows with kFullPercent; MakeCMYK255 below takes bytes up to
// 255.
CLR_COLORSPEC CLR_COLORSPEC::MakeCMYK(uint8_t cyan, uint8_t magenta, uint8_t yellow, uint8_t black) {
    return {ClrColorType::Cmyk, {cyan, magenta, yellow, black}};
}

CLR_COLORSPEC CLR_COLORSPEC::MakeCMYK255(uint8_t cyan, uint8_t magenta, uint8_t yellow, uint8_t black) {
    return {ClrColorType::Cmyk255, {cyan, magenta, yellow, black}};
}

CLR_COLORSPEC CLR_COLORSPEC::MakeGRAY(uint8_t level) {
    return {ClrColorType::Gray, {level}};
}

// Any value other than 0 is stored as 1, which GetGray reads as kFull.
CLR_COLORSPEC CLR_COLORSPEC::MakeBW(uint32_t value) {
    return {ClrColorType::BlackWhite, {static_cast<uint8_t>(value != 0)}};
}

// The inks start at byte 2, after two zero bytes, which puts black in byte 7. The order of the
// arguments is the order in memory.
CLR_COLORSPEC CLR_COLORSPEC::MakeHEX(uint8_t yellow, uint8_t orange, uint8_t magenta, uint8_t cyan, uint8_t green,
                                     uint8_t black) {
    return {ClrColorType::SixInk, {0, 0, yellow, orange, magenta, cyan, green, black}};
}

// The type has to be set before SetDensity, which uses it to find the place of the density and
// does nothing for a colour that is no spot.
CLR_COLORSPEC CLR_COLORSPEC::MakePANTONE(uint16_t id, uint16_t density) {
    CLR_COLORSPEC spot(ClrColorType::PaletteSpot, {});
    spot.SetPaletteType(kSpotPalette);
    spot.SetValueWord(0, id);
    spot.SetDensity(density);
    return spot;
}

CLR_COLORSPEC CLR_COLORSPEC::MakeREGCOLOR() {
    return {ClrColorType::Registration, {kFullPercent, kFullPercent, kFullPercent, kFullPercent}};
}

// The new object belongs to the colour; assigning to the colour or DropDeviceN deletes it.
CLR_COLORSPEC CLR_COLORSPEC::MakeDEVICEN(WClrColorDeviceN color) {
    CLR_COLORSPEC result(ClrColorType::DeviceN, {});
    result.m_deviceN = new WClrColorDeviceN(std::move(color));
    return result;
}

// White is the bare paper of the type's model. A type without a model gets CMYK without ink, so
// the result may be of another type than asked for.
CLR_COLORSPEC CLR_COLORSPEC::MakeWhite(ClrColorType type) {
    const std::optional<ColorModel> model = ModelOf(type);
    return model ? Encode({*model, Paper(*model)}, type) : MakeCMYK(0, 0, 0, 0);
}

void CLR_COLORSPEC::SetCMYKBlack() {
    *this = MakeCMYK(0, 0, 0, kFullPercent);
}

// `index` counts 16-bit words, so 0 to 3 fit the eight bytes. The low byte comes first whatever
// the machine's own order: word 1 with the value 0x0132 is 0x32 in byte 2 and 0x01 in byte 3.
uint16_t CLR_COLORSPEC::GetValueWord(int index) const {
    const size_t low = 2 * static_cast<size_t>(index);
    return static_cast<uint16_t>(m_value[low] | m_value[low + 1] << 8);
}

void CLR_COLORSPEC::SetValueWord(int index, uint16_t word) {
    const size_t low = 2 * static_cast<size_t>(index);
    m_value[low] = static_cast<uint8_t>(word);
    m_value[low + 1] = static_cast<uint8_t>(word >> 8);
}

uint8_t CLR_COLORSPEC::GetRed() const {
    return RgbChannel(*this, 2);
}

uint8_t CLR_COLORSPEC::GetGreen() const {
    return RgbChannel(*this, 1);
}

uint8_t CLR_COLORSPEC::GetBlue() const {
    return RgbChannel(*this, 0);
}

// Types that store no alpha count as opaque.
uint8_t CLR_COLORSPEC::GetAlpha() const {
    return m_type == ClrColorType::Rgba || m_type == ClrColorType::Bgra ? m_value[3] : kFull;
}

// Grey levels are brought to a byte: Gray16 gives its high byte, and black and white is kFull if
// any of its four bytes is set.
uint8_t CLR_COLORSPEC::GetGray() const {
    switch (m_type) {
        case ClrColorType::Gray: return m_value[0];
        case ClrColorType::Gray16: return m_value[1];
        case ClrColorType::BlackWhite: return GetValueWord(0) || GetValueWord(1) ? kFull : 0;
        default: return 0;
    }
}

uint8_t CLR_COLORSPEC::GetCyan() const {
    return InkChannel(*this, 0);
}

uint8_t CLR_COLORSPEC::GetMagenta() const {
    return InkChannel(*this, 1);
}

uint8_t CLR_COLORSPEC::GetYellow() const {
    return InkChannel(*this, 2);
}

uint8_t CLR_COLORSPEC::GetBlack() const {
    return InkChannel(*this, 3);
}

int CLR_COLORSPEC::GetHEXBlack() const {
    return m_type == ClrColorType::SixInk ? ByteToPercent(m_value[kSixInkOffset + kSixBlack]) : 0;
}

// A colour that is no spot counts as full density, so callers need not ask first. Stored values
// above kFullPercent are capped when read.
uint16_t CLR_COLORSPEC::GetDensity() const {
    if (!IsSpot())
        return kFullPercent;
    const uint16_t stored = m_type == ClrColorType::UserInk    ? m_value[kUserInkDensityByte]
                            : m_type == ClrColorType::NamedInk ? m_value[kNamedInkDensityByte]
                                                               : GetValueWord(kSpotDensityWord);
    return std::min<uint16_t>(stored, kFullPercent);
}

// Limits the value first, so -5 becomes 0 and 150 becomes 100. Other colours than spots are left
// alone. For the types with a density word the high byte is cleared too.
void CLR_COLORSPEC::SetDensity(int percent) {
    const auto density = static_cast<uint8_t>(std::clamp(percent, 0, kFullPercent));
    if (m_type == ClrColorType::UserInk)
        m_value[kUserInkDensityByte] = density;
    else if (m_type == ClrColorType::NamedInk)
        m_value[kNamedInkDensityByte] = density;
    else if (IsSpot())
        SetValueWord(kSpotDensityWord, density);
}

bool CLR_COLORSPEC::IsPantoneTransWhite() const {
    const WClrPaletteEntry* entry = WClrPaletteMgr::Instance()->FindEntry(*this);
    return entry && entry->transparentWhite;
}

// An ordering by type, palette type, value bytes, palette GUID and finally the DeviceN parts, each
// looked at only if all before are equal. The last step needs both colours to have such a part
// when this one does, so the type and the part must be kept in step.
int CLR_COLORSPEC::CompareTo(const CLR_COLORSPEC& other) const {
    const ClrColorType type = GetType();
    const ClrColorType otherType = other.GetType();
    if (const int order =
            Compare(std::tie(type, m_paletteType, m_value), std::tie(otherType, other.m_paletteType, other.m_value)))
        return order;
    if (m_paletteGuid != other.m_paletteGuid)
        return Compare(m_paletteGuid, other.m_paletteGuid);
    return m_deviceN ? m_deviceN->CompareTo(*other.m_deviceN) : 0;
}

// White means that nothing is printed: each DeviceN plate is at its paper value, a spot has
// density 0, and any other colour is opaque with the channels of bare paper. A colour that cannot
// be decoded is not white.
bool IsColorWhite(const CLR_COLORSPEC& color) {
    if (const WClrColorDeviceN* inks = color.GetDeviceN()) {
        const std::vector<int32_t> paper = PaperComponents(inks->GetColorSpace());
        return std::ranges::equal(inks->GetComponents(), paper);
    }
    // Even a white spot is an ink, and needs its plate.
    if (color.IsSpot())
        return color.GetDensity() == 0;
    const std::optional<ProcessColor> decoded = Decode(color);
    return decoded && decoded->alpha == kFull && decoded->channels == Paper(decoded->model);
}

// Looser than ==. Two spots match whatever their densities, and two registration colours match
// always. Colours with a model are compared after decoding, so different types of one model can
// match, such as opaque RGB and RGBA. Where decoding is not possible, only equal colours match.
bool ColorsAreSimilar(const CLR_COLORSPEC& first, const CLR_COLORSPEC& second) {
    if (first.IsSpot() && second.IsSpot())
        return SpotsAreSimilar(first, second);
    if (first.IsRegistration() && second.IsRegistration())
        return true;
    if (!ModelOf(first.GetType()) || !ModelOf(second.GetType()))
        return first == second;

    const std::optional<ProcessColor> one = Decode(first);
    const std::optional<ProcessColor> other = Decode(second);
    if (!one || !other)
        return first == second;
    return one->model == other->model && one->channels == other->channels && one->alpha == other->alpha;
}

// The number of leading value bytes that the type uses. SixInk and Rgb16 need all 8 because their
// channels start at byte 2. DeviceN has 0, as its components are in a separate object.
int GetColorValueSize(ClrColorType type) {
    using enum ClrColorType;
    switch (type) {
        case Invalid:
        case DeviceN: return 0;
        case Gray: return 1;
        case Index:
        case Gray16: return 2;
        case Cmy:
        case Rgb:
        case Yiq:
        case Lab:
        case LabOffset:
        case Xyz:
        case NamedInk: return 3;
        case PaletteSpot:
        case SpotHex:
        case Spot:
        case UserInk:
        case Registration:
        case Cmyk:
        case Cmyk255:
        case Cmyk255Alt:
        case Hsb:
        case Hls:
        case BlackWhite:
        case Rgba:
        case Bgra: return 4;
        case SixInk:
        case Rgb16: return 8;
    }
    // Reached only by a number that is none of the listed types, such as one cast from an integer.
    return -1;
}
