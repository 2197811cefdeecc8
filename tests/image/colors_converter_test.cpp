// The conversion of images and display lists that lie in temporary files.
#include "image/fixtures.h"
#include "support/raster_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/drawing_utilities.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/displaylist/params.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/playback.h"

namespace support {
namespace {

using ColorSystem::ColorContext;
using ColorSystem::ColorModel;

// Reads as many bytes as the file reports. The list test also passes an id that may still be 0 and
// expects no bytes then.
Bytes ContentOf(TMPFILEID file) {
    Bytes bytes(TMPGetTmpFileLength(file));
    TMPOpenTmpFile(file).ReadExact(bytes.data(), bytes.size());
    return bytes;
}

// A file counts as live as long as its id still has a name.
bool IsLive(TMPFILEID file) {
    return !TMPGetTmpFileName(file).empty();
}

/// Its replay writes a 9 in front of the list.
class Converter final : public CGfxColorsConverter {
public:
    // CColorConverterBase is a virtual base, so the most derived class has to construct it itself;
    // the contexts given to CGfxColorsConverter alone would not reach it.
    explicit Converter(const ColorContext& destination = WideGamutContext())
        : CColorConverterBase(DefaultContext(), destination), CGfxColorsConverter(DefaultContext(), destination) {}

    bool replayWorks = true;

private:
    bool ReplayDisplayList(const TamUtils::Stream& source, const TamUtils::Stream& destination) override {
        // The order matters: the 9 is written before the flag is looked at, so a replay told to
        // fail leaves a partly written destination behind, the harder case for the converter. A
        // list of 1, 2 becomes 9, 1, 2.
        return destination.Write(Bytes{9}) && replayWorks && source.CopyTo(destination);
    }
};

/// An image as a document holds it.
struct Filed {
    explicit Filed(ImagePtr owned) : image(owned.release()), file(TMPRegisterPrivateData(image)) {}
    // A copy takes its own reference to the image but names the same file, as when one picture is
    // used twice in a document.
    Filed(const Filed& other) : image(UDIIMGDuplicateHandle(other.image)), file(other.file) {}
    ~Filed() {
        UDIIMGDestroy(image);
        TMPDeleteTmpFile(file);
    }

    // Both members are handed over to be replaced: after S_OK they name the converted image and
    // its file.
    HRESULT PassTo(Converter& converter) { return converter.ProcessUDIIMG(image, file); }

    // Must stay declared before the file, whose initialiser reads it.
    UDIIMG* image;
    TMPFILEID file;
};

TEST(ColorsConverter, RequestsForOneFileShareOneConvertedImage) {
    const ImagePtr original = ImageOf(GradientPicture(8, 8));
    const Bytes before = PlateBytes(original);
    Filed first(ImagePtr(UDIIMGDuplicateHandle(original.get())));
    Filed second = first;
    // Kept aside because the conversion overwrites the id in first.
    const TMPFILEID origin = first.file;
    {
        Converter converter;
        ASSERT_EQ(first.PassTo(converter), S_OK);
        ASSERT_EQ(second.PassTo(converter), S_OK);
        EXPECT_TRUE(converter.changed && converter.anyChanged);
        // One reference each for first, second and the converter, which remembers the image for
        // further requests. Once the converter is gone, two remain.
        EXPECT_EQ(UDIIMGGetRefCount(first.image), 3);
    }
    EXPECT_EQ(first.image, second.image);
    EXPECT_EQ(UDIIMGGetRefCount(first.image), 2);
    // The image is shared but the files are not: each request gets an id of its own, and both lead
    // to the same image.
    EXPECT_NE(first.file, second.file);
    EXPECT_EQ(AnyGetImageHandle(TMPGetPrivateData(second.file)), first.image);
    EXPECT_FALSE(IsLive(origin));
    // Only the local handle is left, so both holders gave up their references to the unconverted
    // image, whose bytes are untouched.
    EXPECT_EQ(UDIIMGGetRefCount(original.get()), 1);
    EXPECT_EQ(PlateBytes(original), before);

    const ReferenceTransform toWide(DefaultContext(), ColorModel::Rgb, WideGamutContext(), ColorModel::Rgb);
    // One level of difference is allowed for rounding between the two transforms.
    EXPECT_TRUE(std::ranges::equal(StoredBytes(UDIIMGGetBaseImage(first.image)), toWide.Apply(before),
                                   [](int a, int b) { return std::abs(a - b) <= 1; }));
}

TEST(ColorsConverter, CopiesHoldReferencesOfTheirOwn) {
    Filed first(ImageOf(Picture(2, 2))), other(ImageOf(Picture(2, 2)));
    Filed second = first;
    Converter assigned;
    // Gives the converter an image to remember, so that the assignment below has something to
    // release.
    other.PassTo(assigned);
    {
        Converter converter;
        first.PassTo(converter);
        const Converter copy = converter;
        assigned = copy;
        // First itself, the converter, its copy and the assigned one make four.
        EXPECT_EQ(UDIIMGGetRefCount(first.image), 4);
    }
    // Only the holder's own reference is left: the assignment dropped the one held for the earlier
    // image.
    EXPECT_EQ(UDIIMGGetRefCount(other.image), 1);
    // Second still names the unconverted file. The assigned converter knows it from the copied
    // state and answers with the image made for first, although the converter that made it is
    // gone.
    EXPECT_EQ(second.PassTo(assigned), S_OK);
    EXPECT_EQ(AnyGetImageHandle(TMPGetPrivateData(second.file)), first.image);
}

TEST(ColorsConverter, InksAndEqualContextsChangeNothing) {
    Converter converter, idle(DefaultContext());
    Filed spots(SpotImageOf(Picture(2, 2), {RedInk()})), duotone(DuotoneRamp(2, 2, {RedInk()}));
    Filed plain(ImageOf(Picture(2, 2))), none(nullptr);
    // The first entry spells out std::pair because the element type is deduced from it; the braced
    // ones then follow.
    for (const auto& [filed, by] : {std::pair(&spots, &converter), {&duotone, &converter}, {&plain, &idle}}) {
        const std::pair before(filed->image, filed->file);
        EXPECT_EQ(filed->PassTo(*by), S_FALSE);
        // S_FALSE must leave the handles themselves alone, not just swap in equal content.
        EXPECT_EQ(std::pair(filed->image, filed->file), before);
        EXPECT_FALSE(by->changed || by->anyChanged);
    }
    EXPECT_EQ(none.PassTo(converter), E_INVALIDARG);
    // With equal contexts there is nothing to convert, so even a file that does not exist is no
    // error.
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
            // An id of 0 means no destination yet; a successful conversion into a copy fills it
            // in.
            TMPFILEID out = 0;
            EXPECT_EQ(converter.ProcessZulTmpFile(file.id(), out), works ? S_OK : E_FAIL);
            // The source changes only when the replay works and no copy was asked for. In the
            // failing cases the stray 9 must not reach it.
            EXPECT_EQ(ContentOf(file.id()), works && !intoCopy ? converted : list);
            EXPECT_EQ(ContentOf(out), works && intoCopy ? converted : Bytes());
            // Cleans up and checks at once: deletion succeeds only where a copy was made. It must
            // come after the content of the copy is read.
            EXPECT_EQ(TMPDeleteTmpFile(out), works && intoCopy);
        }
    }
}

TEST(ColorsConverter, ADeadDestinationDoesNotMeanInPlace) {
    const vek::ScopedTempFile file(TMPCreateFileFromMem("\1", 1));
    // The temporary owner deletes its file at the end of this statement, leaving an id that is not
    // 0 but names nothing.
    TMPFILEID dead = vek::ScopedTempFile(TMPCreateTmpFileCopy(file.id())).id();
    Converter converter;
    converter.convertsIntoCopy = true;
    EXPECT_EQ(converter.ProcessZulTmpFile(file.id(), dead), E_FAIL);
    // Falling back to the source would have put a 9 in front of this byte.
    EXPECT_EQ(ContentOf(file.id()), Bytes{1});
}

// A classic display list of two boxes in the default context, the first red and the second green.
TMPFILEID RecordedBoxes() {
    TMPFILEID id = 0;
    UDI_BUDI_PORT_PARAM params;
    // Creates the file, sets the id and hands its stream to the recorder.
    params.stream = TMPCreateTmpFile(id);
    udi::PortPtr recorder(UDICreatePort(UDIPORT_RECORDER, &params, udi::PortColorContext(DefaultContext())));
    EXPECT_TRUE(recorder);
    for (const auto& [left, color] :
         {std::pair(2, CLR_COLORSPEC::MakeRGB(200, 40, 40)), {22, CLR_COLORSPEC::MakeRGB(40, 160, 60)}}) {
        const TOV_FILL fill(color);
        EXPECT_EQ(DrawShape(recorder.get(), PixelGrid::Box(left, 2, left + 16, 18), &fill), UDIRC_OK);
    }
    // The recorder is destroyed by hand so that its result can be checked, and before the id is
    // handed out for reading. Releasing it first keeps the pointer from destroying it again.
    EXPECT_EQ(UDIDestroyPort(recorder.release()), UDIRC_OK);
    return id;
}

// The centres of the two boxes as a port in the default context draws them.
std::pair<Rgba, Rgba> PlayedBoxes(TMPFILEID file) {
    RasterPort port(40, 20);
    EXPECT_EQ(UDIPlayBUDIFile(port, TMPOpenTmpFile(file), nullptr, nullptr, nullptr, nullptr, nullptr), UDIRC_OK);
    const Picture picture = port.Result();
    // The boxes cover x from 2 to 18 and from 22 to 38, so these points lie well away from their
    // edges.
    return {picture.At(10, 10), picture.At(30, 10)};
}

TEST(ColorsConverter, RecordedListsPlayBackWithConvertedColours) {
    const ReferenceTransform toWide(DefaultContext(), ColorModel::Rgb, WideGamutContext(), ColorModel::Rgb);
    // The transform works on bytes in the order blue, green, red: red (200, 40, 40) goes in as 40,
    // 40, 200. The indices below run backwards to restore the order of Rgba.
    const Bytes wide = toWide.Apply(Bytes{40, 40, 200, 60, 160, 40});
    const std::pair converted(Rgba{wide[2], wide[1], wide[0]}, Rgba{wide[5], wide[4], wide[3]});
    const std::pair original(Rgba{200, 40, 40}, Rgba{40, 160, 60});
    const auto near = [](const std::pair<Rgba, Rgba>& a, const std::pair<Rgba, Rgba>& b) {
        return ColorDistance(a.first, b.first) <= 1 && ColorDistance(a.second, b.second) <= 1;
    };
    // If the two contexts gave nearly the same colours, the checks below would pass without any
    // conversion.
    ASSERT_FALSE(near(converted, original));

    for (const bool intoCopy : {false, true}) {
        SCOPED_TRACE(intoCopy ? "into a copy" : "in place");
        const vek::ScopedTempFile file(RecordedBoxes());
        CGfxColorsConverter converter(DefaultContext(), WideGamutContext());
        converter.convertsIntoCopy = intoCopy;
        TMPFILEID out = 0;
        ASSERT_EQ(converter.ProcessZulTmpFile(file.id(), out), S_OK);
        const vek::ScopedTempFile copy(out);
        EXPECT_EQ(out != 0, intoCopy);
        EXPECT_PRED2(near, PlayedBoxes(intoCopy ? out : file.id()), converted);
        if (intoCopy) {
            // Converting into a copy must leave the recorded list playing in its old colours.
            EXPECT_PRED2(near, PlayedBoxes(file.id()), original);
        }
    }
}

// A list that names its colour context, which it does once its first page is begun, converts from that context, and
// the converted list names the new one.
TEST(ColorsConverter, AListInAContextOfItsOwnConvertsFromIt) {
    const ColorContext wide = WideGamutContext();
    const struct {
        const char* name;
        const ColorContext& from;
        const ColorContext& to;
    } cases[] = {{"wide to default", wide, DefaultContext()}, {"default to wide", DefaultContext(), wide}};
    const Bytes original{40, 40, 200, 60, 160, 40};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMPFILEID id = 0;
        UDI_BUDI_PORT_PARAM params;
        params.stream = TMPCreateTmpFile(id);
        // Owns the file before the first assertion that can leave the test, so it is deleted on
        // those paths too.
        const vek::ScopedTempFile file(id);
        udi::PortPtr recorder(UDICreatePort(UDIPORT_RECORDER, &params, udi::PortColorContext(c.from)));
        ASSERT_TRUE(recorder);
        EXPECT_EQ(UDIBeginPage(recorder.get()), UDIRC_OK);
        for (const auto& [left, color] :
             {std::pair(2, CLR_COLORSPEC::MakeRGB(200, 40, 40)), {22, CLR_COLORSPEC::MakeRGB(40, 160, 60)}}) {
            const TOV_FILL fill(color);
            EXPECT_EQ(DrawShape(recorder.get(), PixelGrid::Box(left, 2, left + 16, 18), &fill), UDIRC_OK);
        }
        EXPECT_EQ(UDIEndPage(recorder.get()), UDIRC_OK);
        ASSERT_EQ(UDIDestroyPort(recorder.release()), UDIRC_OK);

        CGfxColorsConverter converter(c.from, c.to);
        TMPFILEID out = 0;
        ASSERT_EQ(converter.ProcessZulTmpFile(file.id(), out), S_OK);
        // Filled by the playback with the context the list names, which shows that the conversion
        // replaced the name along with the colours.
        ColorContext named;
        RasterPort port(40, 20);
        ASSERT_EQ(UDIPlayBUDIFile(port, TMPOpenTmpFile(file.id()), nullptr, nullptr, &named, nullptr, nullptr),
                  UDIRC_OK);
        EXPECT_TRUE(named == c.to);
        // The expected values are numbers in the target context, and the port shows them as the
        // list holds them; playback does not convert them back.
        const Bytes expected = ReferenceTransform(c.from, ColorModel::Rgb, c.to, ColorModel::Rgb).Apply(original);
        const Picture picture = port.Result();
        EXPECT_LE(ColorDistance(picture.At(10, 10), Rgba{expected[2], expected[1], expected[0]}), 1);
        EXPECT_LE(ColorDistance(picture.At(30, 10), Rgba{expected[5], expected[4], expected[3]}), 1);
    }
}

}  // namespace
}  // namespace support
