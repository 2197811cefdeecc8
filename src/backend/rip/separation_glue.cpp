// The plates of the separation port, the split of colours over them, and the rules of overprinting.
#include "backend/rip/separation_glue.h"

#include "port/queries.h"
#include "port/send.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/text.h"
#include "vekplatform/color/color_settings.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/raster/clip.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/paint.h"

using namespace VekGfx;
using Plate = DeviceN_Plate_Type;

namespace {

constexpr uint32_t kMaxThreshold = 100;

struct SeparationFormat {
    RIPType ripType;
    ClrColorType compositing;
    DeviceN_Process_Type process;
};

// A row holds the one compositing space that its port type is accepted with, and the process type
// for the plates. Gray shares the CMYK process type, and the two types with alpha share that of
// RGB.
constexpr SeparationFormat kFormats[] = {
    {kRipTypeGray, ClrColorType::Gray, DeviceN_Process_Type::Cmyk},
    {kRipTypeRgb, ClrColorType::Rgb, DeviceN_Process_Type::Rgb},
    {kRipTypeCmyk, ClrColorType::Cmyk255, DeviceN_Process_Type::Cmyk},
    {kRipTypeSixInk, ClrColorType::SixInk, DeviceN_Process_Type::SixInk},
    {kRipTypeRgba, ClrColorType::Rgba, DeviceN_Process_Type::Rgb},
    {kRipTypeBgra, ClrColorType::Bgra, DeviceN_Process_Type::Rgb},
};

// Both the port type and the compositing space must match. kRipTypeCmyk with ClrColorType::Rgb
// finds no row, and on the null the constructor returns before Open.
const SeparationFormat* FindFormat(const UDI_RIP_PORT_PARAM& params) {
    for (const SeparationFormat& format : kFormats) {
        if (format.ripType == params.ripPortType && format.compositing == params.compositingSpace)
            return &format;
    }
    return nullptr;
}

/// Where the plates of a colour lie: a spot has its own, registration has one, and anything else is process colour.
bool AddPlatesOf(WClrColorSpaceDeviceN& space, const CLR_COLORSPEC& color, const ColorSystem::ColorContext& context,
                 bool keepsInksApart) {
    // With overprinting off, the colour itself plays no part: even a spot asks for the process
    // plate, with a zero colour in the model of the space's process type.
    if (!keepsInksApart)
        return space.AddColorPlate(Plate::Process,
                                   space.GetProcessType() == DeviceN_Process_Type::Rgb
                                       ? CLR_COLORSPEC::MakeRGB(0, 0, 0)
                                       : CLR_COLORSPEC::MakeCMYK255(0, 0, 0, 0),
                                   context) >= 0;
    // No colour puts ink on no plate of its own.
    if (color.IsInvalid())
        return true;
    // These go in without a plate type, so the space itself works out which plates they need. A
    // negative index means that the plate could not be added.
    if (color.IsSpot() || color.IsDeviceN() || color.IsRegistration())
        return space.AddColorPlate(color, context) >= 0;
    return space.AddColorPlate(Plate::Process, color, context) >= 0;
}

}  // namespace

// Open comes last, after the formats, the plate space and the optional images are in place; each
// early return skips it. Values out of range are corrected in the caller's own record, which is
// why it is taken by non-const reference.
CRIPSepGlue::CRIPSepGlue(UDI_RIP_PORT_PARAM& params) : CRIPCommonGlue(params) {
    const SeparationFormat* format = FindFormat(params);
    if (!format || params.width == 0 || params.height == 0)
        return;
    if (params.overprintMode > kOverprintPlates)
        params.overprintMode = kOverprintOff;
    // A threshold above the limit is replaced by the default, not cut down to the limit: 100
    // stays, 101 becomes kDefaultBlackThreshold.
    if (params.blackOverprintThreshold > kMaxThreshold)
        params.blackOverprintThreshold = udi::RasterPortSettings::kDefaultBlackThreshold;
    params.workingHandle = nullptr;

    m_sixInk = format->ripType == kRipTypeSixInk;
    // The six inks are plates of their own; other process colours keep to one plate.
    m_space = std::make_unique<WClrColorSpaceDeviceN>(
        m_sixInk ? DeviceN_Process_Layout::Separate : DeviceN_Process_Layout::Packed, format->process);
    // Only the two types with alpha set m_flatType here; the others keep the value it was
    // initialised with.
    if (format->ripType == kRipTypeRgba)
        m_flatType = kRasterRGBA;
    else if (format->ripType == kRipTypeBgra)
        m_flatType = kRasterBGRA;

    const tagSIZE size{vek::Saturate(params.width), vek::Saturate(params.height)};
    if (params.rasterizeWithTransparency) {
        m_coverage = CreateImage(kRasterCoverage, size);
        if (!m_coverage || !AddTransparencyPlate())
            return;
    }
    if (params.overprintMode == kOverprintComposite) {
        m_composite = CreateComposite(size);
        if (!m_composite)
            return;
    }
    Open(size);
}

// The plates get m_pixels as their clip again before the result is built, so that the last clip of
// the drawing does not stay on them. If the port is not valid, workingHandle keeps the null from
// the constructor.
CRIPSepGlue::~CRIPSepGlue() {
    for (const vek::RasterPtr& plate : m_plates)
        RasterClip{.rect = m_pixels}.AttachTo(plate.get());
    if (IsPortValid())
        m_params.workingHandle = BuildResult();
}

bool CRIPSepGlue::AddTransparencyPlate() {
    const int index = m_space->AddColorPlate(Plate::SoftMask);
    if (index < 0)
        return false;
    const CLR_COLORSPEC none = CLR_COLORSPEC::MakeGRAY(0);
    vek::RasterPtr image =
        CreateImage(kRasterCoverage, {vek::Saturate(m_params.width), vek::Saturate(m_params.height)}, &none);
    if (!image)
        return false;
    // The image goes in at the index that the space gave its plate. Everywhere else m_plates[i] is
    // taken to be the image of plate i in m_space, so the two must keep the same order and length.
    m_plates.insert(m_plates.begin() + index, std::move(image));
    return true;
}

R_IMG_ENUM CRIPSepGlue::ProcessImageType() const {
    switch (m_params.ripPortType) {
        case kRipTypeRgb: return kRasterBGR;
        case kRipTypeRgba: return kRasterRGBA;
        case kRipTypeBgra: return kRasterBGRA;
        case kRipTypeGray: return kRasterGray;
        default: return kRasterCMYK;
    }
}

// The colour of a process image with nothing printed on it: full values in RGB and gray, zeros in
// the ink models. Gray is 255 here, unlike the ink plates, which start at gray 0 for no ink.
CLR_COLORSPEC CRIPSepGlue::ProcessWhite() const {
    switch (m_params.ripPortType) {
        case kRipTypeRgb: return CLR_COLORSPEC::MakeRGB(255, 255, 255);
        case kRipTypeRgba: return CLR_COLORSPEC::MakeRGBA(255, 255, 255, 255);
        case kRipTypeBgra: return CLR_COLORSPEC::MakeBGRA(255, 255, 255, 255);
        case kRipTypeGray: return CLR_COLORSPEC::MakeGRAY(255);
        case kRipTypeSixInk: return CLR_COLORSPEC::MakeHEX(0, 0, 0, 0, 0, 0);
        default: return CLR_COLORSPEC::MakeCMYK255(0, 0, 0, 0);
    }
}

// A composite goes into the record's type of RGB when it asks for one, else into that of the process plate. Spots
// that go by their CMYK numbers are printed in the process colour, and the result is converted afterwards.
vek::RasterPtr CRIPSepGlue::CreateComposite(tagSIZE size) const {
    const R_IMG_ENUM asked = m_params.compositeImageType;
    const bool byCmykNumbers =
        ColorSystem::ColorSettings::GetApplicationColorSettings().GetUseCmykPaletteNumbersForSpotColors();
    // The requested type counts only if it is one of these three. A six-ink port asked for
    // kRasterBGR gets a BGR image, but with the CMYK palette numbers in use it gets a CMYK one.
    if (!byCmykNumbers && (asked == kRasterBGR || asked == kRasterRGBA || asked == kRasterBGRA)) {
        const CLR_COLORSPEC white = asked == kRasterBGR    ? CLR_COLORSPEC::MakeRGB(255, 255, 255)
                                    : asked == kRasterRGBA ? CLR_COLORSPEC::MakeRGBA(255, 255, 255, 255)
                                                           : CLR_COLORSPEC::MakeBGRA(255, 255, 255, 255);
        return CreateImage(asked, size, &white);
    }
    const R_IMG_ENUM type = m_sixInk ? kRasterCMYK : ProcessImageType();
    const CLR_COLORSPEC white = m_sixInk ? CLR_COLORSPEC::MakeCMYK255(0, 0, 0, 0) : ProcessWhite();
    return CreateImage(type, size, &white);
}

// Of the fills, only uniform colours, fountains and the stand-in for PostScript can be separated.
int CRIPSepGlue::CanDoEffect(uint32_t effect, void* argument) {
    switch (effect) {
        case UDIEFFECT_FILL: {
            const auto* fill = static_cast<const TOV_FILL*>(argument);
            if (!fill)
                return 0;
            switch (fill->GetType()) {
                case TovFillType::None:
                case TovFillType::Uniform:
                case TovFillType::Fountain: return 1;
                case TovFillType::PostScript: return m_params.postScriptPlaceholder ? 1 : 0;
                default: return 0;
            }
        }
        // Any mode but off says yes, so kOverprintComposite does as well as separate plates.
        case kEffectSpotInks: return m_params.overprintMode != kOverprintOff ? 1 : 0;
        default: return CRIPCommonGlue::CanDoEffect(effect, argument);
    }
}

int64_t CRIPSepGlue::Request(UDI_REQUEST_TYPE id, void* a, void* b) {
    switch (id) {
        case kReqHonorsOverprint: return m_params.honorsOverprint ? 1 : 0;
        case kReqOverprintsBlack: return m_params.overprintsBlack ? 1 : 0;
        case kReqBlackOverprintThreshold:
            // When black does not overprint, the answer is 0 and nothing is written through a.
            if (!m_params.overprintsBlack)
                return 0;
            return AnswerWith(a, static_cast<int32_t>(m_params.blackOverprintThreshold));
        case kReqCompositingSpace: return AnswerWith(a, static_cast<int32_t>(m_params.compositingSpace));
        case kReqRasterPortParams:
            return DescribeSubPort(static_cast<UDI_RIP_PORT_PARAM*>(a), static_cast<const tagRECT*>(b),
                                   m_params.compositingSpace);
        case kReqAreaImage: return AnswerAreaImage(static_cast<udi::AreaImageRequest*>(a));
        default: return CRIPCommonGlue::Request(id, a, b);
    }
}

UDI_RC CRIPSepGlue::ObjectConductor(UDIMSG_TYPE id, void* payload) {
    if (!IsPortValid())
        return CRIPCommonGlue::ObjectConductor(id, payload);
    switch (id) {
        case UDIMSG_ID50:
            // The payload is a number carried in the pointer, not an address. If only
            // overprintsBlack is set, this message can turn overprinting off but never on. It is
            // answered with OK even when overprinting does not apply.
            if (OverprintApplies())
                SetOverprinting(m_params.honorsOverprint && PointerToNumber(payload) != 0);
            return UDIRC_OK;
        // The flag lasts until UDIMSG_ID55 and is passed on to the host's overprint callback,
        // which can then treat text differently.
        case UDIMSG_ID54: m_inText = true; return UDIRC_OK;
        case UDIMSG_ID55: m_inText = false; return UDIRC_OK;
        case UDIMSG_POLYCURVE: {
            const UDI_RC result = Dispatch<UDIMSG_POLYCURVE>(payload, this, &CRIPSepGlue::DrawShape);
            return result == UDIRC_NOTHANDLED ? CRIPCommonGlue::ObjectConductor(id, payload) : result;
        }
        default: return CRIPCommonGlue::ObjectConductor(id, payload);
    }
}

UDI_RC CRIPSepGlue::ClearDestination(const CLR_COLORSPEC& color) {
    // The colour may need a plate that does not exist yet, so the plates are made before the loop
    // counts them.
    if (const UDI_RC result = EnsurePlates(color); result != UDIRC_OK)
        return result;
    for (int index = 0; index < PlateCount(); ++index) {
        // The hasInk of the paint is not looked at: a plate on which the colour has no ink is
        // cleared too, with the paint found for it. A failure part way leaves the earlier plates
        // cleared.
        const std::optional<PlatePaint> paint = PaintFor(color, index);
        if (!paint)
            return UDIRC_FAILED;
        if (!RIPClearImage(&m_state, m_plates[static_cast<size_t>(index)].get(), paint->color))
            return UDIRC_FAILED;
    }
    return UDIRC_OK;
}

void CRIPSepGlue::AttachClip() {
    for (const vek::RasterPtr& plate : m_plates)
        Clip().AttachTo(plate.get());
    // The coverage image gets just the rectangle of the clip, while the plates get the clip as a
    // whole.
    if (m_coverage)
        RIPSetClipRect(m_coverage.get(), &Clip().rect);
}

bool CRIPSepGlue::PrepareClipTargets() {
    // A clip needs at least one image to work on. With no plates yet, the registration colour
    // brings one in: a plate of its own if inks are kept apart, the process plate if not.
    return !m_plates.empty() || EnsurePlates(CLR_COLORSPEC::MakeREGCOLOR()) == UDIRC_OK;
}

// Plates.

DeviceN_Plate_Type CRIPSepGlue::PlateType(int index) const {
    DeviceN_Plate_Type type = Plate::None;
    CLR_COLORSPEC color;
    m_space->GetPlate(index, type, color);
    return type;
}

_RIMAGE* CRIPSepGlue::TransparencyPlate() const {
    const int index = m_space->GetColorPlateIndex(Plate::SoftMask);
    return index >= 0 ? m_plates[static_cast<size_t>(index)].get() : nullptr;
}

_RIMAGE* CRIPSepGlue::TransparencyFor(const _RIMAGE* plate) const {
    _RIMAGE* transparency = TransparencyPlate();
    // The soft mask is never given as its own transparency, and unmergeBackgroundColor withholds
    // it from every plate.
    return transparency != plate && !m_params.unmergeBackgroundColor ? transparency : nullptr;
}

bool CRIPSepGlue::HasInkPlates() const {
    for (int index = 0; index < PlateCount(); ++index) {
        if (const Plate type = PlateType(index); type != Plate::Registration && type != Plate::SoftMask)
            return true;
    }
    return false;
}

// Adds whatever plates the colours need and keeps the images already drawn. The work is done on a
// copy of the space, so a colour that cannot be placed leaves the port as it was.
UDI_RC CRIPSepGlue::EnsurePlates(std::span<const CLR_COLORSPEC> colors) {
    WClrColorSpaceDeviceN wanted = *m_space;
    for (const CLR_COLORSPEC& color : colors) {
        if (!AddPlatesOf(wanted, color, GetColorContext(), m_params.overprintMode != kOverprintOff))
            return UDIRC_FAILED;
    }
    // The copy only ever gains plates, so an equal count means that nothing new is needed.
    if (wanted.GetNumPlates() == m_space->GetNumPlates())
        return UDIRC_OK;

    // Plates keep their order as new ones come in between, so the old ones are found in a single walk. Nothing
    // changes until every new image is there.
    const int registration = m_space->GetColorPlateIndex(Plate::Registration);
    // A borrowed pointer into m_plates. It is used only in the first loop, before any image is
    // moved out.
    const _RIMAGE* marks = registration >= 0 ? m_plates[static_cast<size_t>(registration)].get() : nullptr;
    std::span<const DeviceN_Plate> old = m_space->GetColorPlates();
    std::vector<vek::RasterPtr> plates;
    plates.reserve(static_cast<size_t>(wanted.GetNumPlates()));
    size_t next = 0;
    std::vector<size_t> kept;
    for (int index = 0; index < wanted.GetNumPlates(); ++index) {
        const DeviceN_Plate& plate = wanted.GetColorPlates()[static_cast<size_t>(index)];
        // With old plates P, B and wanted plates P, A, B, kept becomes 0, SIZE_MAX, 1: P and B
        // take their old images in the second loop, and A gets a new one here. The empty entry
        // added for an old plate only holds its place.
        if (next < old.size() && old[next].type == plate.type && old[next].color == plate.color) {
            kept.push_back(next++);
            plates.emplace_back();
            continue;
        }
        kept.push_back(SIZE_MAX);
        plates.push_back(CreatePlateImage(wanted, index, marks));
        if (!plates.back())
            return UDIRC_FAILED;
    }
    for (size_t index = 0; index < plates.size(); ++index) {
        // AttachClip reached only the plates that existed when it ran, so a new image has to be
        // given the current clip here.
        if (kept[index] != SIZE_MAX)
            plates[index] = std::move(m_plates[kept[index]]);
        else
            Clip().AttachTo(plates[index].get());
    }
    // Images and space are replaced together, since an index into one is used for the other.
    m_plates = std::move(plates);
    *m_space = std::move(wanted);
    return UDIRC_OK;
}

UDI_RC CRIPSepGlue::EnsurePlatesWith(const CLR_COLORSPEC* first, std::span<const CLR_COLORSPEC> colors) {
    if (!first)
        return EnsurePlates(colors);
    // One joint call makes the plates for all the colours or for none of them; separate calls
    // could stop half way.
    std::vector<CLR_COLORSPEC> all{*first};
    all.insert(all.end(), colors.begin(), colors.end());
    return EnsurePlates(all);
}

vek::RasterPtr CRIPSepGlue::CreatePlateImage(const WClrColorSpaceDeviceN& space, int index,
                                             const _RIMAGE* marks) const {
    const tagSIZE size{vek::Saturate(m_params.width), vek::Saturate(m_params.height)};
    DeviceN_Plate_Type type = Plate::None;
    CLR_COLORSPEC ink;
    space.GetPlate(index, type, ink);
    vek::RasterPtr image;
    if (type == Plate::Process) {
        const CLR_COLORSPEC white = ProcessWhite();
        image = CreateImage(ProcessImageType(), size, &white);
    } else {
        const CLR_COLORSPEC none = CLR_COLORSPEC::MakeGRAY(0);
        image = CreateImage(type == Plate::SoftMask ? kRasterCoverage : kRasterInk, size, &none);
    }
    if (!image || !marks || type == Plate::SoftMask)
        return image;

    // Registration marks drawn before this plate existed belong on it too: its full ink, wherever they lie.
    CLR_COLORSPEC paint;
    bool hasInk = true;
    // A fresh state with only the colour context keeps the port's current raster operation out of
    // the copy. The new image has no clip attached yet either, so marks outside the current clip
    // are carried over too.
    const _RS plain{.colorContext = m_state.colorContext};
    if (!space.GetPaintColor(paint, CLR_COLORSPEC::MakeREGCOLOR(), index, hasInk, GetColorContext()) ||
        !RIPScanTrans(&plain, image.get(), nullptr, vek::RRectAt(0, 0, size.cx, size.cy), marks, paint, kRopCopy))
        return nullptr;
    return image;
}

// Spot and registration colours keep their identity while their inks stay apart; anything else is brought into the
// compositing model first.
std::optional<CRIPSepGlue::PlatePaint> CRIPSepGlue::PaintFor(const CLR_COLORSPEC& color, int index) const {
    const bool keepsIdentity =
        m_params.overprintMode != kOverprintOff &&
        (color.IsSpot() || color.IsRegistration() || color.IsDeviceN() || color.GetType() == ClrColorType::SixInk);
    const std::optional<CLR_COLORSPEC> working =
        keepsIdentity ? std::optional(color) : ConvertColor(m_params.compositingSpace, color);
    if (!working)
        return std::nullopt;

    const Plate type = PlateType(index);
    PlatePaint paint;
    if (type == Plate::Process) {
        // The process plate takes the colour in its own model, whatever it has of other inks.
        bool hasInk = true;
        CLR_COLORSPEC separated;
        // With overprinting off there is no separation: the whole converted colour goes to the
        // process plate, and hasInk stays true.
        if (m_params.overprintMode != kOverprintOff &&
            !m_space->GetPaintColor(separated, *working, index, hasInk, GetColorContext()))
            return std::nullopt;
        const std::optional<CLR_COLORSPEC> process =
            ConvertColor(m_params.compositingSpace, m_params.overprintMode != kOverprintOff ? separated : *working);
        if (!process)
            return std::nullopt;
        paint = {*process, hasInk};
    } else if (!m_space->GetPaintColor(paint.color, *working, index, paint.hasInk, GetColorContext())) {
        return std::nullopt;
    }
    return paint;
}

bool CRIPSepGlue::OverprintApplies() const {
    return m_params.overprintMode != kOverprintOff && (m_params.honorsOverprint || m_params.overprintsBlack);
}

// Without a colour there is nothing to decide on, and nothing to show the host.
bool CRIPSepGlue::OverprintsByItself(const CLR_COLORSPEC* color) const {
    if (!color)
        return false;
    // The callback comes before the overprintsBlack test, so it can make a colour overprint even
    // with that flag off. A zero from it does not forbid anything; the black rule still decides.
    if (m_params.overprintCallback && m_params.overprintCallback->ShouldOverprint(color, m_inText ? 1 : 0) != 0)
        return true;
    if (!m_params.overprintsBlack || color->IsInvalid() || color->IsRegistration())
        return false;
    const auto threshold = static_cast<int>(m_params.blackOverprintThreshold);
    if (m_sixInk) {
        const std::optional<CLR_COLORSPEC> sixInk = ConvertColor(ClrColorType::SixInk, *color);
        return sixInk && sixInk->GetHEXBlack() >= threshold;
    }
    // The threshold itself counts as black: at 95, a level of 95 overprints and 94 does not. At 0,
    // even a colour with no black passes.
    return WClrConvert::GetBlackLevelForOverprintPurposes(*color, GetColorContext()) >= threshold;
}

// The flag and the raster operation must change together, because OverprintScope saves only the
// flag and restores both through this call.
void CRIPSepGlue::SetOverprinting(bool on) {
    m_overprinting = on;
    RIPSetROP(&m_state, on ? kRopOverprint : kRopCopy);
}

CRIPSepGlue::OverprintScope::OverprintScope(CRIPSepGlue& port, bool own, const CLR_COLORSPEC* color, bool isPiece)
    : m_port(port), m_active(port.OverprintApplies()), m_outer(port.m_overprinting), m_isPiece(isPiece) {
    if (!m_active)
        return;
    // The object's own setting counts only if the port honours overprint; the callback or the
    // black rule can turn overprinting on without it.
    const bool overprints = (port.m_params.honorsOverprint && own) || port.OverprintsByItself(color);
    port.SetOverprinting(overprints);
}

CRIPSepGlue::OverprintScope::~OverprintScope() {
    // A piece hands back the state it found, so the rest of its object goes on as before. A whole
    // object does so only if the port honours overprint. With just overprintsBlack set,
    // overprinting is off after it, and black does not carry over to the next object.
    if (m_active)
        m_port.SetOverprinting((m_isPiece || m_port.m_params.honorsOverprint) && m_outer);
}
