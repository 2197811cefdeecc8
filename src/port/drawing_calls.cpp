// The flat drawing calls: each packs its arguments into the payload of one message.
#include "vekgfx/port/drawing_calls.h"

#include "image/engine_use.h"
#include "port/guarded.h"
#include "port/handle_calls.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/interactive.h"
#include "vekgfx/core/payload/text.h"
#include "vekplatform/curve/polycurve.h"

using namespace VekGfx;

namespace {

// Turns plain function calls on a handle into messages to the port behind it. Most calls build a
// payload in place and pass it to `SendToHandle`; some build it inside `Guarded`, so that the
// construction is covered as well as the sending. No state is kept between calls, so nothing here
// checks that a begin is matched by its end. Payloads largely carry the caller's pointers, which
// must stay valid until the call returns. The helper below serves both text frame calls and
// replaces missing columns with default ones.
UDI_TEXTFRAME TextFrame(const TXT_Columns* columns, int32_t height, int32_t width, MATRIX* matrix) {
    return {.columns = columns ? *columns : TXT_Columns{}, .matrix = matrix, .height = height, .width = width};
}

}  // namespace

UDI_RC UDIBeginDocument(void* handle, const UDIDocLayoutInfo* layout) {
    return SendToHandle<UDIMSG_BEGINDOCUMENT>(handle, layout);
}

UDI_RC UDIBeginPage(void* handle) {
    // Sends the same message as `UDIBeginPageEx` but without a page structure, so a port that
    // handles it must cope with both forms.
    return SendToHandle<UDIMSG_BEGINPAGE>(handle);
}

UDI_RC UDIBeginPageEx(void* handle, const UDIBeginPageStruct* page) {
    return SendToHandle<UDIMSG_BEGINPAGE>(handle, page);
}

UDI_RC UDIEndPage(void* handle) {
    return SendToHandle<UDIMSG_ENDPAGE>(handle);
}

UDI_RC UDIBeginLayer(void* handle, const char16_t* name) {
    // The caller can give only a name, so the layer is always announced as visible and printable.
    return SendToHandle<UDIMSG_BEGINLAYER>(handle, UDIBeginLayerStruct{.name = name, .visible = 1, .printable = 1});
}

UDI_RC UDIEndLayer(void* handle) {
    return SendToHandle<UDIMSG_ENDLAYER>(handle);
}

UDI_RC UDIBeginGroup(void* handle, OBJECT_PROP* properties) {
    return SendToHandle<UDIMSG_BEGINGROUP>(handle, properties);
}

UDI_RC UDIEndGroup(void* handle) {
    return SendToHandle<UDIMSG_ENDGROUP>(handle);
}

UDI_RC UDIBeginObject(void* handle, OBJECT_PROP* properties) {
    return SendToHandle<UDIMSG_BEGINOBJECT>(handle, properties);
}

UDI_RC UDIEndObject(void* handle) {
    return SendToHandle<UDIMSG_ENDOBJECT>(handle);
}

UDI_RC UDIBeginGroupLens(void* handle, const UDIGROUPLENS* lens) {
    return SendToHandle<UDIMSG_BEGINGROUPLENS>(handle, lens);
}

UDI_RC UDIThumbnail(void* handle, void* data, int32_t size) {
    // The payload takes the pointer and the size as given; the data itself is not copied here.
    return SendToHandle<UDIMSG_THUMBNAIL>(handle, udi::Thumbnail{data, size});
}

UDI_RC UDIPlayWaveSound(void* handle, UDIWAVESOUND* sound) {
    return SendToHandle<UDIMSG_PLAYWAVESOUND>(handle, sound);
}

UDI_RC UDIModel3D(void* handle, const UDI_MODEL3D* model) {
    return SendToHandle<UDIMSG_MODEL3D>(handle, model);
}

UDI_RC UDIDrawFormObject(void* handle, TOV_HTMLFORMOBJECTDATA* data, tagRECT* bounds, int32_t hostValue) {
    return SendToHandle<UDIMSG_DRAWFORMOBJECT>(handle, UDIFORMOBJECT{data, bounds, hostValue});
}

UDI_RC UDIComment(void* handle, const UDI_COMMENTDATA::Text& author, const UDI_COMMENTDATA::Text& text,
                  const UDI_COMMENTDATA::Text& date, const tagRECT& bounds, const UDI_COMMENTDATA::Text& id,
                  const UDI_COMMENTDATA::Text& parentId) {
    // The comment is filled in field by field within the guard, so trouble while copying the texts
    // is handled like trouble while sending.
    return Guarded([&] {
        UDI_COMMENTDATA comment;
        comment.author = author;
        comment.text = text;
        comment.date = date;
        comment.bounds = bounds;
        comment.id = id;
        comment.parentId = parentId;
        return Send<UDIMSG_COMMENT>(PortOf(handle), comment);
    });
}

UDI_RC UDIPolyCurve(void* handle, DISPATTRIB* attrib, uint32_t count, const tagPOINT* points, const NODETYPE* types,
                    tagRECT* box, tagRECT* box2) {
    // One count serves both arrays, so `points` and `types` must each hold at least that many
    // entries.
    return SendToHandle<UDIMSG_POLYCURVE>(handle, UDI_POLYCURVE(attrib, count, points, types, box, box2));
}

UDI_RC UDIPolyCurve(void* handle, DISPATTRIB* attrib, const VekCrv::PolycurveT<tagPOINT>& curve, tagRECT* box,
                    tagRECT* box2) {
    // The payload gets a view of the curve and not a copy, so the curve must not change or go away
    // during the call.
    return SendToHandle<UDIMSG_POLYCURVE>(handle, UDI_POLYCURVE(attrib, curve.view(), box, box2));
}

UDI_RC UDICommentPolyCurve(void* handle, DISPATTRIB* attrib, UDI_POLYCURVEDATA* path, UDI_COMMENTDATA*) {
    // A null path is refused before its fields are read. No boxes are passed on for such a curve.
    return path ? UDIPolyCurve(handle, attrib, path->count, path->points, path->nodeTypes, nullptr, nullptr)
                : UDIRC_BADPARAM;
}

UDI_RC UDIRectangle(void* handle, DISPATTRIB* attrib, int32_t centerX, int32_t centerY, int32_t width, int32_t height,
                    int32_t cornerRadius, int32_t rotation, tagRECT* box, tagRECT* box2) {
    // Takes the rectangle by its centre, size, corner radius and rotation, where `UDISimpleRectB`
    // starts from a `tagRECT`. Both end in the same message, so a port needs one handler for the
    // two.
    const UDI_RECTANGLE rectangle(attrib, centerX, centerY, width, height, cornerRadius, rotation, box, box2);
    return SendToHandle<UDIMSG_RECTANGLE>(handle, rectangle);
}

UDI_RC UDISimpleRectB(void* handle, DISPATTRIB* attrib, tagRECT* rect, tagRECT* box, tagRECT* box2) {
    // The null test comes first because the payload is built from the rectangle.
    return rect ? SendToHandle<UDIMSG_RECTANGLE>(handle, UDI_RECTANGLE(attrib, rect, box, box2)) : UDIRC_BADPARAM;
}

UDI_RC UDIEllipse(void* handle, DISPATTRIB* attrib, int32_t centerX, int32_t centerY, int32_t width, int32_t height,
                  int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation, tagRECT* box, tagRECT* box2) {
    // The angles, the pie setting and the rotation are all plain integers in a row, so a swapped
    // pair would still compile. Keep them in the order of the constructor.
    const UDI_ELLIPSE ellipse(attrib, centerX, centerY, width, height, startAngle, endAngle, pie, rotation, box, box2);
    return SendToHandle<UDIMSG_ELLIPSE>(handle, ellipse);
}

UDI_RC UDISimpleEllipseA(void* handle, DISPATTRIB* attrib, tagRECT* rect, tagRECT* box, tagRECT* box2) {
    // Refuses a null rectangle as `UDISimpleRectB` does, and passes neither angles nor rotation.
    return rect ? SendToHandle<UDIMSG_ELLIPSE>(handle, UDI_ELLIPSE(attrib, rect, box, box2)) : UDIRC_BADPARAM;
}

UDI_RC UDIPolyCurveFill(void* handle, const tagPOINT* points, const NODETYPE* types, uint32_t count,
                        const CLR_COLORSPEC* color) {
    // Calls the port's method directly and sends no message. An override such as the one in
    // `CClipMgr` therefore sees it, while a handler in `ObjectConductor` does not.
    return Guarded([&] { return PortOf(handle).PolyCurveFill(points, types, count, color); });
}

UDI_RC UDIDrawImage(void* handle, DISPATTRIB* attrib, UDIIMG* image, uint32_t kind, tagRECT* imageRect, MATRIX* matrix,
                    tagRECT* cropRect, tagRECT* box, uint32_t fileId, const char16_t* name) {
    const UDI_IMAGE payload(attrib, {image, kind, imageRect, matrix, cropRect, fileId, name}, box);
    return Guarded([&] {
        // The port is asked before the image is sent. If it declines, the caller gets
        // UDIRC_STOPPED, which can be told apart from a failure to draw.
        return MayDrawImage(PortOf(handle), image) ? SendToHandle<UDIMSG_IMAGE>(handle, payload) : UDIRC_STOPPED;
    });
}

UDI_RC UDIBeginTextObject(void* handle, UDITEXTINFO* info) {
    return SendToHandle<UDIMSG_BEGINTEXTOBJECT>(handle, info);
}

UDI_RC UDIEndTextObject(void* handle) {
    return SendToHandle<UDIMSG_ENDTEXTOBJECT>(handle);
}

UDI_RC UDIBeginTextGroup(void* handle, DISPATTRIB* attrib, MATRIX* matrix, tagRECT* box) {
    return SendToHandle<UDIMSG_BEGINTEXTGROUP>(handle, UDI_TEXTGROUP(attrib, matrix, box));
}

UDI_RC UDIEndTextGroup(void* handle) {
    return SendToHandle<UDIMSG_ENDTEXTGROUP>(handle);
}

UDI_RC UDIDrawChar(void* handle, CGlbChar character, const tagPOINT* position) {
    // A run of one. The address of the by-value parameter is good until `UDIDrawChars` returns,
    // and no cluster is given.
    return UDIDrawChars(handle, 1, &character, position, nullptr);
}

UDI_RC UDIDrawChars(void* handle, int32_t count, const CGlbChar* characters, const tagPOINT* positions,
                    std::shared_ptr<ITamGlyphCluster>* clusters) {
    // The count describes the characters, and the other arrays run alongside them, entry by entry.
    return Guarded([&] { return Send(PortOf(handle), UDI_DRAWCHARS(count, characters, positions, clusters)); });
}

UDI_RC UDISimpleWideText(void* handle, DISPATTRIB* attrib, int32_t fontId, FONTSTYLE style, int32_t size, int32_t angle,
                         MATRIX* matrix, const tagPOINT* positions, const CGlbChar* characters, int32_t count,
                         tagRECT* box) {
    return Guarded([&] {
        // The last argument is the only difference from `UDISimpleGlyphs`: false here for
        // characters, true there for glyphs. Confusing the two would have the port read the same
        // numbers in the wrong sense.
        const UDI_SIMPLETEXT text(attrib, fontId, style, size, angle, characters, count, matrix, positions, box, false);
        return Send(PortOf(handle), text);
    });
}

UDI_RC UDISimpleGlyphs(void* handle, DISPATTRIB* attrib, int32_t fontId, FONTSTYLE style, int32_t size, int32_t angle,
                       MATRIX* matrix, const tagPOINT* positions, const CGlbChar* glyphs, int32_t count, tagRECT* box) {
    return Guarded([&] {
        // True marks the entries as glyphs; the message and all other arguments match those of
        // `UDISimpleWideText`.
        const UDI_SIMPLETEXT text(attrib, fontId, style, size, angle, glyphs, count, matrix, positions, box, true);
        return Send(PortOf(handle), text);
    });
}

UDI_RC UDITXTBeginTextStream(void* handle, int32_t streamKind, TOVTXTFrameInfo* frameInfo) {
    return SendToHandle<UDIMSG_BEGINTEXTSTREAM>(handle, UDI_TEXTSTREAM{streamKind, frameInfo});
}

UDI_RC UDITXTEndTextStream(void* handle, TOVTXTFrameInfo* frameInfo) {
    // The end call has no stream kind to pass on and fills in 0, so a port that needs the kind
    // must remember it from the beginning of the stream.
    return SendToHandle<UDIMSG_ENDTEXTSTREAM>(handle, UDI_TEXTSTREAM{0, frameInfo});
}

UDI_RC UDITXTTextFrame(void* handle, TXT_Columns* columns, int32_t height, int32_t width, MATRIX* matrix,
                       TOVTXTFrameInfo* frameInfo) {
    UDI_TEXTFRAME frame = TextFrame(columns, height, width, matrix);
    // Added after the helper has run, since only this variant has frame information. The
    // justification and the host flag keep their defaults.
    frame.frameInfo = frameInfo;
    return SendToHandle<UDIMSG_TEXTFRAME>(handle, frame);
}

UDI_RC UDITXTTextFrameEx(void* handle, TXT_Columns* columns, int32_t height, int32_t width, MATRIX* matrix,
                         TXT_VJustify justify, int32_t hostFlag) {
    UDI_TEXTFRAME frame = TextFrame(columns, height, width, matrix);
    // The counterpart of `UDITXTTextFrame`: it sets the justification and the host flag and leaves
    // the frame information at its default.
    frame.verticalJustify = justify;
    frame.hostFlag = hostFlag;
    return SendToHandle<UDIMSG_TEXTFRAME>(handle, frame);
}

UDI_RC UDITXTBeginParagraph(void* handle, TOV_TXT_Attributes* attributes) {
    return SendToHandle<UDIMSG_BEGINPARAGRAPH>(handle, attributes);
}

UDI_RC UDITXTEndParagraph(void* handle) {
    return SendToHandle<UDIMSG_ENDPARAGRAPH>(handle);
}

UDI_RC UDITXTCharInfo(void* handle, TOV_TXT_CharInfo* info) {
    return SendToHandle<UDIMSG_CHARINFO>(handle, info);
}

UDI_RC UDITXTCharacters(void* handle, int32_t count, const CGlbChar* characters, int32_t* charInfoIndices) {
    // The same message as the extended call, with null for the fit shifts. A port must therefore
    // be ready for characters that come without them.
    return UDITXTCharactersEx(handle, count, characters, charInfoIndices, nullptr);
}

UDI_RC UDITXTCharactersEx(void* handle, int32_t count, const CGlbChar* characters, int32_t* charInfoIndices,
                          TOV_TXT_FITTEXTSHIFT* fitShifts) {
    // The payload holds the bare pointers beside the count, so a port must copy whatever it wants
    // to keep after the call.
    return SendToHandle<UDIMSG_CHARACTERS>(handle, UDI_CHARACTERS{count, characters, charInfoIndices, fitShifts});
}
