// The conversion of images and display lists that lie in temporary files.
#include "image/fixtures.h"
#include "vekgfx/core/drawing_utilities.h"

namespace support {
namespace {

using ColorSystem::ColorContext;
using ColorSystem::ColorModel;

Bytes ContentOf(TMPFILEID file) {
    Bytes bytes(TMPGetTmpFileLength(file));
    TMPOpenTmpFile(file).ReadExact(bytes.data(), bytes.size());
    return bytes;
}

bool IsLive(TMPFILEID file) {
    return !TMPGetTmpFileName(file).empty();
}

/// Its replay writes a 9 in front of the list.
class Converter final : public CGfxColorsConverter {
public:
    explicit Converter(const ColorContext& destination = WideGamutContext())
        : CColorConverterBase(DefaultContext(), destination) {}

    bool replayWorks = true;

private:
    bool ReplayDisplayList(const TamUtils::Stream& source, const TamUtils::Stream& destination) override {
        return destination.Write(Bytes{9}) && replayWorks && source.CopyTo(destination);
    }
};

/// An image as a document holds it.
struct Filed {
    explicit Filed(ImagePtr owned) : image(owned.release()), file(TMPRegisterPrivateData(image)) {}
    Filed(const Filed& other) : image(UDIIMGDuplicateHandle(other.image)), file(other.file) {}
    ~Filed() {
        UDIIMGDestroy(image);
        TMPDeleteTmpFile(file);
    }

    HRESULT PassTo(Converter& converter) { return converter.ProcessUDIIMG(image, file); }

    UDIIMG* image;
    TMPFILEID file;
};

TEST(ColorsConverter, RequestsForOneFileShareOneConvertedImage) {
    const ImagePtr original = ImageOf(GradientPicture(8, 8));
    const Bytes before = PlateBytes(original);
    Filed first(ImagePtr(UDIIMGDuplicateHandle(original.get())));
    Filed second = first;
    const TMPFILEID origin = first.file;
    {
        Converter converter;
        ASSERT_EQ(first.PassTo(converter), S_OK);
        ASSERT_EQ(second.PassTo(converter), S_OK);
        EXPECT_TRUE(converter.changed && converter.anyChanged);
        EXPECT_EQ(UDIIMGGetRefCount(first.image), 3);
    }
    EXPECT_EQ(first.image, second.image);
    EXPECT_EQ(UDIIMGGetRefCount(first.image), 2);
    EXPECT_NE(first.file, second.file);
    EXPECT_EQ(AnyGetImageHandle(TMPGetPrivateData(second.file)), first.image);
    EXPECT_FALSE(IsLive(origin));
    EXPECT_EQ(UDIIMGGetRefCount(original.get()), 1);
    EXPECT_EQ(PlateBytes(original), before);

    const ReferenceTransform toWide(DefaultContext(), ColorModel::Rgb, WideGamutContext(), ColorModel::Rgb);
    EXPECT_TRUE(std::ranges::equal(StoredBytes(UDIIMGGetBaseImage(first.image)), toWide.Apply(before),
                                   [](int a, int b) { return std::abs(a - b) <= 1; }));
}

TEST(ColorsConverter, CopiesHoldReferencesOfTheirOwn) {
    Filed first(ImageOf(Picture(2, 2))), other(ImageOf(Picture(2, 2)));
    Filed second = first;
    Converter assigned;
    other.PassTo(assigned);
    {
        Converter converter;
        first.PassTo(converter);
        const Converter copy = converter;
        assigned = copy;
        EXPECT_EQ(UDIIMGGetRefCount(first.image), 4);
    }
    EXPECT_EQ(UDIIMGGetRefCount(other.image), 1);
    EXPECT_EQ(second.PassTo(assigned), S_OK);
    EXPECT_EQ(AnyGetImageHandle(TMPGetPrivateData(second.file)), first.image);
}

TEST(ColorsConverter, InksAndEqualContextsChangeNothing) {
    Converter converter, idle(DefaultContext());
    Filed spots(SpotImageOf(Picture(2, 2), {RedInk()})), duotone(DuotoneRamp(2, 2, {RedInk()}));
    Filed plain(ImageOf(Picture(2, 2))), none(nullptr);
    for (const auto& [filed, by] : {std::pair(&spots, &converter), {&duotone, &converter}, {&plain, &idle}}) {
        const std::pair before(filed->image, filed->file);
        EXPECT_EQ(filed->PassTo(*by), S_FALSE);
        EXPECT_EQ(std::pair(filed->image, filed->file), before);
        EXPECT_FALSE(by->changed || by->anyChanged);
    }
    EXPECT_EQ(none.PassTo(converter), E_INVALIDARG);
    EXPECT_EQ(idle.ProcessZulFile(u"missing", u""), S_FALSE);
}

TEST(ColorsConverter, AListIsReplacedOrCopiedOnlyOnSuccess) {
    const Bytes list{1, 2}, converted{9, 1, 2};
    for (const bool intoCopy : {false, true}) {
        for (const bool works : {false, true}) {
            const vek::ScopedTempFile file(TMPCreateFileFromMem(list.data(), list.size()));
            Converter converter;
            converter.convertsIntoCopy = intoCopy;
            converter.replayWorks = works;
            TMPFILEID out = 0;
            EXPECT_EQ(converter.ProcessZulTmpFile(file.id(), out), works ? S_OK : E_FAIL);
            EXPECT_EQ(ContentOf(file.id()), works && !intoCopy ? converted : list);
            EXPECT_EQ(ContentOf(out), works && intoCopy ? converted : Bytes());
            EXPECT_EQ(TMPDeleteTmpFile(out), works && intoCopy);
        }
    }
}

TEST(ColorsConverter, ADeadDestinationDoesNotMeanInPlace) {
    const vek::ScopedTempFile file(TMPCreateFileFromMem("\1", 1));
    TMPFILEID dead = vek::ScopedTempFile(TMPCreateTmpFileCopy(file.id())).id();
    Converter converter;
    converter.convertsIntoCopy = true;
    EXPECT_EQ(converter.ProcessZulTmpFile(file.id(), dead), E_FAIL);
    EXPECT_EQ(ContentOf(file.id()), Bytes{1});
}

}  // namespace
}  // namespace support
