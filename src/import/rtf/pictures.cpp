// Pictures in the text: each is drawn as an inline object below the one before it, and starts again at the top of
// the text area when the area has no room left. A tag lets a document carry two forms of one picture, drawn once.
#include <algorithm>

#include "reader.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/decode.h"
#include "vekgfx/image/drawing.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/raster/dib.h"
#include "vekplatform/raster/types.h"

namespace vek::rtf {
namespace {

using Kind = CRTF_Properties::PictureKind;

int32_t Scaled(int32_t length, int32_t percent) {
    const int64_t scale = percent == 0 ? 100 : percent;
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{length} * scale / 100, INT32_MIN, INT32_MAX));
}

int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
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
    const Kind kind = picture.pictureKind;
    // Metafiles are played by importers of their own, which this reader does not reach; Macintosh pictures and
    // device-dependent bitmaps have no reader at all. They are passed over.
    if (kind != Kind::Png && kind != Kind::Jpeg && kind != Kind::DeviceIndependentBitmap) {
        picture.ResetPicture();
        return true;
    }
    const udi::ImagePtr image = Decode(kind, token.data);
    if (!image)
        return false;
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

    m_port->ObjectConductor(kMsgBeginInlinePicture, &m_frameInfo);
    const tagRECT destination = place;
    const bool drawn = UDIUTLDrawImageFromUDIIMG(m_port, image.get(), &destination, nullptr) == UDIRC_OK;
    m_port->ObjectConductor(kMsgEndInlinePicture, &m_frameInfo);
    if (drawn && tag != 0)
        m_pictures.emplace(tag, destination);
    if (!BeginTextStream())
        return false;
    if (!drawn)
        return false;
    picture.ResetPicture();
    return true;
}

}  // namespace vek::rtf
