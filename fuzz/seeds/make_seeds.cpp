// fuzz_seeds FOLDER: writes FOLDER/TARGET/NAME, inputs for the fuzz targets made by the engine's own writers, so that
// fuzzing starts from well-formed files of every kind.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/archive_bytes.h"
#include "support/images.h"
#include "support/meshes.h"
#include "support/strokes.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/fill/fountain.h"
#include "vekgfx/core/fill/hatch.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/shapes.h"
#include "vekgfx/core/url.h"
#include "vekgfx/displaylist/params.h"
#include "vekgfx/image/archive.h"
#include "vekgfx/image/create.h"
#include "vekgfx/image/stream.h"
#include "vekgfx/mesh/patch_mesh.h"
#include "vekgfx/orb.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/region.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/color/color_context.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/dc/context.h"
#include "vekplatform/dc/drawing.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/dc/objects.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/raster/palette.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Set by main before any seed is made, and read by Save for each path.
fs::path g_folder;

// Writes one seed file, `prefix` and then `bytes`. The prefix holds the selector bytes that a
// target takes off the front before it reads the rest, such as the 1 or 0 that picks the reader in
// image_stream.
void Save(const std::string& target, const std::string& name, const Bytes& prefix, const Bytes& bytes) {
    // Only `bytes` counts here, so a prefix alone never becomes a file. A writer that failed costs
    // its own seed and a message, and the run goes on.
    if (bytes.empty()) {
        std::fprintf(stderr, "No seed %s/%s: its writer failed\n", target.c_str(), name.c_str());
        return;
    }
    fs::create_directories(g_folder / target);
    // Binary mode keeps bytes of value 10 from being widened to line ends on Windows.
    std::ofstream out(g_folder / target / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// A page with a filled and outlined curve, a rectangle and a dashed line.
void SendDrawing(IUDI& port) {
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(200, 30, 0));
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 200), 2540);
    DISPATTRIB bundle(&fill, &outline);
    UDIBeginPageStruct begin;
    begin.name = u"page";
    port.ObjectConductor(UDIMSG_BEGINPAGE, &begin);
    tagRECT box{0, 10000, 20000, 0};
    const std::vector<tagPOINT> points{{0, 0}, {5000, 9000}, {15000, 9000}, {20000, 0}, {10000, 2000}, {0, 0}};
    // One type for each of the six points. The curve is given a single count, taken from the
    // points, so the two lists must stay equally long.
    const std::vector<NODETYPE> types{0x0C, 0xC0, 0xC0, 0x84, 0x44, 0x48};
    UDI_POLYCURVE curve(&bundle, static_cast<uint32_t>(points.size()), points.data(), types.data(), &box);
    port.ObjectConductor(UDIMSG_POLYCURVE, &curve);
    tagRECT square{2000, 8000, 8000, 2000};
    UDI_RECTANGLE rectangle(&bundle, &square, &square);
    // The sides of the square above: 8000 - 2000 = 6000.
    rectangle.width = rectangle.height = 6000;
    port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle);
    port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
}

// Writes three images in each stream mode and once as an archive. The leading byte matches the
// test of bit 0 in the image_stream target: 1 for the stream reader, 0 for the archive reader.
void ImageSeeds() {
    const auto& context = ColorSystem::ColorContext::GetApplicationDefaultColorContext();
    const udi::ImagePtr images[] = {
        support::ImageOf(support::RampRaster(kRasterBGR, 6, 4)),
        support::ImageOf(support::RampRaster(kRasterCMYK, 5, 3)),
        support::DuotoneRamp(4, 2, {CLR_COLORSPEC::MakeRGB(200, 0, 0), CLR_COLORSPEC::MakeRGB(0, 90, 0)}),
    };
    int index = 0;
    for (const udi::ImagePtr& image : images) {
        // Counts through the modes as integers, so the seeds cover whatever lies between the first
        // and the last constant.
        for (int mode = kImageStreamBitmap; mode <= kImageStreamComplete; ++mode) {
            Bytes bytes;
            // A mode that the writer refuses for this image is passed over without a message,
            // since Save is not reached.
            if (UDII_WriteImage(TamUtils::MemStream::CreateOnRef(bytes), image.get(), mode, context))
                Save("image_stream", "stream-" + std::to_string(index) + "-" + std::to_string(mode), {1}, bytes);
        }
        Bytes bytes;
        // The same kind of remapper and the same default colour context as in the target that
        // reads the archive back.
        udi::NoPtrRemapper remapper;
        TamUtils::Serialization::StreamIO io(TamUtils::MemStream::CreateOnRef(bytes));
        udi::OutputArchive archive(remapper, io, {&context});
        if (UDIIMGWriteToArchive(image.get(), archive))
            Save("image_stream", "archive-" + std::to_string(index), {0}, bytes);
        ++index;
    }
}

template <class Record>
void AttributeSeed(uint8_t kind, const std::string& name, const Record& record) {
    // After the kind come two bytes of a number, low byte first. They are 0 here, where SavedBytes
    // is given no number; in the second seed 0x40, 0x1F is the 0x1F40 (8000) that SavedBytes is
    // given too, so the two must be changed together.
    Save("attribute_archive", name, {kind, 0, 0}, support::SavedBytes(record));
    Save("attribute_archive", name + "-versioned", {kind, 0x40, 0x1F}, support::SavedBytes(record, 0x1F40));
}

// Each record type has a kind number of its own, from 0 for the fill to 7 for the general lens.
void AttributeSeeds() {
    AttributeSeed(0, "fill", TOV_FILL(CLR_COLORSPEC::MakeCMYK255(10, 20, 30, 40)));
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 200), 2540);
    outline.cap = LineCap::Round;
    AttributeSeed(1, "outline", outline);
    AttributeSeed(2, "glass", GLASS_LENS{});
    AttributeSeed(3, "magnify", MAGNIFY_LENS{});
    AttributeSeed(4, "fisheye", FISHEYE_LENS{});
    AttributeSeed(5, "wireframe", WIREFRAME{});
    AttributeSeed(6, "bitmap-lens", BITMAP_LENS{});
    AttributeSeed(7, "lens", TOV_LENS{});
}

void MeshSeed() {
    const std::vector<tagPOINT> points{{0, 0}, {40000, 0}, {40000, 30000}, {0, 30000}, {0, 0}};
    const std::vector<NODETYPE> types{0x0C, 0x44, 0x44, 0x44, 0x48};
    WCoonsPatchMesh mesh = support::MeshOver({points, types}, {.columns = 2, .rows = 2});
    support::PaintMotley(mesh);
    // The writer points this at memory that the function must free; the length comes back as the
    // result.
    unsigned char* buffer = nullptr;
    const int length = WriteMesh(&mesh, buffer, WMesh::kCurrentVersion, {});
    // The target writes the length itself.
    if (length > 4)
        Save("mesh_record", "grid", {}, Bytes(buffer + 4, buffer + length));
    // Bytes made a copy of the record, so the buffer can go now. If the writer left the pointer
    // null, free does nothing.
    std::free(buffer);
}

/// Two pages: the first with a layer, a group, a clip, a transform, a tint, a fountain, a hatch and a dashed outline,
/// so that most kinds of record occur; the second with the plain drawing's shapes.
void SendLayeredDrawing(IUDI& port) {
    TOV_FILL fountain;
    fountain.SetType(TovFillType::Fountain);
    fountain.GetFountain().InsertColor(0, CLR_COLORSPEC::MakeRGB(250, 200, 0), 0);
    fountain.GetFountain().InsertColor(1, CLR_COLORSPEC::MakeCMYK255(0, 200, 100, 0), 100);
    TOV_FILL hatch;
    hatch.SetType(TovFillType::Hatch);
    TOV_HATCHFILL& lines = hatch.GetHatch();
    lines.background = CLR_COLORSPEC::MakeRGB(250, 240, 200);
    // The array gets its size first, because the two lines are then assigned by index.
    lines.SetHatchArraySize(2);
    lines.lines[0] = {{0, 0}, 0, 1270, 45000000, TOV_OUTLINE(CLR_COLORSPEC::MakeRGB(0, 0, 128), 254)};
    lines.lines[1] = {{635, 0}, 317, 2540, 135000000, TOV_OUTLINE(CLR_COLORSPEC::MakeRGB(128, 0, 0), 508)};
    TOV_OUTLINE dashed = support::Dashed(support::RoundPen(1270), {3, 1, 1, 1});
    dashed.color = CLR_COLORSPEC::MakeRGB(0, 90, 0);

    UDIBeginPageStruct begin;
    begin.name = u"first";
    begin.width = 20000;
    begin.height = 10000;
    port.ObjectConductor(UDIMSG_BEGINPAGE, &begin);
    UDIBeginLayerStruct layer{u"Ink", 1, 1};
    port.ObjectConductor(UDIMSG_BEGINLAYER, &layer);
    port.ObjectConductor(UDIMSG_BEGINGROUP, nullptr);
    // A plain turn without scaling, since 0.8 * 0.8 + 0.6 * 0.6 = 1, and a shift by 1000 and 500.
    MATRIX turn{0.8, 0.6, 1000, -0.6, 0.8, 500};
    port.ObjectConductor(UDIMSG_ADDGLOBALTRANSFO, &turn);
    // The clip below holds only a pointer to this region, so the region must outlive the message
    // that sends it.
    UDIRGN band = UDIRGN::OfRect({0, 9000, 15000, 1000});
    UDI_CLIPPINGREGION clip;
    clip.region = &band;
    port.ObjectConductor(UDIMSG_ADDCLIPPINGREGION, &clip);
    DISPATTRIB graded(&fountain, &dashed);
    // The box follows from the ellipse's centre and size: 6000 less and plus 5000 gives 1000 and
    // 11000, and 5000 less and plus 4000 gives 1000 and 9000.
    tagRECT ellipseBox{1000, 9000, 11000, 1000};
    UDI_ELLIPSE ellipse(&graded, 6000, 5000, 10000, 8000, 0, 0, 0, 0, &ellipseBox);
    port.ObjectConductor(UDIMSG_ELLIPSE, &ellipse);
    // What was opened is undone in reverse order: the clip, the transform, then the group. The
    // shapes after this are drawn without them.
    port.ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr);
    port.ObjectConductor(UDIMSG_RESTORELASTGLOBALTRANSFO, nullptr);
    port.ObjectConductor(UDIMSG_ENDGROUP, nullptr);
    // The tint is pushed after the group has ended and popped before the layer ends, so it covers
    // the hatched shape alone.
    TINT tint;
    tint.kind = TintKind::FallingHueRamp;
    tint.color = CLR_COLORSPEC::MakeRGB(255, 0, 0);
    tint.secondColor = CLR_COLORSPEC::MakeRGB(0, 0, 255);
    tint.amount = 500;
    port.ObjectConductor(UDIMSG_PUSHTINT, &tint);
    // A null outline: this shape has a fill only.
    DISPATTRIB hatched(&hatch, nullptr);
    const std::vector<tagPOINT> points{{12000, 1000}, {19000, 1000}, {19000, 9000}, {12000, 9000}, {12000, 1000}};
    const std::vector<NODETYPE> types{0x0C, 0x44, 0x44, 0x44, 0x48};
    tagRECT box{12000, 9000, 19000, 1000};
    UDI_POLYCURVE curve(&hatched, static_cast<uint32_t>(points.size()), points.data(), types.data(), &box);
    port.ObjectConductor(UDIMSG_POLYCURVE, &curve);
    port.ObjectConductor(UDIMSG_POPTINT, nullptr);
    port.ObjectConductor(UDIMSG_ENDLAYER, nullptr);
    port.ObjectConductor(UDIMSG_ENDPAGE, nullptr);
    // This opens and ends a page of its own, so it has to follow the end of the first page.
    SendDrawing(port);
}

/// The drawing, or the layered drawing, recorded as a display list of the given form; nothing if the recorder fails.
Bytes RecordDisplayList(uint32_t coordinateForm, bool compressed, bool layered) {
    // The recorder writes into this vector through the stream, so it is declared ahead of the port
    // and is returned only after the port is destroyed.
    Bytes bytes;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    params.coordinateForm = coordinateForm;
    // The parameter is a switch for turning compression off, hence the reversed values.
    params.compressionOff = compressed ? 0 : 1;
    IUDI* port = UDICreatePort(UDIPORT_RECORDER, &params, {});
    if (!port)
        return {};
    if (layered)
        SendLayeredDrawing(*port);
    else
        SendDrawing(*port);
    // Destroying the port finishes the recording and tells whether it worked. On failure the bytes
    // are dropped, and the empty result makes Save report the seed.
    if (UDIDestroyPort(port) != UDIRC_OK)
        return {};
    return bytes;
}

/// A 16-bit classic list of a page of images of each kind, one of them cropped and turned, one inside a curve.
Bytes ImageList16() {
    Bytes bytes;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    params.coordinateForm = UDI_BUDI_PORT_PARAM::kCoordinates16;
    IUDI* port = UDICreatePort(UDIPORT_RECORDER, &params, {});
    if (!port)
        return {};
    const vek::PalettePtr palette(RIPCreatePalette(kPaletteRGB, 4));
    UDIBeginPageStruct begin;
    begin.name = u"images";
    port->ObjectConductor(UDIMSG_BEGINPAGE, &begin);
    TOV_FILL fill(CLR_COLORSPEC::MakeRGB(200, 30, 0));
    DISPATTRIB bundle(&fill, nullptr);
    int32_t left = 0;
    // Each type takes the next place to the right. If all are made, they start at 0, 10160, 20320,
    // 30480 and 40640.
    for (const R_IMG_ENUM type : {kRasterGray, kRasterPaletted, kRasterBGR, kRasterCMYK, kRasterMono}) {
        const udi::ImagePtr image(UDIIMGCreate(type, palette.get(), 5, 3, 0, 0));
        // Skipped before `left` moves on, so a type that cannot be made leaves no gap on the page.
        if (!image)
            continue;
        const auto pixels = vek::RasterBytes(image->baseLevel()->image());
        // A pattern that differs from byte to byte and from type to type. Only the low eight bits
        // stay: at i = 9 the value 279 + type is kept as 23 + type while that is below 256.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(31 * i + type);
        tagRECT frame{left, 5080, left + 7620, 0};
        // The middle third of the frame's width and the upper half of its height: 2540 to 5080 of
        // 7620, and 2540 to 5080 of 5080.
        tagRECT crop{left + 2540, 5080, left + 5080, 2540};
        MATRIX turn{0.8, -0.6, 1000, 0.6, 0.8, -500};
        // The BGR image alone gets the matrix and the crop; the others pass null for both.
        const bool placed = type == kRasterBGR;
        UDI_IMAGE payload(
            &bundle,
            {image.get(), kImageKindOrdinary, &frame, placed ? &turn : nullptr, placed ? &crop : nullptr, 0, nullptr},
            &frame);
        // The paletted image is the one that goes inside a curve, a triangle as wide and as high
        // as its frame.
        if (type == kRasterPaletted) {
            const std::vector<tagPOINT> points{{left, 0}, {left + 7620, 0}, {left + 3810, 5080}, {left, 0}};
            const std::vector<NODETYPE> types{0x00, 0x01, 0x01, 0x09};
            UDI_POLYCURVEIMAGE inside(payload, {points.data(), types.data(), points.size()});
            port->ObjectConductor(UDIMSG_POLYCURVEIMAGE, &inside);
        } else {
            port->ObjectConductor(UDIMSG_IMAGE, &payload);
        }
        left += 10160;
    }
    port->ObjectConductor(UDIMSG_ENDPAGE, nullptr);
    if (UDIDestroyPort(port) != UDIRC_OK)
        return {};
    return bytes;
}

/// Where `pattern` first occurs in `bytes` from `from` on; `bytes.size()` when it does not.
size_t Find(const Bytes& bytes, std::string_view pattern, size_t from = 0) {
    // The start is held to the size, so a failed search can be passed on as `from` and fails again
    // instead of running past the end. The pattern's characters are cast because char may be
    // signed, and 0xBB would then compare as a negative number.
    const auto found =
        std::search(bytes.begin() + static_cast<ptrdiff_t>(std::min(from, bytes.size())), bytes.end(), pattern.begin(),
                    pattern.end(), [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
    return static_cast<size_t>(found - bytes.begin());
}

/// The 16-bit list of images whole, and cut short or altered in its image records and image lists.
void ImageListSeeds16() {
    const Bytes whole = ImageList16();
    // Handing the empty list to Save prints the message; there is nothing to cut or alter.
    if (whole.empty()) {
        Save("classic_display_list", "images-16", {}, whole);
        return;
    }
    Save("classic_display_list", "images-16", {}, whole);
    // An image record: its size, then its code negated.
    const std::string_view recordCode("\xBB\xFF", 2);
    // The searches build on each other: the first image record, the first image list after it, and
    // the first pixel data in that.
    const size_t record = Find(whole, recordCode);
    const size_t list = Find(whole, "imag", record);
    const size_t data = Find(whole, "data", list);
    // The list needs no test of its own: if it was not found, the search for the data began at the
    // end and failed as well.
    if (record >= whole.size() || data >= whole.size())
        return;
    const size_t operands = record + 2;
    const auto cut = [&](size_t at) { return Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(at)); };
    // Copies the whole list and overwrites bytes from `at` on, keeping the file's length. Values
    // that would fall past the end are dropped.
    const auto altered = [&](size_t at, std::initializer_list<uint8_t> values) {
        Bytes bytes = whole;
        for (const uint8_t value : values)
            if (at < bytes.size())
                bytes[at++] = value;
        return bytes;
    };
    // The operands begin after the two bytes of the code, so this ends the file 12 bytes into
    // them.
    Save("classic_display_list", "images-16-cut-in-record", {}, cut(operands + 12));
    Save("classic_display_list", "images-16-cut-in-pixels", {}, cut(data + 24));
    // The record's last numbers, the kind, the image (1) and the EPS file (0), perhaps followed by a pad byte, name
    // images that the file does not hold.
    const size_t end = record - 2 + (whole[record - 2] | whole[record - 1] << 8);
    // The record's size counts from its own two bytes, which is how `end` is found. The three
    // numbers take two bytes each. With a pad byte the image's low byte, 1, lies at end - 5 and
    // the numbers start at end - 7. Without one, end - 5 is the high byte of the kind, and they
    // start at end - 6.
    const size_t numbers = whole[end - 5] == 1 ? end - 7 : end - 6;
    // 0xE7, 0x03 is 999, low byte first, written over the kind, the image and the EPS file alike.
    Save("classic_display_list", "images-16-unknown-image", {}, altered(numbers, {0xE7, 0x03, 0xE7, 0x03, 0xE7, 0x03}));
    // Before them the matrix of six values, and before it the drawn part and the frame: the frame far out of
    // range, and a matrix of no known kind.
    const size_t matrix = numbers - 50;
    // Two boxes of four 16-bit numbers take the 16 bytes before the matrix. The first three
    // numbers become 32767, -32767 and 32767.
    Save("classic_display_list", "images-16-huge-frame", {},
         altered(matrix - 16, {0xFF, 0x7F, 0x01, 0x80, 0xFF, 0x7F}));
    // The 50 bytes of the matrix are two for its kind and six values of eight bytes; only the kind
    // is overwritten.
    Save("classic_display_list", "images-16-matrix-kind", {}, altered(matrix, {0x7F, 0x7F}));
    // The list's "info": a kind the form does not hold, and a size of 0.
    const size_t info = Find(whole, "info", list);
    // The four letters of the tag and the four bytes after them stay as they are, so the list is
    // still recognised up to here.
    Save("classic_display_list", "images-16-info-kind", {}, altered(info + 8, {64, 0}));
    Save("classic_display_list", "images-16-info-empty", {}, altered(info + 12, {0, 0, 0, 0}));
    // The pixels' own header: its signature, then its sizes and type, out of all reason.
    Save("classic_display_list", "images-16-pixels-sized", {},
         altered(data + 20, {0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F}));
    // These ten bytes end at data + 17, short of the numbers at data + 20 that the seed above
    // alters, so each seed spoils a different part of the header.
    Save("classic_display_list", "images-16-pixels-altered", {},
         altered(data + 8, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0x63, 0}));
}

// Four tagged lists, named plain, compressed, layered-plain and layered-compressed.
void DisplayListSeeds() {
    for (const bool compressed : {false, true})
        for (const bool layered : {false, true})
            Save("tagged_display_list", std::string(layered ? "layered-" : "") + (compressed ? "compressed" : "plain"),
                 {}, RecordDisplayList(UDI_BUDI_PORT_PARAM::kTagged64, compressed, layered));
}

// Both drawings in both coordinate widths, with compression left on in each, and then one list
// that is built here by hand.
void ClassicDisplayListSeeds() {
    const std::pair<uint32_t, const char*> forms[] = {{UDI_BUDI_PORT_PARAM::kCoordinates16, "16"},
                                                      {UDI_BUDI_PORT_PARAM::kCoordinates32, "32"}};
    for (const auto& [form, name] : forms)
        for (const bool layered : {false, true})
            Save("classic_display_list", std::string(layered ? "layered-" : "plain-") + name, {},
                 RecordDisplayList(form, true, layered));
    // Groups with properties, which only the 32-bit form keeps: a box, a link with every part and a contents entry.
    Bytes bytes;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    params.coordinateForm = UDI_BUDI_PORT_PARAM::kCoordinates32;
    if (IUDI* port = UDICreatePort(UDIPORT_RECORDER, &params, {})) {
        CLR_COLORSPEC hatch = CLR_COLORSPEC::MakeRGB(200, 0, 0);
        CLR_COLORSPEC fillColor = CLR_COLORSPEC::MakeCMYK255(0, 200, 0, 0);
        // The link holds the addresses of the two colours, and the properties below hold the
        // addresses of the link, the box and the entry. All of them are locals that must last
        // until the group has been sent.
        TOV_URL link{u"https://example.org/a", u"_blank", &hatch, &fillColor, 1, u"An example", nullptr};
        PDF_OUTLINE entry{u"Chapter", 7};
        tagRECT box{-2540, 5080, 7620, -254};
        OBJECT_PROP properties;
        properties.bbox = &box;
        properties.url = &link;
        properties.documentOutline = &entry;
        OBJECT_PROP described;
        TOV_URL description;
        description.description = u"a description";
        described.url = &description;
        UDIBeginPageStruct begin;
        begin.name = u"page";
        port->ObjectConductor(UDIMSG_BEGINPAGE, &begin);
        port->ObjectConductor(UDIMSG_BEGINGROUP, &properties);
        // Nested in the first group. It carries a link with nothing set but its description, while
        // the outer one carries all three properties.
        port->ObjectConductor(UDIMSG_BEGINGROUP, &described);
        TOV_FILL fill(CLR_COLORSPEC::MakeRGB(10, 20, 30));
        DISPATTRIB bundle(&fill, nullptr);
        UDI_RECTANGLE square(&bundle, 1270, 1270, 2540, 2540, 0, 0, &box);
        port->ObjectConductor(UDIMSG_RECTANGLE, &square);
        port->ObjectConductor(UDIMSG_ENDGROUP, nullptr);
        port->ObjectConductor(UDIMSG_ENDGROUP, nullptr);
        port->ObjectConductor(UDIMSG_ENDPAGE, nullptr);
        // The bytes are complete only once the port is destroyed, so that comes before the save.
        if (UDIDestroyPort(port) == UDIRC_OK)
            Save("classic_display_list", "grouped-32", {}, bytes);
    }
}

void OrbSeed() {
    Bytes bytes;
    ORBWriterSettings settings;
    // The same 20000 by 10000 as the box of the drawing that is sent.
    tagRECT bounds{0, 10000, 20000, 0};
    UDI_ORB_PORT_PARAM params;
    // The parameters point at the settings and the bounds, so both are declared here, where they
    // outlive the port.
    params.settings = &settings;
    params.bounds = &bounds;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    IUDI* port = UDICreatePort(UDIPORT_ORB, &params, {});
    if (!port)
        return;
    SendDrawing(*port);
    if (UDIDestroyPort(port) == UDIRC_OK)
        Save("orb", "drawing", {}, bytes);
}

/// Draws the same few shapes and a line of text on a recording device context.
void DrawOnContext(HDC dc) {
    // Colours are 0x00BBGGRR: the pen is a blue of 192, and the brush below is red 255 with green
    // 128, an orange.
    const HPEN pen = CreatePen(0, 3, 0x00C00000);
    const HBRUSH brush = CreateSolidBrush(0x000080FF);
    // The former pen and brush are kept so that they can be put back at the end: an object must
    // not be deleted while it is selected into a context.
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, 2, 2, 30, 20);
    Ellipse(dc, 10, 5, 38, 28);
    const tagPOINT line[] = {{0, 0}, {20, 25}, {39, 3}};
    Polyline(dc, line);
    ExtTextOutW(dc, 4, 4, u"Ab");
    // The state that only some records carry: a miter limit, a brush origin, colour matching, a layout and a fill.
    SetMiterLimit(dc, 4);
    SetBrushOrgEx(dc, 2, 3);
    SetICMMode(dc, ICM_ON);
    SetLayout(dc, LAYOUT_RTL);
    SetTextCharacterExtra(dc, 2);
    // The border colour is the pen's, so the fill is bounded by the outlines drawn above.
    ExtFloodFill(dc, 20, 12, 0x00C00000, FLOODFILLBORDER);
    // A second text after the state changes, so that the character spacing and the layout have
    // output that follows them.
    ExtTextOutW(dc, 4, 24, u"Cd");
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void MetafileSeeds() {
    if (const HDC dc = CreateEnhMetaFileW(nullptr, nullptr, u"seed")) {
        DrawOnContext(dc);
        // Closing ends the recording and uses up the context; what remains to be deleted is the
        // metafile.
        if (const HENHMETAFILE metafile = CloseEnhMetaFile(dc)) {
            // Called twice: with no buffer it returns the size, which sets the vector's length,
            // and then it fills the vector. The older format below works the same way.
            Bytes bytes(GetEnhMetaFileBits(metafile, {}));
            GetEnhMetaFileBits(metafile, bytes);
            Save("emf", "drawing", {}, bytes);
            DeleteEnhMetaFile(metafile);
        }
    }
    if (const HDC dc = CreateMetaFileW()) {
        DrawOnContext(dc);
        if (const HMETAFILE metafile = CloseMetaFile(dc)) {
            Bytes bytes(GetMetaFileBitsEx(metafile, {}));
            GetMetaFileBitsEx(metafile, bytes);
            Save("wmf", "drawing", {}, bytes);
            DeleteMetaFile(metafile);
        }
    }
}

// Takes the characters alone, without the terminating zero of the literal.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

void TextSeeds() {
    Save("rtf", "document", {},
         Text("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss Arial;}}"
              "{\\colortbl;\\red255\\green0\\blue0;}\\pard\\qc\\f1\\fs32\\cf1 Title\\par"
              "\\pard\\li720\\fi-360{\\*\\pn\\pnlvlbody\\pndec\\pnstart1}\\b bold\\b0 \\i italic\\i0 \\u8364?\\par"
              "\\trowd\\cellx2000\\cellx4000 a\\cell b\\cell\\row}"));
}

/// Inputs whose bytes after the two paths weld them, and the paths after them, into the accumulated area. Each object
/// follows a step byte (closed result, grow the area, the writer's pair of calls, room, copies) and its offset.
template <typename Point, typename Square>
void AccumulatedAreaSeeds(Point& point, Square& square) {
    // Bits of the step byte: these three flags, the room in bits 3 and 4, and the power of the
    // copies in the top three. All flags with a power of 5 give 7 + 160 = 167.
    constexpr uint8_t kClosed = 1;
    constexpr uint8_t kGrow = 2;
    constexpr uint8_t kWriterPair = 4;
    // A closed polygon, coordinates times 16.
    auto polygon = [&](Bytes& out, const std::vector<std::pair<int16_t, int16_t>>& corners) {
        // The header as ReadPath takes it: 0x40 closes the last subpath, and 4 is the shift. The
        // corners therefore need not repeat the first one; four corners are read as five nodes.
        out.push_back(0x40 | 4);
        for (size_t i = 0; i < corners.size(); ++i) {
            out.push_back(i == 0 ? 0 : 1);
            point(out, corners[i].first, corners[i].second);
        }
        // Without this mark, ReadPath would take the bytes of whatever follows as more commands of
        // this path.
        out.push_back(0xFF);
    };
    // A strip under a zigzag of `edges` edges from x 0 to `edges` * `pitch`, swinging between 0 and `height`.
    auto saw = [&](int edges, int16_t pitch, int16_t height, bool upright) {
        // Starts with the two corners of the base, right and then left, so the zigzag runs back to
        // the right and the closing edge is the right side. There are `edges` + 3 corners in all.
        std::vector<std::pair<int16_t, int16_t>> corners{{static_cast<int16_t>(edges * pitch), -100}, {0, -100}};
        for (int i = 0; i <= edges; ++i)
            corners.emplace_back(static_cast<int16_t>(i * pitch), static_cast<int16_t>(i % 2 ? height : 0));
        if (upright) {
            // Exchanging x and y makes the strip run up the y axis and swing along x; it also
            // reverses the direction in which the outline turns.
            for (auto& [x, y] : corners)
                std::swap(x, y);
        }
        return corners;
    };
    // 2^`power` copies, moved on by (dx, dy) times 16 each, welded one after the other or `joined` into one object.
    auto copies = [&](Bytes& out, uint8_t step, int power, int16_t dx, int16_t dy, bool joined = false) {
        // The power has three bits, so 7 is the highest that fits, and `step` must stay below 32
        // to leave them alone.
        out.push_back(static_cast<uint8_t>(step | power << 5));
        point(out, dx, dy);
        out.push_back(joined ? 0x14 : 4);
    };
    {
        // Braces make this a vector of one byte with the value 0. The six seeds here begin with 0
        // to 5 in turn.
        Bytes bytes{0};
        square(bytes, 0, 0, 100);
        square(bytes, 50, 50, 100);
        bytes.push_back(kClosed | kGrow | kWriterPair);
        bytes.push_back(kClosed | kGrow | kWriterPair);
        bytes.push_back(kGrow | kWriterPair);
        square(bytes, 25, -25, 100);
        bytes.push_back(kClosed);
        square(bytes, -200, -200, 500);
        Save("boolean", "area-as-the-writer-welds", {}, bytes);
    }
    {
        Bytes bytes{1};
        square(bytes, 0, 0, 100);
        // A bar that sticks out of the square by 50 on the left and on the right; the polygon at
        // the end of this seed does the same upwards and downwards.
        polygon(bytes, {{-50, 40}, {150, 40}, {150, 60}, {-50, 60}});
        bytes.push_back(kGrow);
        bytes.push_back(kGrow);
        bytes.push_back(kGrow);
        polygon(bytes, {{20, -50}, {30, -50}, {30, 150}, {20, 150}});
        Save("boolean", "area-open-runs", {}, bytes);
    }
    {
        Bytes bytes{2};
        square(bytes, 0, 0, 100);
        square(bytes, 50, 50, 100);
        // The three steps differ in the room bits, which go through 1, 2 and 3.
        bytes.push_back(kClosed | kGrow | 1 << 3);
        bytes.push_back(kClosed | kGrow | 2 << 3);
        bytes.push_back(kClosed | kGrow | kWriterPair | 3 << 3);
        square(bytes, -100, -100, 300);
        Save("boolean", "area-results-without-room", {}, bytes);
    }
    {
        Bytes bytes{3};
        square(bytes, 0, 0, 100);
        square(bytes, 1000, 1000, 50);
        // 32 copies. A step of 60 and 30 is less than the square's side of 100, so each copy
        // overlaps the one before.
        copies(bytes, kClosed | kGrow | kWriterPair, 5, 60, 30);
        bytes.push_back(kClosed | kGrow);
        Save("boolean", "area-of-a-chain-of-copies", {}, bytes);
    }
    {
        Bytes bytes{4};
        // 390 edges make 393 corners between x 0 and 1950.
        polygon(bytes, saw(390, 5, 1000, false));
        square(bytes, 0, 0, 100);
        // 32 copies fill most of the area's room, and the next 64 would overflow it.
        copies(bytes, kClosed | kGrow, 5, 0, 1200, true);
        // The step of 1200 is more than the strip's height of 1100, from -100 to 1000, and its
        // minus sends these copies the other way from the first ones.
        copies(bytes, kClosed | kGrow, 6, 0, -1200, true);
        Save("boolean", "area-that-outgrows-its-room", {}, bytes);
    }
    {
        Bytes bytes{5};
        polygon(bytes, saw(200, 10, 1000, false));
        // The first strip has 200 steep edges and this one 100 flat ones, lying across each other
        // over the same 2000 by 1000 area, so there are about 200 * 100 = 20000 crossings.
        polygon(bytes, saw(100, 10, 2000, true));
        bytes.push_back(kClosed | kGrow);
        bytes.push_back(kClosed | kGrow | kWriterPair);
        Save("boolean", "area-of-too-many-crossings", {}, bytes);
    }
}

/// The paths of the geometry targets are in the form that the harness reads: a header, then commands.
void GeometrySeeds() {
    auto point = [](Bytes& out, int16_t x, int16_t y) {
        for (const int16_t v : {x, y}) {
            out.push_back(static_cast<uint8_t>(v));
            // Low byte first, as ByteSource::U16 reads it: -25 is 0xFFE7 and becomes 0xE7, 0xFF.
            out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        }
    };
    auto square = [&](Bytes& out, int16_t x, int16_t y, int16_t size) {
        out.push_back(0x40 | 4);  // closed, coordinates times 16
        out.push_back(0);
        point(out, x, y);
        for (const auto& [dx, dy] : {std::pair{size, 0}, {size, size}, {0, size}}) {
            out.push_back(1);
            point(out, static_cast<int16_t>(x + dx), static_cast<int16_t>(y + dy));
        }
        // The last side is a cubic back to the start. For a square of 100 at the origin it runs
        // from (0, 100) with the controls (100, -100) and (-100, -100), so it swings to both sides
        // of x 0 and dips below y 0.
        out.push_back(2);
        point(out, static_cast<int16_t>(x + size), static_cast<int16_t>(y - size));
        point(out, static_cast<int16_t>(x - size), static_cast<int16_t>(y - size));
        point(out, x, y);
        out.push_back(0xFF);
    };
    // The same two overlapping squares for each first byte from 0 to 8.
    for (uint8_t op = 0; op < 9; ++op) {
        Bytes bytes{op};
        square(bytes, 0, 0, 100);
        square(bytes, 50, 50, 100);
        Save("boolean", "squares-" + std::to_string(op), {}, bytes);
    }
    AccumulatedAreaSeeds(point, square);
    // Steps of 4 give the styles 0, 4, 8 and so on up to 24, seven seeds in all.
    for (uint8_t style = 0; style < 27; style += 4) {
        Bytes bytes{style, 0x00, 0x04, 0x00, 0x00, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        bytes.push_back(style % 2 ? 3 : 0);
        for (int i = 0; i < (style % 2 ? 3 : 0); ++i) {
            bytes.push_back(static_cast<uint8_t>(2 + i));
            bytes.push_back(0);
        }
        square(bytes, 0, 0, 200);
        Save("stroke", "square-" + std::to_string(style), {}, bytes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    // Has to come before the calls below, as Save builds its paths from it. The calls themselves
    // do not depend on each other's order, since each writes files under names of its own.
    g_folder = argv[1];
    ImageSeeds();
    AttributeSeeds();
    MeshSeed();
    DisplayListSeeds();
    ClassicDisplayListSeeds();
    ImageListSeeds16();
    OrbSeed();
    MetafileSeeds();
    TextSeeds();
    GeometrySeeds();
    // The result is 0 even if some writers failed; that shows only in the messages.
    return 0;
}
