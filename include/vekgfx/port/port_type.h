// The kinds of port. A back end reports the type that created it; the other ports of a chain count from 100.
#pragma once

#include <cstdint>

enum UDIPORT_TYPE : uint32_t {
    /// Private helper ports, which nobody looks for in a chain.
    kPortTypeNone = 0,

    UDIPORT_DISPLAY = 1,
    UDIPORT_WMFDISPLAY = 2,
    UDIPORT_WIREFRAME = 3,
    UDIPORT_EMF = 5,
    UDIPORT_WMF = 6,
    UDIPORT_RECORDER = 7,
    UDIPORT_ORB = 8,
    UDIPORT_RIP = 9,
    UDIPORT_RIPLAYER = 10,
    UDIPORT_RIPSEPARATION = 11,
    UDIPORT_RIPWIREFRAME = 12,
    UDIPORT_GENERIC = 13,
    /// A host's own back end whose images need no screening. The engine builds none.
    kPortTypeHostUnscreened = 14,
    /// A host's own back end that needs no compositing for images with a clip path. The engine builds none.
    kPortTypeHostClipping = 15,
    UDIPORT_CALLBACK = 17,
    UDIPORT_BBOX = 18,
    UDIPORT_VECTORPATTERN = 19,
    UDIPORT_SKIA = 21,

    UDIPORT_APPPORT = 100,
    UDIPORT_BITMAPFILTER = 101,
    UDIPORT_CLIPMGR = 102,
    UDIPORT_COMPLEXOBJ = 103,
    UDIPORT_SPLIT = 104,
    UDIPORT_WIREFRAMEFILTER = 105,
    UDIPORT_LENSMGR = 107,
    UDIPORT_LENSGUAGE = 108,
    UDIPORT_LENSPAINTER = 109,
    UDIPORT_TINT = 110,
    UDIPORT_ZOOM = 111,
    UDIPORT_CTNFILL = 112,
    UDIPORT_FISHEYE = 113,
    UDIPORT_SKELETAL = 115,
    UDIPORT_TABLE = 116,
    UDIPORT_VISUAL = 117,
    UDIPORT_COLORCORRECTION = 118,
};
