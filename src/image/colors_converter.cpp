// The conversion of a document's stored images and display lists, and the care of their temporary files.
#include "vekgfx/image/colors_converter.h"

#include "port/guarded.h"
#include "vekgfx/displaylist/params.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/image/colors.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/playback.h"

using TamUtils::FileStream;
using TamUtils::Stream;
using VekGfx::GuardedOr;

namespace {

/// Gives up the caller's image and file for the new ones. Changes nothing when one of those is missing.
bool Exchange(UDIIMG*& image, TMPFILEID& file, udi::ImagePtr newImage, vek::ScopedTempFile newFile) {
    if (!newImage || newFile.id() == 0)
        return false;
    UDIIMGDestroy(std::exchange(image, newImage.release()));
    TMPDeleteTmpFile(std::exchange(file, newFile.Release()));
    return true;
}

}  // namespace

HRESULT CTraverseGfxColors::ProcessZulTmpFile(TMPFILEID tmpFile, TMPFILEID& outFile) {
    if (tmpFile == 0)
        return E_FAIL;
    if (!convertsIntoCopy)
        return ProcessZulFile(TMPGetTmpFileName(tmpFile), {});

    // A copy, not an empty file: it is the result when there is nothing to convert.
    vek::ScopedTempFile copy(outFile == 0 ? TMPCreateTmpFileCopy(tmpFile) : 0);
    const std::u16string destination = TMPGetTmpFileName(outFile == 0 ? copy.id() : outFile);
    if (destination.empty())
        return E_FAIL;  // An empty name would ask for the source to be overwritten.
    const HRESULT result = ProcessZulFile(TMPGetTmpFileName(tmpFile), destination);
    if (result >= S_OK && outFile == 0)
        outFile = copy.Release();
    return result;
}

CGfxColorsConverter::FiledImage::FiledImage(UDIIMG* sharedImage, TMPFILEID sharedFile)
    : image(UDIIMGDuplicateHandle(sharedImage)), file(TMPDuplicateTmpFile(sharedFile)) {}

CGfxColorsConverter::FiledImage& CGfxColorsConverter::FiledImage::operator=(FiledImage other) noexcept {
    image = std::move(other.image);
    file = std::move(other.file);
    return *this;
}

HRESULT CGfxColorsConverter::ProcessZulFile(std::u16string source, std::u16string destination) {
    if (HasNothingToDo())
        return S_FALSE;
    const bool done = GuardedOr(false, [&] {
        const Stream input = FileStream::OpenForRead(source);
        if (!input)
            return false;
        if (destination.empty() || destination == source)
            return ReplayInPlace(input, source);
        const Stream output = FileStream::Create(destination);
        return output && ReplayDisplayList(input, output) && output.Flush();
    });
    return done ? S_OK : E_FAIL;
}

bool CGfxColorsConverter::ReplayDisplayList(const Stream& source, const Stream& destination) {
    // The recorder names the destination as the colours of its document, so the chain before it converts every
    // colour of the source context that the play sends.
    UDI_BUDI_PORT_PARAM params;
    params.stream = destination;
    params.coordinateForm = UDI_BUDI_PORT_PARAM::kCoordinates32;
    params.colorContext = &GetDestinationColorContext();
    udi::PortPtr recorder(UDICreatePort(UDIPORT_RECORDER, &params, udi::PortColorContext(GetSourceColorContext())));
    if (!recorder)
        return false;
    const UDI_RC played = UDIPlayBUDIFile(recorder.get(), source, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The recording is complete only once its port is gone.
    return UDIDestroyPort(recorder.release()) == UDIRC_OK && played == UDIRC_OK;
}

bool CGfxColorsConverter::ReplayInPlace(const Stream& source, std::u16string_view path) {
    const Stream scratch = FileStream::CreateTemporary();
    if (!scratch || !ReplayDisplayList(source, scratch) || scratch.Seek(0, TamUtils::SeekOrigin::Begin) != 0)
        return false;
    const Stream output = FileStream::Create(path);
    return output && scratch.CopyTo(output) && output.Flush();
}

HRESULT CGfxColorsConverter::ProcessUDIIMG(UDIIMG*& image, TMPFILEID& tmpFile) {
    if (HasNothingToDo())
        return S_FALSE;
    if (!image || tmpFile == 0)
        return E_INVALIDARG;
    if (UDIIMGIsDuotone(image) || UDIIMGIsDeviceN(image))
        return S_FALSE;

    const bool done = GuardedOr(false, [&] {
        const auto known = m_converted.find(tmpFile);
        if (known == m_converted.end())
            return ConvertAndRemember(image, tmpFile);
        FiledImage shared = known->second;
        return Exchange(image, tmpFile, std::move(shared.image), std::move(shared.file));
    });
    if (!done)
        return E_FAIL;
    changed = anyChanged = true;
    return S_OK;
}

bool CGfxColorsConverter::ConvertAndRemember(UDIIMG*& image, TMPFILEID& tmpFile) {
    const TMPFILEID origin = tmpFile;
    udi::ImagePtr copy(UDIIMGDuplicate(image));
    vek::ScopedTempFile copyFile(TMPRegisterPrivateData(copy.get()));
    if (!Exchange(image, tmpFile, std::move(copy), std::move(copyFile)) || !ProcessUDIIMGInPlace(image))
        return false;
    m_converted.try_emplace(origin, image, tmpFile);
    return true;
}

bool CGfxColorsConverter::ProcessUDIIMGInPlace(UDIIMG*& image) {
    return UDIIMGConvertColors(image, image, GetColorConverter());
}
