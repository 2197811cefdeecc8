// The calls that send a drawing to a port: structure, shapes, images and text.
//
// Each packs its arguments into one message, sends it to `handle`, which must be a port, and gives the chain's result.
// Everything passed stays the caller's and need only last for the call. A null `box2` stands for `box`. Lengths are
// document units, angles millionths of a degree.
#pragma once

#include <cstdint>
#include <memory>

#include "vekgfx/core/payload/comment.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/export.h"
#include "vekgfx/port/result.h"

class CLR_COLORSPEC;
class ITamGlyphCluster;
struct OBJECT_PROP;
struct TOV_HTMLFORMOBJECTDATA;
struct TOV_TXT_Attributes;
struct UDI_MODEL3D;
struct UDIBeginPageStruct;
struct UDIDocLayoutInfo;
struct UDIGROUPLENS;
struct UDIIMG;
struct UDITEXTINFO;
struct UDIWAVESOUND;

namespace VekCrv {
template <typename Point>
class PolycurveT;
}

// Structure.

VEKGFX_API UDI_RC UDIBeginDocument(void* handle, const UDIDocLayoutInfo* layout);
VEKGFX_API UDI_RC UDIBeginPage(void* handle);
VEKGFX_API UDI_RC UDIBeginPageEx(void* handle, const UDIBeginPageStruct* page);
VEKGFX_API UDI_RC UDIEndPage(void* handle);
/// A visible, printable layer.
VEKGFX_API UDI_RC UDIBeginLayer(void* handle, const char16_t* name);
VEKGFX_API UDI_RC UDIEndLayer(void* handle);
VEKGFX_API UDI_RC UDIBeginGroup(void* handle, OBJECT_PROP* properties);
VEKGFX_API UDI_RC UDIEndGroup(void* handle);
VEKGFX_API UDI_RC UDIBeginObject(void* handle, OBJECT_PROP* properties);
VEKGFX_API UDI_RC UDIEndObject(void* handle);
/// Gives the group that has just begun a lens, which ends with the group.
VEKGFX_API UDI_RC UDIBeginGroupLens(void* handle, const UDIGROUPLENS* lens);
VEKGFX_API UDI_RC UDIThumbnail(void* handle, void* data, int32_t size);
VEKGFX_API UDI_RC UDIPlayWaveSound(void* handle, UDIWAVESOUND* sound);
VEKGFX_API UDI_RC UDIModel3D(void* handle, const UDI_MODEL3D* model);
VEKGFX_API UDI_RC UDIDrawFormObject(void* handle, TOV_HTMLFORMOBJECTDATA* data, tagRECT* bounds, int32_t hostValue);
VEKGFX_API UDI_RC UDIComment(void* handle, const UDI_COMMENTDATA::Text& author, const UDI_COMMENTDATA::Text& text,
                             const UDI_COMMENTDATA::Text& date, const tagRECT& bounds, const UDI_COMMENTDATA::Text& id,
                             const UDI_COMMENTDATA::Text& parentId);

// Shapes.

VEKGFX_API UDI_RC UDIPolyCurve(void* handle, DISPATTRIB* attrib, uint32_t count, const tagPOINT* points,
                               const NODETYPE* types, tagRECT* box, tagRECT* box2);
VEKGFX_API UDI_RC UDIPolyCurve(void* handle, DISPATTRIB* attrib, const VekCrv::PolycurveT<tagPOINT>& curve,
                               tagRECT* box, tagRECT* box2);
/// Draws the path of a comment, without boxes. The comment itself is not sent.
VEKGFX_API UDI_RC UDICommentPolyCurve(void* handle, DISPATTRIB* attrib, UDI_POLYCURVEDATA* path,
                                      UDI_COMMENTDATA* comment);
VEKGFX_API UDI_RC UDIRectangle(void* handle, DISPATTRIB* attrib, int32_t centerX, int32_t centerY, int32_t width,
                               int32_t height, int32_t cornerRadius, int32_t rotation, tagRECT* box, tagRECT* box2);
VEKGFX_API UDI_RC UDISimpleRectB(void* handle, DISPATTRIB* attrib, tagRECT* rect, tagRECT* box, tagRECT* box2);
VEKGFX_API UDI_RC UDIEllipse(void* handle, DISPATTRIB* attrib, int32_t centerX, int32_t centerY, int32_t width,
                             int32_t height, int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                             tagRECT* box, tagRECT* box2);
VEKGFX_API UDI_RC UDISimpleEllipseA(void* handle, DISPATTRIB* attrib, tagRECT* rect, tagRECT* box, tagRECT* box2);
VEKGFX_API UDI_RC UDIPolyCurveFill(void* handle, const tagPOINT* points, const NODETYPE* types, uint32_t count,
                                   const CLR_COLORSPEC* color);

/// The arguments are the fields of `UDI_IMAGEDATA`. `UDIRC_STOPPED` when the image may not be drawn on this port.
VEKGFX_API UDI_RC UDIDrawImage(void* handle, DISPATTRIB* attrib, UDIIMG* image, uint32_t kind, tagRECT* imageRect,
                               MATRIX* matrix, tagRECT* cropRect, tagRECT* box, uint32_t fileId, const char16_t* name);

// Positioned text.

VEKGFX_API UDI_RC UDIBeginTextObject(void* handle, UDITEXTINFO* info);
VEKGFX_API UDI_RC UDIEndTextObject(void* handle);
VEKGFX_API UDI_RC UDIBeginTextGroup(void* handle, DISPATTRIB* attrib, MATRIX* matrix, tagRECT* box);
VEKGFX_API UDI_RC UDIEndTextGroup(void* handle);
VEKGFX_API UDI_RC UDIDrawChar(void* handle, CGlbChar character, const tagPOINT* position);
/// `clusters` may be null.
VEKGFX_API UDI_RC UDIDrawChars(void* handle, int32_t count, const CGlbChar* characters, const tagPOINT* positions,
                               std::shared_ptr<ITamGlyphCluster>* clusters);
/// One run of characters, with its font, as a whole text object.
VEKGFX_API UDI_RC UDISimpleWideText(void* handle, DISPATTRIB* attrib, int32_t fontId, FONTSTYLE style, int32_t size,
                                    int32_t angle, MATRIX* matrix, const tagPOINT* positions,
                                    const CGlbChar* characters, int32_t count, tagRECT* box);
/// The same for glyph indices.
VEKGFX_API UDI_RC UDISimpleGlyphs(void* handle, DISPATTRIB* attrib, int32_t fontId, FONTSTYLE style, int32_t size,
                                  int32_t angle, MATRIX* matrix, const tagPOINT* positions, const CGlbChar* glyphs,
                                  int32_t count, tagRECT* box);

// Flowing text. Null `columns` stand for none.

VEKGFX_API UDI_RC UDITXTBeginTextStream(void* handle, int32_t streamKind, TOVTXTFrameInfo* frameInfo);
VEKGFX_API UDI_RC UDITXTEndTextStream(void* handle, TOVTXTFrameInfo* frameInfo);
VEKGFX_API UDI_RC UDITXTTextFrame(void* handle, TXT_Columns* columns, int32_t height, int32_t width, MATRIX* matrix,
                                  TOVTXTFrameInfo* frameInfo);
VEKGFX_API UDI_RC UDITXTTextFrameEx(void* handle, TXT_Columns* columns, int32_t height, int32_t width, MATRIX* matrix,
                                    TXT_VJustify justify, int32_t hostFlag);
VEKGFX_API UDI_RC UDITXTBeginParagraph(void* handle, TOV_TXT_Attributes* attributes);
VEKGFX_API UDI_RC UDITXTEndParagraph(void* handle);
VEKGFX_API UDI_RC UDITXTCharInfo(void* handle, TOV_TXT_CharInfo* info);
VEKGFX_API UDI_RC UDITXTCharacters(void* handle, int32_t count, const CGlbChar* characters, int32_t* charInfoIndices);
VEKGFX_API UDI_RC UDITXTCharactersEx(void* handle, int32_t count, const CGlbChar* characters, int32_t* charInfoIndices,
                                     TOV_TXT_FITTEXTSHIFT* fitShifts);
