// Classic metafiles are played under a viewport that spans the target; enhanced ones carry their own frame.
#include "backend/gdi/metafile_play.h"

#include <algorithm>
#include <array>
#include <vector>

#include "vekgfx/core/payload/images.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/metafile_format.h"
#include "vekplatform/io/byte_reader.h"
#include "vekplatform/io/stream.h"

namespace VekGfx::gdi {

namespace {

// Plays metafiles, from a path or a handle, into a rectangle of a device context, and hands
// converted copies on to a lower port. Classic ones are stretched by moving the viewport inside a
// saved context state; enhanced ones get an ordered device rectangle instead. The play functions
// consume the metafile they play: it is deleted even when the context or target is null.
constexpr size_t kBlockSize = 8192;

/// The file's metafile without its placeable header, if it has one. Null when the file is short or unreadable.
HMETAFILE LoadClassicMetaFile(const char16_t* path) {
    const TamUtils::Stream stream = TamUtils::FileStream::OpenForRead(path);
    std::vector<uint8_t> bytes;
    std::array<uint8_t, kBlockSize> block{};
    for (size_t read = 0; (read = stream.Read(block.data(), block.size())) > 0;)
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(read));
    if (bytes.size() < 4)
        return nullptr;
    // The size check above guarantees the four bytes that U32 reads for the key.
    vek::ByteReader reader(bytes);
    const bool placeable = reader.U32() == kPlaceableMetafileKey;
    const size_t start = placeable ? sizeof(PLACEABLEHEADER) : 0;
    if (bytes.size() < start + sizeof(METAHEADER))
        return nullptr;
    // SetMetaFileBitsEx expects the data to begin at the METAHEADER, so a placeable header has to
    // be skipped.
    return SetMetaFileBitsEx(std::span(bytes).subspan(start));
}

/// Smaller coordinates first, each divided by `divisor`.
tagRECT Ordered(const tagRECT& rect, int32_t divisor) {
    // With divisor 100, left 2500 and right 500 become left 5 and right 25. Integer division drops
    // the remainder, so 199 becomes 1.
    return {std::min(rect.left, rect.right) / divisor, std::min(rect.top, rect.bottom) / divisor,
            std::max(rect.left, rect.right) / divisor, std::max(rect.top, rect.bottom) / divisor};
}

/// Plays the metafile over a rectangle in document units, and deletes it.
bool PlayEnhMetaFileOver(__CGIDC* dc, HENHMETAFILE metafile, const tagRECT* target, int32_t divisor) {
    bool played = false;
    if (dc && target) {
        tagRECT device = Ordered(*target, divisor);
        CgiLPtoDP(dc, device);
        played = PlayEnhMetaFile(vek::HandleOf(dc), metafile, device);
    }
    DeleteEnhMetaFile(metafile);
    return played;
}

}  // namespace

bool PlayMetaFileIntoDC(__CGIDC* dc, const char16_t* path, HMETAFILE metafile, const tagRECT* target) {
    if (path)
        metafile = LoadClassicMetaFile(path);
    if (!metafile)
        return false;
    bool played = false;
    if (dc && target) {
        std::array<tagPOINT, 2> corners{tagPOINT{target->left, target->top}, tagPOINT{target->right, target->bottom}};
        // The corners must be converted before the viewport is changed below, because the
        // conversion depends on the context's current mapping.
        CgiLPtoDP(dc, std::span(corners));
        const int level = CgiSaveDC(dc);
        const HDC handle = vek::HandleOf(dc);
        SetViewportOrgEx(handle, corners[0].x, corners[0].y);
        // The corners are not sorted, so a target whose right lies left of its left gives a
        // negative extent.
        SetViewportExtEx(handle, corners[1].x - corners[0].x, corners[1].y - corners[0].y);
        played = PlayMetaFile(handle, metafile);
        // Playing records can change the context's state too, so restoring the saved level undoes
        // more than the two viewport calls, also after a failed play.
        CgiRestoreDC(dc, level);
    }
    DeleteMetaFile(metafile);
    return played;
}

bool PlayEnhMetaFileIntoDC(__CGIDC* dc, const char16_t* path, HENHMETAFILE metafile, const tagRECT* target) {
    if (path)
        metafile = GetEnhMetaFileW(path);
    return metafile && PlayEnhMetaFileOver(dc, metafile, target, 100);
}

bool PlayConvertedEnhMetaFile(__CGIDC* dc, HENHMETAFILE metafile, const tagRECT* target) {
    return metafile && PlayEnhMetaFileOver(dc, metafile, target, 1);
}

UDI_RC PassOnConverted(IUDI& port, UDIMSG_TYPE id, UDI_METAFILE& copy) {
    IUDI* below = port.GetChildPort();
    if (below && copy.handle) {
        const UDI_RC result = below->ObjectConductor(id, &copy);
        return result == UDIRC_NOTHANDLED ? UDIRC_FAILED : result;
    }
    // The handle in the payload is untyped, so the message id decides which delete function fits
    // it.
    if (copy.handle && id == UDIMSG_PLAYENHMETAFILE)
        DeleteEnhMetaFile(static_cast<HENHMETAFILE>(copy.handle));
    else if (copy.handle)
        DeleteMetaFile(static_cast<HMETAFILE>(copy.handle));
    return UDIRC_FAILED;
}

}  // namespace VekGfx::gdi
