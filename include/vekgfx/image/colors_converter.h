// Carrying what a document keeps in temporary files, images and display lists, into another colour context.
//
// The results are S_OK for a conversion, S_FALSE when there is nothing to do, and E_INVALIDARG or E_FAIL.
#pragma once

#include <map>

#include "vekgfx/image/handle.h"
#include "vekplatform/color/color_converter.h"
#include "vekplatform/host/hresult.h"
#include "vekplatform/io/temp_file.h"
#include "vekplatform/text/string.h"

/// What a walk over a document hands its stored pieces to.
class VEKGFX_API CTraverseColorBase {
public:
    /// May replace both arguments. Together they stand for one reference: `tmpFile` has `image` as its private data.
    virtual HRESULT ProcessUDIIMG(UDIIMG*& image, TMPFILEID& tmpFile) = 0;
    /// Writes the converted display list to `destination`, or over `source` when that is empty.
    virtual HRESULT ProcessZulFile(TamPlatform::TamStringT<char16_t> source,
                                   TamPlatform::TamStringT<char16_t> destination) = 0;

    virtual ~CTraverseColorBase() = default;
};

class VEKGFX_API CTraverseGfxColors : public virtual CTraverseColorBase {
public:
    /// Converts the display list in `tmpFile` in place or, with `convertsIntoCopy`, into `outFile`. An `outFile` of 0
    /// then becomes a new file for the caller to delete, and stays 0 on failure.
    HRESULT ProcessZulTmpFile(TMPFILEID tmpFile, TMPFILEID& outFile);

    // A converted image sets both, which tells the host that the document has changed.
    bool changed = false;
    bool anyChanged = false;

    bool convertsIntoCopy = false;
};

/// Lives for one pass over a document, and converts the image of each temporary file once. A class derived from it
/// gives CColorConverterBase the two contexts itself.
class VEKGFX_API CGfxColorsConverter : public virtual CTraverseGfxColors, public virtual CColorConverterBase {
public:
    /// Converts from `source`, the context of the document's stored pieces, into `destination`.
    CGfxColorsConverter(const ColorSystem::ColorContext& source, const ColorSystem::ColorContext& destination)
        : CColorConverterBase(source, destination) {}

    /// Gives up `image` and `tmpFile` for a converted copy and a new file; every request for one `tmpFile` gets the
    /// same copy. Duotone and spot-ink images stay. When the pixels cannot be converted, the arguments have already
    /// been exchanged for the unconverted copy.
    HRESULT ProcessUDIIMG(UDIIMG*& image, TMPFILEID& tmpFile) override;

    /// A failed replay leaves `source` as it was.
    HRESULT ProcessZulFile(TamPlatform::TamStringT<char16_t> source,
                           TamPlatform::TamStringT<char16_t> destination) override;

    /// Converts the pixels of `image` itself.
    bool ProcessUDIIMGInPlace(UDIIMG*& image);

protected:
    /// Plays the display list in `source`, whose colours are in the source context, into a classic recording with
    /// 32-bit coordinates in `destination`, whose colours are in the destination context. False when the list does
    /// not play or the recording fails; `destination` may then hold part of a recording.
    virtual bool ReplayDisplayList(const TamUtils::Stream& source, const TamUtils::Stream& destination);

private:
    /// A reference to an image, with an id of the file that carries it. A copy takes its own of both.
    struct VEKGFX_API FiledImage {
        FiledImage(UDIIMG* sharedImage, TMPFILEID sharedFile);
        FiledImage(const FiledImage& other) : FiledImage(other.image.get(), other.file.id()) {}
        FiledImage& operator=(FiledImage other) noexcept;

        udi::ImagePtr image;
        vek::ScopedTempFile file;
    };

    bool HasNothingToDo() const { return GetSourceColorContext() == GetDestinationColorContext(); }
    bool ConvertAndRemember(UDIIMG*& image, TMPFILEID& tmpFile);
    bool ReplayInPlace(const TamUtils::Stream& source, std::u16string_view path);

    std::map<TMPFILEID, FiledImage> m_converted;  ///< By the file that the image came from.
};
