// Pictures in the text: each is drawn as an inline object below the one before it, and starts again at the top of
// the text area when the area has no room left. A tag lets a document carry two forms of one picture, drawn once.
#include <algorithm>
#include <memory>
#include <span>
#include <type_traits>

#include "import/metafile/wmf/bits.h"
#include "reader.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/decode.h"
#include "vekgfx/image/drawing.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/import/metafile.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/region.h"
#include "vekgfx/port/state_calls.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/raster/types.h"

namespace vek::rtf {
namespace {

using Kind = CRTF_Properties::PictureKind;

int32_t Scaled(int32_t length, int32_t percent) {
    const int64_t scale = percent == 0 ? 100 : percent;
    return Saturate(int64_t{length} * scale / 100);
}

/// An image handle of the picture's bytes; null when they do not decode.
udi::ImagePtr Decode(Kind kind, const std::vector<uint8_t>& bytes) {
    const auto size = static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX));
    switch (kind) {
        case Kind::Png: return udi::ImagePtr(ConvertPNGToImage(bytes.data(), size));
        case Kind::Jpeg: return udi::ImagePtr(ConvertJPGToImage(bytes.data(), size));
        case Kind::DeviceIndependentBitmap: {
            _RIMAGE* raster = RIPCreateImageFromDIB_New(bytes);
            if (!raster)
                return nullptr;
            UDIIMG* image = UDIIMGCreateFromPEXIMG(raster, nullptr);
            if (!image)
                RIPDestroyImage(raster);
            return udi::ImagePtr(image);
        }
        default: return nullptr;
    }
}

/// Whether the picture is a classic metafile that can be played: its type word, behind a placeable head when it has
/// one, is 1 (in memory) or 2 (on disk).
bool IsPlayableWmf(std::span<const uint8_t> bytes) {
    const std::span<const uint8_t> metafile = SkipPlaceableHead(bytes);
    if (metafile.size() < 2)
        return false;
    const uint32_t type = metafile[0] | uint32_t{metafile[1]} << 8;
    return type == 1 || type == 2;
}

struct DeleteEnhancedMetafile {
    void operator()(HENHMETAFILE metafile) const { DeleteEnhMetaFile(metafile); }
};
using EnhancedMetafilePtr = std::unique_ptr<std::remove_pointer_t<HENHMETAFILE>, DeleteEnhancedMetafile>;

}  // namespace

bool CRTF_Reader::DrawPicture(const CRTF_Token& token) {
    CRTF_Properties& picture = Current();
    const uint32_t tag = picture.blipTag;
    if (tag != 0 && m_pictures.contains(tag)) {
        picture.ResetPicture();
        return SkipGroup();
    }
    if (!MakeTextReady())
        return false;
    // A cell merged into the one before has no place for its content.
    if (m_table && m_table->discardingText) {
        picture.ResetPicture();
        return true;
    }
    const Kind kind = picture.pictureKind;
    const bool metafile = kind == Kind::EnhancedMetafile || kind == Kind::WindowsMetafile;
    // Macintosh pictures and device-dependent bitmaps have no reader; classic metafiles of another type cannot be
    // played. They are passed over.
    if ((!metafile && kind != Kind::Png && kind != Kind::Jpeg && kind != Kind::DeviceIndependentBitmap) ||
        (kind == Kind::WindowsMetafile && !IsPlayableWmf(token.data))) {
        picture.ResetPicture();
        return true;
    }
    udi::ImagePtr image;
    EnhancedMetafilePtr enhanced;
    if (kind == Kind::EnhancedMetafile) {
        enhanced.reset(SetEnhMetaFileBits(token.data));
        if (!enhanced)
            return false;
    } else if (kind != Kind::WindowsMetafile) {
        image = Decode(kind, token.data);
        if (!image)
            return false;
    }
    if (!EndTextStream())
        return false;

    const int32_t width = Scaled(picture.goalWidth, picture.scaleX);
    const int32_t height = Scaled(picture.goalHeight, picture.scaleY);
    tagRECT& place = m_frameInfo.pictureRect;
    place.left = width / 2 - width;
    place.right = width / 2;
    place.top = place.bottom;
    place.bottom = Saturate(int64_t{place.top} - height);
    m_frameInfo.pictureWrapped = 0;
    if (place.bottom < m_frameInfo.textArea.bottom) {
        place.top = m_frameInfo.textArea.top;
        place.bottom = Saturate(int64_t{place.top} - height);
        m_frameInfo.pictureWrapped = 1;
    }

    // A metafile may draw beyond its frame; the picture's rectangle, less its crops, holds it.
    if (metafile) {
        UDIRGN clip = UDIRGN::OfRect({0, 0, 0, 0});
        clip.rect = {Saturate(int64_t{place.top} + picture.cropTop), Saturate(int64_t{place.left} + picture.cropLeft),
                     Saturate(int64_t{place.bottom} + picture.cropBottom),
                     Saturate(int64_t{place.right} + picture.cropRight)};
        UDIAddClippingRegion(m_port, &clip, kClipModeReplace, 1, UDICLIPALIASING{});
    }
    // In a table the picture is recorded with the cell, and its brackets travel beside the recording.
    CRTF_DisplayListCache* const recording = m_table ? m_table->writer.CacheRecordedBy(m_port) : nullptr;
    if (recording)
        recording->pictures.push_back({recording->streamEnds, metafile, m_frameInfo});
    else
        m_port->ObjectConductor(kMsgBeginInlinePicture, &m_frameInfo);
    const tagRECT destination = place;
    bool drawn = false;
    if (kind == Kind::WindowsMetafile)
        drawn = WMF2UDI_PlayWMFBits(m_port, token.data, &destination) == 0;
    else if (enhanced)
        drawn = EMF2UDI_PlayEMFFromEnhMetaFileHandle(m_port, enhanced.get(), &destination, 1) == 0;
    else
        drawn = UDIUTLDrawImageFromUDIIMG(m_port, image.get(), &destination, nullptr) == UDIRC_OK;
    if (!recording)
        m_port->ObjectConductor(kMsgEndInlinePicture, &m_frameInfo);
    if (drawn && tag != 0)
        m_pictures.emplace(tag, destination);
    if (metafile)
        UDIRemoveLastClippingRegion(m_port);
    if (!(CellTextOpen() ? OpenCellStream() : BeginTextStream()))
        return false;
    if (!drawn)
        return false;
    picture.ResetPicture();
    return true;
}

}  // namespace vek::rtf
