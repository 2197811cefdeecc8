// The messages of the drawing stream. Display lists store these numbers, so they never change.
//
// Beside each id stands its payload: a pointer to that record, or a value carried in the pointer itself. An id without
// a remark carries null.
#pragma once

#include <cstdint>

enum UDIMSG_TYPE : int32_t {
    UDIMSG_BEGINSYMBOL = 1,  ///< UDIBEGINSYMBOL
    UDIMSG_ENDSYMBOL = 2,
    UDIMSG_BEGINREFSYMBOL = 3,  ///< UDIBEGINREFSYMBOL
    UDIMSG_ENDREFSYMBOL = 4,
    UDIMSG_ACTION = 5,      ///< UDIACTION
    UDIMSG_BEGINTWEEN = 6,  ///< UDIBEGINTWEEN
    UDIMSG_ENDTWEEN = 7,
    UDIMSG_BEGINTWEEN2 = 8,  ///< UDIBEGINTWEEN
    UDIMSG_ENDTWEEN2 = 9,
    UDIMSG_BUTTONSOUND = 10,  ///< UDIBUTTONSOUND
    UDIMSG_BEGINPAGE = 11,    ///< UDIBeginPageStruct or null
    UDIMSG_ENDPAGE = 12,
    UDIMSG_OLEOBJECT = 13,   ///< UDIOLEObjectStruct
    UDIMSG_BEGINLAYER = 14,  ///< UDIBeginLayerStruct
    UDIMSG_ENDLAYER = 15,
    UDIMSG_STAR = 16,             ///< UDI_STAR
    UDIMSG_CURVYGON = 17,         ///< UDI_CURVYGON
    UDIMSG_MEGAGON = 18,          ///< UDI_MEGAGON
    UDIMSG_GUIDELINE = 19,        ///< UDIGuidelineStruct
    UDIMSG_STARTBLENDGROUP = 20,  ///< UDIStartBlendGroupStruct
    UDIMSG_ENDBLENDGROUP = 21,
    UDIMSG_BEGINBLENDENTITY = 22,  ///< UDIBeginBlendEntityStruct
    UDIMSG_ENDBLENDENTITY = 23,
    UDIMSG_BLENDPATH = 24,     ///< UDIBlendPath
    UDIMSG_ODMDATA = 25,       ///< UDIODMDATA
    UDIMSG_RANGEKERNING = 26,  ///< UDIRANGEKERNING
    UDIMSG_BEGINTABLE = 27,    ///< UDI_TABLE
    UDIMSG_ENDTABLE = 28,      ///< UDI_ENDTABLE
    UDIMSG_BEGINTABLEROW = 29,
    UDIMSG_ENDTABLEROW = 30,
    UDIMSG_BEGINTABLECELL = 31,  ///< UDI_TABLECELL
    UDIMSG_ENDTABLECELL = 32,
    UDIMSG_BEGINTEXTONAPATH = 33,  ///< UDIBEGINTEXTONAPATH
    UDIMSG_ENDTEXTONAPATH = 34,
    UDIMSG_BEGINCALLOUT = 35,
    UDIMSG_ENDCALLOUT = 36,  ///< UDIENDCALLOUT
    UDIMSG_BEGINDIMENSION = 37,
    UDIMSG_ENDDIMENSION = 38,  ///< UDIEndDimensionStruct
    UDIMSG_BEGINFILTER = 39,   ///< UDIFILTERDATA
    UDIMSG_ID40 = 40,
    UDIMSG_ENDFILTER = 41,        ///< UDIFILTERDATA
    UDIMSG_BEGINCONTROLOBJ = 42,  ///< UDICONTROLOBJDATA
    UDIMSG_ENDCONTROLOBJ = 43,    ///< UDICONTROLOBJDATA
    UDIMSG_BEGINLINKGROUP = 44,   ///< UDILINKGROUPOBJDATA
    UDIMSG_ENDLINKGROUP = 45,     ///< UDILINKGROUPOBJDATA
    UDIMSG_ID46 = 46,             ///< BUDITempFileRef
    UDIMSG_ID47 = 47,             ///< reserved
    UDIMSG_ID48 = 48,             ///< BUDITempFileRef
    UDIMSG_DISPATTRIB = 49,       ///< DISPATTRIB
    UDIMSG_ID50 = 50,             ///< value: flag
    UDIMSG_BSPLINE = 51,          ///< UDI_BSPLINE
    UDIMSG_ID52 = 52,             ///< TOVTXTFrameInfo or null
    UDIMSG_ID53 = 53,             ///< TOVTXTFrameInfo or null
    UDIMSG_ID54 = 54,
    UDIMSG_ID55 = 55,
    UDIMSG_DOCPROPERTY = 56,         ///< UDI_DOC_PROPERTY
    UDIMSG_ID57 = 57,                ///< reserved
    UDIMSG_BEGINTABLECELLTEXT = 58,  ///< UDI_TABLECELLTEXT
    UDIMSG_ENDTABLECELLTEXT = 59,
    UDIMSG_BEGINEXPANDED = 60,  ///< udi::ExpandedPart
    UDIMSG_ENDEXPANDED = 61,    ///< udi::ExpandedPart
    UDIMSG_TEXTFRAME = 62,      ///< UDI_TEXTFRAME
    UDIMSG_EXTRUDE = 63,        ///< UDI_EXTRUDE
    UDIMSG_ID64 = 64,
    UDIMSG_ID65 = 65,      ///< udi::ExpandedPart
    UDIMSG_ID66 = 66,      ///< udi::ExpandedPart
    UDIMSG_WRAPTEXT = 67,  ///< UDI_WRAPTEXT
    UDIMSG_ID68 = 68,
    UDIMSG_BEGINGROUP = 69,  ///< OBJECT_PROP or null
    UDIMSG_ENDGROUP = 70,
    UDIMSG_BEGINOBJECT = 71,  ///< OBJECT_PROP or null
    UDIMSG_ENDOBJECT = 72,
    UDIMSG_BEGINCONNECTOR = 73,       ///< UDI_CONNECTOR
    UDIMSG_ENDCONNECTOR = 74,         ///< UDI_CONNECTOR
    UDIMSG_BEGINCONNECTORLABEL = 75,  ///< UDI_CONNECTORLABEL
    UDIMSG_ENDCONNECTORLABEL = 76,    ///< UDI_CONNECTORLABEL
    UDIMSG_BEGINPAGEHEADER = 77,      ///< UDI_PAGE_HEADERFOOTER
    UDIMSG_ENDPAGEHEADER = 78,        ///< UDI_PAGE_HEADERFOOTER or null
    UDIMSG_BEGINPAGEFOOTER = 79,      ///< UDI_PAGE_HEADERFOOTER
    UDIMSG_ENDPAGEFOOTER = 80,        ///< UDI_PAGE_HEADERFOOTER or null
    UDIMSG_BEGINFILL = 81,            ///< UDI_FILL
    UDIMSG_ENDFILL = 82,
    UDIMSG_PUSHSNAPMODE = 83,  ///< value: non-zero aligns paths and clips to device pixels
    UDIMSG_POPSNAPMODE = 84,
    UDIMSG_ID85 = 85,  ///< double
    UDIMSG_ID86 = 86,  ///< value: 1 selects the alternative anti-aliasing
    UDIMSG_ID87 = 87,
    UDIMSG_SETSOURCECOLORCONTEXT = 88,  ///< UDI_COLORCONTEXT
    UDIMSG_POLYCURVE = 89,              ///< UDI_POLYCURVE
    UDIMSG_RECTANGLE = 90,              ///< UDI_RECTANGLE
    UDIMSG_ELLIPSE = 91,                ///< UDI_ELLIPSE
    UDIMSG_IMAGE = 92,                  ///< UDI_IMAGE
    UDIMSG_POLYCURVEIMAGE = 93,         ///< UDI_POLYCURVEIMAGE
    UDIMSG_MESHOBJECT = 94,             ///< UDI_MESHOBJECTDATA
    UDIMSG_ID95 = 95,                   ///< value: flag
    UDIMSG_ID96 = 96,                   ///< value: flag
    UDIMSG_COMPOBJECT = 97,             ///< UDI_COMPOBJECT
    UDIMSG_CLIPSHAPE = 98,              ///< UDI_CLIP_SHAPE
    UDIMSG_ACTIVEPAGE = 99,             ///< UDIACTIVEPAGEDATA
    UDIMSG_BEGINDOCUMENT = 100,         ///< UDIDocLayoutInfo
    UDIMSG_BEGINTEXTGROUP = 101,        ///< UDI_TEXTGROUP
    UDIMSG_ENDTEXTGROUP = 102,
    UDIMSG_BEGINTEXTOBJECT = 103,  ///< UDITEXTINFO
    UDIMSG_ENDTEXTOBJECT = 104,
    UDIMSG_ADDCLIPPINGREGION = 105,  ///< UDI_CLIPPINGREGION
    UDIMSG_REMOVELASTCLIPPINGREGION = 106,
    UDIMSG_CLEARCLIPPING = 107,
    UDIMSG_PUSHMAPPINGMODE = 108,  ///< UDI_MAPPINGMODE
    UDIMSG_POPMAPPINGMODE = 109,
    UDIMSG_SETMAPPINGMODE = 110,   ///< UDX_MAP_MODE
    UDIMSG_BEGINOUTLINE = 111,     ///< UDI_OUTLINE
    UDIMSG_ENDOUTLINE = 112,       ///< UDI_OUTLINE
    UDIMSG_SETTEXTSTYLE = 113,     ///< UDI_TEXTSTYLE
    UDIMSG_DRAWCHARS = 114,        ///< UDI_DRAWCHARS
    UDIMSG_SIMPLETEXT = 115,       ///< UDI_SIMPLETEXT
    UDIMSG_BEGINTEXTSTREAM = 116,  ///< UDI_TEXTSTREAM
    UDIMSG_ENDTEXTSTREAM = 117,    ///< UDI_TEXTSTREAM
    UDIMSG_BEGINPARAGRAPH = 118,   ///< TOV_TXT_Attributes
    UDIMSG_ENDPARAGRAPH = 119,
    UDIMSG_CHARINFO = 120,          ///< TOV_TXT_CharInfo
    UDIMSG_CHARACTERS = 121,        ///< UDI_CHARACTERS
    UDIMSG_THUMBNAIL = 122,         ///< udi::Thumbnail
    UDIMSG_PLAYWAVESOUND = 123,     ///< UDIWAVESOUND
    UDIMSG_PLAYMETAFILE = 124,      ///< UDI_METAFILE
    UDIMSG_PLAYENHMETAFILE = 125,   ///< UDI_METAFILE
    UDIMSG_SETGLOBALTRANSFO = 126,  ///< MATRIX
    UDIMSG_ADDGLOBALTRANSFO = 127,  ///< MATRIX
    UDIMSG_RESTORELASTGLOBALTRANSFO = 128,
    UDIMSG_PUSHTINT = 129,  ///< TINT
    UDIMSG_ID130 = 130,     ///< reserved
    UDIMSG_POPTINT = 131,
    UDIMSG_ID132 = 132,                   ///< value: flag
    UDIMSG_SETCALLBACKDATA = 133,         ///< TOV_CALLBACK_DATA
    UDIMSG_SETDRAWMODE = 134,             ///< value: UDIDRAWMODE
    UDIMSG_SETFILLMODE = 135,             ///< value: UDIFILLMODE
    UDIMSG_DRAWFORMOBJECT = 136,          ///< UDIFORMOBJECT
    UDIMSG_DRAWBELOWITEMCALLBACK = 137,   ///< the item handle itself
    UDIMSG_DRAWITEMCALLBACK = 138,        ///< the item handle itself
    UDIMSG_DRAWVECTORCALLBACK = 139,      ///< UDIDRAWVECTORCALLBACK
    UDIMSG_REMOVELENSLAYER = 140,         ///< the owner of the layer itself
    UDIMSG_ADDFILTERINGTOTILEPORT = 141,  ///< IUDI: filters copy themselves into that chain
    UDIMSG_WATERMARK = 142,               ///< UDI_WATERMARKENTITY
    UDIMSG_COLORSTYLESHEET = 143,         ///< UDI_COLORSTYLESHEET
    UDIMSG_BEGINGROUPLENS = 144,          ///< UDIGROUPLENS
    UDIMSG_MODEL3D = 145,                 ///< UDI_MODEL3D
    UDIMSG_DIMENSIONOBJECT = 146,         ///< UDIDIMENSIONOBJECT
    UDIMSG_SETCOLORCORRECTION = 147,      ///< value: flag
    UDIMSG_ID148 = 148,                   ///< udi::StrokeCaps, or null for none
    UDIMSG_COMMENT = 149,                 ///< UDI_COMMENTDATA
    UDIMSG_ID150 = 150,                   ///< reserved
    UDIMSG_SETWIREFRAME = 151,            ///< value: flag
    UDIMSG_ID152 = 152,                   ///< reserved

    // Telling names of the numbered ids.

    /// Stands inside a filter bracket; only recorded and played.
    kMsgFilterMark = UDIMSG_ID40,
    /// Bracket the content of a temporary file, so that a recorder can recognise a repeat.
    kMsgBeginKeyedBlock = UDIMSG_ID46,
    kMsgEndKeyedBlock = UDIMSG_ID48,
    /// Whether the primitives that follow overprint.
    kMsgSetOverprint = UDIMSG_ID50,
    /// Bracket a picture inside flowing text.
    kMsgBeginInlinePicture = UDIMSG_ID52,
    kMsgEndInlinePicture = UDIMSG_ID53,
    /// Bracket the shapes into which a filter turned text.
    kMsgBeginTextAsShapes = UDIMSG_ID54,
    kMsgEndTextAsShapes = UDIMSG_ID55,
    kMsgEndExtrude = UDIMSG_ID64,
    /// Bracket a message's own records, as opposed to its expansion.
    kMsgBeginNativePart = UDIMSG_ID65,
    kMsgEndNativePart = UDIMSG_ID66,
    kMsgEndWrapText = UDIMSG_ID68,
    /// Opacity of thin lines, 0 to 1.
    kMsgSetLineOpacity = UDIMSG_ID85,
    kMsgPushAntiAliasMode = UDIMSG_ID86,
    kMsgPopAntiAliasMode = UDIMSG_ID87,
    /// Whether effects are rasterised at no more than the rasterisation resolution.
    kMsgLimitEffectResolution = UDIMSG_ID95,
    /// Lens tracking met transparency in the drawing that follows.
    kMsgTransparencyAhead = UDIMSG_ID96,
    /// Sent with 1 before a transformed image that has a mask, and with 0 after it.
    kMsgMaskedImage = UDIMSG_ID132,
    /// Which ends of the thin lines that follow get a cap.
    kMsgSetStrokeCaps = UDIMSG_ID148,

    kMsgLast = UDIMSG_ID152,
};
