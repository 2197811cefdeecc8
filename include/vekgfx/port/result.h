// The result code of port messages and of the exported drawing calls.
#pragma once

#include <cstdint>

enum UDI_RC : int32_t {
    UDIRC_OK = 0,
    /// Nothing drawn and no error: a refused image or colour context, or a stop instruction of a display list.
    UDIRC_STOPPED = 50,
    UDIRC_FAILED = 100,
    /// A missing or invalid argument or payload, or a pop without its push.
    UDIRC_BADPARAM = 200,
    UDIRC_NOMEMORY = 201,
    /// From a handler: let the next stage decide. From a whole chain: no port knew the message.
    UDIRC_NOTHANDLED = 202,
    /// A display list names a record that it does not hold.
    UDIRC_BADINDEX = 257,
    /// A display list holds too many records of unknown kinds.
    UDIRC_TOOMANYUNKNOWN = 258,
    /// The body of an image in a classic display list could not be read.
    UDIRC_BADIMAGEBODY = 259,
    /// A recorder got a nested structure without the one that must enclose it, or lost count of the pictures
    /// that it was drawing out of line.
    UDIRC_BADNESTING = 260,
    /// A recorder got a message without the payload that it must write.
    UDIRC_NOPAYLOAD = 300,
    UDIRC_WRITEFAILED = 301,
    /// Reading failed, or no player could be started.
    UDIRC_IOERROR = 350,
    /// A display list's reference table has no such entry, or cannot take one.
    UDIRC_BADTABLEENTRY = 353,
    /// A pattern's picture or a container's content that a display-list recorder asked for was not drawn.
    UDIRC_PICTURENOTDRAWN = 354,
    /// A recorder refused a thumbnail: empty, inside a procedure, or a second one.
    UDIRC_THUMBNAILREFUSED = 356,
    UDIRC_CLIPFAILED = 600,

    /// A text-metafile port failed to write a record; its creator's status field says why.
    UDIRC_ORBWRITEFAILED = 700,
    /// A text-metafile port whose header was not written takes no message.
    UDIRC_ORBNOTOPEN = 701,
};

/// Whether `result` reports trouble. A message that nobody handled is none.
constexpr bool IsFailure(UDI_RC result) {
    return result != UDIRC_OK && result != UDIRC_NOTHANDLED;
}
