/*
 * Both functions record one filled rectangle, close the recorder to get a metafile handle, copy
 * its bits out and delete the handle, so only plain bytes reach the caller.
 */
#include "support/platform/recorded_metafiles.h"

#include "vekplatform/dc/constants.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/dc/objects.h"

namespace support {

namespace {

void DrawRectangle(HDC dc, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ previous = SelectObject(dc, brush);
    Rectangle(dc, 10, 10, 60, 40);
    // The brush has to leave the device context before it is deleted, since GDI keeps an object
    // that is still selected.
    SelectObject(dc, previous);
    DeleteObject(brush);
}

}  // namespace

std::vector<uint8_t> RecordedWmf(COLORREF color) {
    HDC dc = CreateMetaFileW();
    // The mode comes first, because GDI ignores window extents under a fixed mode such as MM_TEXT.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0);
    SetWindowExtEx(dc, 100, 100);
    DrawRectangle(dc, color);
    HMETAFILE metafile = CloseMetaFile(dc);
    // Without a buffer the call answers the size, which the second call then fills.
    std::vector<uint8_t> bytes(GetMetaFileBitsEx(metafile, {}));
    GetMetaFileBitsEx(metafile, bytes);
    DeleteMetaFile(metafile);
    return bytes;
}

std::vector<uint8_t> RecordedEmf(COLORREF color) {
    const tagRECT frame{0, 0, 100, 100};
    HDC dc = CreateEnhMetaFileW(nullptr, &frame, {});
    DrawRectangle(dc, color);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    std::vector<uint8_t> bytes(GetEnhMetaFileBits(metafile, {}));
    GetEnhMetaFileBits(metafile, bytes);
    DeleteEnhMetaFile(metafile);
    return bytes;
}

}  // namespace support
