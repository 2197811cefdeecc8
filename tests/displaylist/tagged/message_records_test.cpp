// Every message that the recorder keeps as a record of its own comes back from the player equal, field by field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "support/images.h"
#include "support/platform/fonts.h"
#include "tagged_files.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/engine.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/label_templates.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/core/meta_prop.h"
#include "vekgfx/core/object_properties.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/document.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/effects.h"
#include "vekgfx/core/payload/group_lens.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/interactive.h"
#include "vekgfx/core/payload/paragraph.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/table.h"
#include "vekgfx/core/payload/technical.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/core/watermark.h"

namespace {

using namespace tagged_test;

// Builds a list of message cases, writes them through a recording port into an in-memory file,
// plays that file back and compares the two sides as text. Each case with a payload supplies a
// function that fills it and one that describes it; the same description runs on the payload sent
// and on the one received, so equal strings stand for equal fields. The payloads point into
// globals and function-local statics, which must outlive the building of the list. The tests at
// the end cover counts without data, absent or empty streams, and messages that the port refuses.
std::string Text(const char16_t* text) {
    if (!text)
        return "(null)";
    std::string narrow;
    for (; *text; ++text)
        narrow += static_cast<char>(*text);
    return narrow;
}

// A null pointer reads as "(null)" and describe is not called for it, so the describers passed in
// may dereference freely. Callers name T explicitly, because a lambda cannot be used to deduce the
// parameter of a std::function.
template <class T>
std::string Optional(const T* value, const std::function<std::string(const T&)>& describe) {
    return value ? describe(*value) : "(null)";
}

// The order is left, top, right, bottom with commas between, so {1, 2, 3, 4} gives "1,2,3,4" and
// two swapped edges show up as a different text.
std::string Rect(const tagRECT& rect) {
    std::ostringstream out;
    out << rect.left << ',' << rect.top << ',' << rect.right << ',' << rect.bottom;
    return out.str();
}

/// A message, a payload whose fields all differ, and a description of the fields that the file carries.
struct MessageCase {
    // Playback looks a case up by this number alone and takes the first match. Cases that share an
    // id therefore need descriptions that do the same work, and either all of them or none of them
    // may have a make function.
    uint32_t id;
    /// Makes the payload; null for the messages that carry a plain value or nothing.
    std::function<std::shared_ptr<void>()> make;
    // Only what this function writes out is compared. A field that is added to a payload stays
    // unchecked until both the fill function and the description mention it.
    std::function<std::string(const void*)> describe;
    /// A value carried in place of a payload.
    uintptr_t value = 0;
    /// Whether the chain in front of the recorder lets the message through without a payload.
    bool sendsNull = true;
};

// Turns a typed fill and a typed description into the untyped pair that MessageCase stores, so
// that messages of unrelated types fit in one vector. T has to be named at the call and must be
// the exact type that the message id carries, because the description casts the player's void
// pointer straight to it.
template <class T>
MessageCase Case(uint32_t id, std::function<void(T&)> fill, std::function<std::string(const T&)> describe) {
    return {id,
            [fill] {
                // The payload is value-initialised before fill runs, so a fill function needs to
                // set only the fields that matter to its case. Each call of make gives a new
                // payload.
                auto payload = std::make_shared<T>();
                fill(*payload);
                // The shared pointer to void keeps the deleter made for T, so the payload is still
                // destroyed as a T although its type is no longer visible to the holder.
                return std::shared_ptr<void>(payload);
            },
            [describe](const void* payload) { return describe(*static_cast<const T*>(payload)); }};
}

// The payloads keep pointers to these for the length of the test.
tagRECT gFirstRect{1, 2, 3, 4};
tagRECT gSecondRect{5, 6, 7, 8};
// Six different values, each a whole number of halves, are exact in binary floating point. They
// print the same before and after the round trip, and a swap of two of them changes any
// description that reads one of the pair.
MATRIX gMatrix{1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
double gNumber = 0.125;
// DescribeFill uses this fill as its reference: a received fill counts as "/same" when its uniform
// colour equals this one. Changing the colour to one that another fill here uses would make the
// two indistinguishable in the texts.
TOV_FILL gFill(CLR_COLORSPEC::MakeRGB(9, 99, 199));
TOV_OUTLINE gOutline(CLR_COLORSPEC::MakeRGB(19, 29, 39), 333);
// The points and the node types below are parallel arrays. Cases that use them set a count of 3,
// so both vectors must keep at least three entries.
std::vector<tagPOINT> gPoints{{10, 20}, {30, 40}, {50, 60}};
std::vector<NODETYPE> gTypes{0x0C, 0x44, 0x48};

// Compares by value, since the player hands over an outline at an address of its own. The outline
// cases all use gOutline, so "another outline" in a received text means that some part of it
// changed on the way.
std::string DescribeOutline(const TOV_OUTLINE& outline) {
    return outline == gOutline ? "the outline" : "another outline";
}

// Writes the number of the fill type and whether the uniform colour is that of gFill. It reads the
// uniform part without looking at the type first, so it is meant for uniform fills. Fills such as
// cellFill and textFill read as "/other" on both sides, which still tells them apart from gFill.
std::string DescribeFill(const TOV_FILL& fill) {
    std::ostringstream out;
    out << static_cast<int>(fill.GetType())
        << (fill.GetUniform().color == gFill.GetUniform().color ? "/same" : "/other");
    return out.str();
}

// Each pixel differs from its neighbours, so that an image read back turned or shifted shows.
const udi::ImagePtr gImage = support::ImageOf(support::DrawPicture(5, 3, [](int x, int y) {
    return support::Rgba{static_cast<uint8_t>(40 * x), static_cast<uint8_t>(70 * y), static_cast<uint8_t>(200 - x - y)};
}));

// Pointers are followed rather than printed, because addresses differ between the sender and the
// player. The attribute bundle counts only by its presence. The pixels come last: gImage gives
// "5x3" and then fifteen triples, where the pixel at x = 4, y = 2 reads 160/140/194, from 40 * 4,
// 70 * 2 and 200 - 4 - 2.
std::string DescribeImage(const UDI_IMAGE& image) {
    std::ostringstream out;
    out << image.kind << ';' << Optional<tagRECT>(image.imageRect, Rect) << ';'
        << Optional<tagRECT>(image.cropRect, Rect) << ';' << (image.matrix ? image.matrix->dx + image.matrix->m12 : 0.0)
        << ';' << Text(image.name) << ';' << image.fileId << ';' << (image.attrib ? "bundle;" : "")
        << Optional<tagRECT>(image.bbox, Rect) << ';';
    // Without an image the text ends after the bounding box, so an image lost on the way shows as
    // a shorter string and is not dereferenced.
    if (image.image) {
        const support::Picture picture = support::PictureOf(image.image);
        out << picture.width << 'x' << picture.height;
        for (const support::Rgba& pixel : picture.pixels)
            out << ',' << int(pixel.red) << '/' << int(pixel.green) << '/' << int(pixel.blue);
    }
    return out.str();
}

// Joins name, point and value with separators of their own: the entry {u"end", {-14, 15}, 16}
// becomes "end@-14,15#16". The connector cases use it for their two ends as well.
std::string DescribeEntry(const OBJECT_PROP::NamedEntry& entry) {
    return Text(entry.name.c_str()) + "@" + std::to_string(entry.point.x) + "," + std::to_string(entry.point.y) + "#" +
           std::to_string(entry.hostValue);
}

// Follows the nested pointers of the property block and writes what they lead to. Of the matrix it
// takes two members, which is enough to show a shifted or missing matrix because the six values
// differ. It also serves the reference symbol, which carries a whole block like this inside its
// own payload.
std::string DescribeProperties(const OBJECT_PROP& r) {
    std::ostringstream out;
    out << Optional<tagRECT>(r.bbox, Rect) << '|' << (r.url ? Text(r.url->address) : "(null)") << '|'
        << Optional<PDF_OUTLINE>(r.documentOutline,
                                 [](const PDF_OUTLINE& o) { return Text(o.title) + std::to_string(o.hostValue); })
        << '|';
    for (const uint32_t value : r.hostValues)
        out << value << ',';
    // A null host text is replaced before Text sees it, so it does not read as "(null)". The
    // comparison therefore does not insist that a null text comes back as a null pointer.
    out << r.hostMatrix.m21 << ',' << r.hostMatrix.dy << ',' << r.hostId << '|' << Text(r.name) << '|' << r.hostWords[0]
        << ',' << r.hostWords[1] << '|' << Text(r.hostTexts[0] ? r.hostTexts[0] : u"") << ','
        << Text(r.hostTexts[1] ? r.hostTexts[1] : u"") << '|';
    // The list has no count and ends with an entry whose frame is kEnd. The loop condition only
    // catches a null list, so the break is what stops the walk; without the end entry it would run
    // past the array. The end entry is written out before the break and is thus compared too.
    for (const LOOPING_FRAME* frame = r.loopingFrames; frame; ++frame) {
        out << frame->frame << '/' << frame->hostValue << ',';
        if (frame->frame == LOOPING_FRAME::kEnd)
            break;
    }
    out << '|' << r.hostFlags;
    for (const OBJECT_PROP::NamedEntry& entry : r.namedEntries)
        out << ';' << DescribeEntry(entry);
    return out.str();
}

// Describes the part that tables and table cells share, so both cases pass their payload here
// first. Each border is written in its own position, and a border that moved to another side gives
// a different text.
std::string DescribeBox(const udi::TableBox& r) {
    return Optional<MATRIX>(r.matrix, [](const MATRIX& m) { return std::to_string(m.dy); }) + ";" +
           Optional<TOV_FILL>(r.background, DescribeFill) + ";" + Optional<TOV_OUTLINE>(r.leftBorder, DescribeOutline) +
           ";" + Optional<TOV_OUTLINE>(r.topBorder, DescribeOutline) + ";" +
           Optional<TOV_OUTLINE>(r.rightBorder, DescribeOutline) + ";" +
           Optional<TOV_OUTLINE>(r.bottomBorder, DescribeOutline) + ";" + Rect(r.bounds) + ";" + Rect(r.frame);
}

// The messages that give a document its structure, tables, technical drawings and tints.
void AddStructureCases(std::vector<MessageCase>& cases) {
    // These objects are static because the payloads built below keep plain pointers to them, and
    // the make functions run only after this function has returned. An ordinary local would leave
    // those pointers dangling.
    static TOV_URL url{u"https://example.org/object", u"_blank"};
    static PDF_OUTLINE documentOutline{u"Chapter", 77};
    // The last entry, with frame kEnd, terminates the list for everything that walks it,
    // DescribeProperties included. New frames go before it.
    static std::vector<LOOPING_FRAME> frames{{5, 50}, {LOOPING_FRAME::kEnd, 0}};
    // Shared by the object cases and by the property block nested in the reference symbol. Several
    // numbers are wide on purpose of the check: 0x123456789A needs 37 bits, so a file that kept 32
    // would give back 0x3456789A, and the flags have bit 31 set.
    const auto fillProperties = [](OBJECT_PROP& r) {
        r.bbox = &gFirstRect, r.url = &url, r.documentOutline = &documentOutline;
        for (uint32_t i = 0; i < r.hostValues.size(); ++i)
            r.hostValues[i] = 100 + i;
        r.hostMatrix = {0.5, 0.25, 2.0, 4.0, 8.0, 16.0}, r.hostId = 0x123456789A, r.name = u"group";
        r.hostWords = {0xAABBCCDDEEFF, 3}, r.hostTexts = {u"second", u"third"}, r.loopingFrames = frames.data();
        r.hostFlags = 0x80000001;
        r.namedEntries = {{u"start", {11, 12}, 13}, {u"end", {-14, 15}, 16}};
    };
    // Both ids carry the same payload type and go through the same fill and description. Each
    // contributes two messages to the file, one with the payload and one without.
    for (const uint32_t id : {69, 71})
        cases.push_back(Case<OBJECT_PROP>(id, fillProperties, DescribeProperties));
    // A bare group, and one whose pointers are all null.
    cases.push_back(Case<OBJECT_PROP>(
        69, [](auto& r) { r.name = u"plain"; }, DescribeProperties));
    // The earlier case for 69 already sends the form without a payload, so this one adds a single
    // message.
    cases.back().sendsNull = false;
    // A case given by its id alone has no make function and the value 0. It is sent once, and
    // playback checks it through the list of plain values instead of a description.
    cases.push_back({70});
    cases.push_back(Case<TINT>(
        129,
        [](auto& r) {
            r = {.owner = 0x51,
                 .kind = TintKind::Multiply,
                 .color = CLR_COLORSPEC::MakeRGB(10, 20, 30),
                 .secondColor = CLR_COLORSPEC::MakeRGB(40, 50, 60),
                 .amount = 640,
                 .extraValues = {-7, 8}};
        },
        [](const auto& r) {
            std::ostringstream out;
            // The two colours are reduced to comparisons, which print 1 when they match. A tint
            // that comes back whole therefore ends in "11", after owner 81 (0x51), the kind, 640,
            // -7 and 8.
            out << r.owner << ',' << static_cast<int>(r.kind) << ',' << r.amount << ',' << r.extraValues[0] << ','
                << r.extraValues[1] << ',' << (r.color == CLR_COLORSPEC::MakeRGB(10, 20, 30))
                << (r.secondColor == CLR_COLORSPEC::MakeRGB(40, 50, 60));
            return out.str();
        }));
    // A tint is pushed only with a payload.
    cases.back().sendsNull = false;
    cases.push_back({131});
    cases.push_back(Case<UDIBEGINSYMBOL>(
        1, [](auto& r) { r.libraryId = 3, r.symbolId = 4, r.bbox = &gSecondRect, r.name = u"star", r.hostValue = 5; },
        [](const auto& r) {
            return std::to_string(r.libraryId) + "," + std::to_string(r.symbolId) + ";" +
                   Optional<tagRECT>(r.bbox, Rect) + ";" + Text(r.name) + ";" + std::to_string(r.hostValue);
        }));
    // The clip mode, region, lens and property block are separate statics because the payload
    // refers to each through a pointer. The description follows every one of these pointers and
    // has a marker for null, so a part that gets lost is told from a part that changed.
    static UDICLIPMODE symbolClip = kClipModeReplace;
    static UDIRGN symbolRegion = UDIRGN::OfRect({1, 2, 3, 4});
    static TOV_LENS symbolLens = [] {
        TOV_LENS lens;
        lens.kind = LensKind::Magnify;
        return lens;
    }();
    // The block is filled once, on the first call, and reused by later calls. Capturing by
    // reference is fine here because the lambda runs at once; a lambda stored in a case must copy
    // what it captures.
    static OBJECT_PROP symbolProperties = [&] {
        OBJECT_PROP properties;
        fillProperties(properties);
        return properties;
    }();
    cases.push_back(Case<UDIBEGINREFSYMBOL>(
        3,
        [](auto& r) {
            r.libraryId = 6, r.symbolId = 7, r.name = u"use", r.matrix = &gMatrix, r.clipMode = &symbolClip;
            r.clipRegion = &symbolRegion, r.lenses = {nullptr, &symbolLens, nullptr};
            r.properties = &symbolProperties, r.hostValue = 8;
        },
        [](const auto& r) {
            std::ostringstream out;
            out << r.libraryId << ',' << r.symbolId << ',' << Text(r.name) << ',' << (r.matrix ? r.matrix->m22 : 0.0)
                << ',' << (r.clipMode ? static_cast<int>(*r.clipMode) : -1) << ','
                << (r.clipRegion
                        ? std::to_string(r.clipRegion->rect.top) + "/" + std::to_string(r.clipRegion->rect.right)
                        : "(null)");
            // Only the middle lens slot is filled, and an empty slot prints -1. A lens that comes
            // back in the wrong slot is therefore noticed, not just a missing one.
            for (const TOV_LENS* lens : r.lenses)
                out << ',' << (lens ? static_cast<int>(lens->kind) : -1);
            out << ',' << Optional<OBJECT_PROP>(r.properties, DescribeProperties) << ',' << r.hostValue;
            return out.str();
        }));
    static std::vector<uint8_t> objectBytes{1, 2, 3, 4, 5};
    // The size must match the length of objectBytes, because the description reads that many bytes
    // through the untyped pointer. The check on the pointer lets a payload without data be
    // described by its size alone.
    cases.push_back(Case<UDIOLEObjectStruct>(
        13,
        [](auto& r) {
            r.bounds = {9, 10, 11, 12}, r.size = 5, r.data = objectBytes.data(), r.hostValue = 13;
        },
        [](const auto& r) {
            std::string text = Rect(r.bounds) + ";" + std::to_string(r.size) + ";" + std::to_string(r.hostValue);
            for (uint32_t i = 0; r.data && i < r.size; ++i)
                text += "," + std::to_string(static_cast<const uint8_t*>(r.data)[i]);
            return text;
        }));
    static CLR_COLORSPEC layerColor = CLR_COLORSPEC::MakeRGB(70, 80, 90);
    cases.push_back(Case<UDIBeginLayerStruct>(
        14,
        [](auto& r) {
            r.name = u"Layer 1", r.visible = 1, r.printable = 2, r.locked = 3, r.color = &layerColor;
            r.hostValues = {4, 5, 6};
        },
        [](const auto& r) {
            std::ostringstream out;
            out << Text(r.name) << r.visible << r.printable << r.locked << r.hostValues[0] << r.hostValues[1]
                << r.hostValues[2] << (r.color ? (*r.color == layerColor ? "colour" : "other") : "(null)");
            // The colour is compared with the static it was taken from and written as a word, so a
            // missing colour, a changed one and the right one give three different texts.
            return out.str();
        }));
    // The signs alternate, so a value read back as unsigned or in the wrong place changes the
    // text.
    cases.push_back(Case<UDIBlendPath>(
        24, [](auto& r) { r.hostValues = {1, -2, 3, -4, 5, -6}; },
        [](const auto& r) {
            std::string text;
            for (const int32_t value : r.hostValues)
                text += std::to_string(value) + ",";
            return text;
        }));
    // The first property has all of its texts and the flag set, the second has a null value and no
    // host texts. Together they show that the absent texts of one entry do not disturb how the
    // entry list is read.
    static std::vector<UDIODMPROPERTY> userData{{u"name", u"value", 2, {u"a", u"b", u"c", u"d", u"e"}, true},
                                                {u"other", nullptr, 3, {}, false}};
    cases.push_back(Case<UDIODMDATA>(
        25, [](auto& r) { r.count = 2, r.properties = userData.data(); },
        [](const auto& r) {
            std::string text = std::to_string(r.count);
            for (uint32_t i = 0; r.properties && i < r.count; ++i) {
                const UDIODMPROPERTY& p = r.properties[i];
                // Null values and host texts are replaced before Text gets them, so for these
                // fields the comparison does not ask whether null came back as null. The name is
                // passed directly and would read as "(null)".
                text += ";" + Text(p.name) + "=" + Text(p.value ? p.value : u"") + "," + std::to_string(p.valueType) +
                        "," + std::to_string(p.hostFlag);
                for (const char16_t* host : p.hostTexts)
                    text += "," + Text(host ? host : u"");
            }
            return text;
        }));
    static TOV_FILL cellFill(CLR_COLORSPEC::MakeRGB(240, 230, 220));
    // Fills the part common to tables and cells. The top border is left null between three that
    // are set, so a border written without its presence or read in the wrong order shows in
    // DescribeBox. The cases below capture this lambda by value because it is gone by the time
    // they run.
    const auto fillBox = [](udi::TableBox& r) {
        r.matrix = &gMatrix, r.background = &cellFill, r.leftBorder = &gOutline, r.topBorder = nullptr;
        r.rightBorder = &gOutline, r.bottomBorder = &gOutline, r.bounds = {1, 2, 3, 4}, r.frame = {5, 6, 7, 8};
    };
    cases.push_back(Case<UDI_TABLE>(
        27,
        [=](auto& r) {
            fillBox(r);
            // The spacing in x is negative and the one in y positive, so the text shows both a
            // lost sign and a swap of the two.
            r.collapsedBorders = 1, r.columnCount = 2, r.rowCount = 3, r.cellSpacingX = -4, r.cellSpacingY = 5;
            r.hostValue = 6;
        },
        [](const auto& r) {
            return DescribeBox(r) + "|" + std::to_string(r.collapsedBorders) + std::to_string(r.columnCount) +
                   std::to_string(r.rowCount) + std::to_string(r.cellSpacingX) + std::to_string(r.cellSpacingY) +
                   std::to_string(r.hostValue);
        }));
    cases.back().sendsNull = false;
    cases.push_back(Case<UDI_TABLECELL>(
        31,
        [=](auto& r) {
            fillBox(r);
            r.autoWidth = 1, r.heightMode = 2, r.rowSpan = 3, r.columnSpan = 4;
        },
        [](const auto& r) {
            return DescribeBox(r) + "|" + std::to_string(r.autoWidth) + std::to_string(r.heightMode) +
                   std::to_string(r.rowSpan) + std::to_string(r.columnSpan);
        }));
    cases.back().sendsNull = false;
    cases.push_back(Case<UDI_TABLECELLTEXT>(
        58,
        [](auto& r) {
            r = {10, -20, 30, -40};
        },
        [](const auto& r) {
            return std::to_string(r.leftInset) + "," + std::to_string(r.topInset) + "," + std::to_string(r.rightInset) +
                   "," + std::to_string(r.bottomInset);
        }));
    // The halo hangs on a pointer and is described only when it is there. A payload whose halo was
    // lost ends after the three host values, "212223".
    static UDICALLOUTHALO halo{25, CLR_COLORSPEC::MakeRGB(1, 200, 3), {26, 27}};
    cases.push_back(Case<UDIENDCALLOUT>(
        36,
        [](auto& r) {
            r.hostValues = {21, 22, 23}, r.halo = &halo;
        },
        [](const auto& r) {
            std::string text =
                std::to_string(r.hostValues[0]) + std::to_string(r.hostValues[1]) + std::to_string(r.hostValues[2]);
            if (r.halo)
                text += ";" + std::to_string(r.halo->width) + (r.halo->color == halo.color ? "same" : "other") +
                        std::to_string(r.halo->hostValues[0]) + std::to_string(r.halo->hostValues[1]);
            return text;
        }));
    // The four points, the four format values and the text box carry numbers that do not repeat,
    // from 1 up to 18. A field read a few bytes off therefore gives another number and not the
    // same one by chance.
    cases.push_back(Case<UDIEndDimensionStruct>(
        38,
        [](auto& r) {
            r.points = {{{1, 2}, {3, 4}, {5, 6}, {7, 8}}}, r.outline = &gOutline, r.hostFormat = {9, 10, 11, 12};
            r.texts = {u"12.5", u"mm", u""}, r.hostStyle = 13, r.textBox = {14, 15, 16, 17}, r.hostValue = 18;
        },
        [](const auto& r) {
            std::ostringstream out;
            for (const tagPOINT& point : r.points)
                out << point.x << ',' << point.y << ';';
            out << Optional<TOV_OUTLINE>(r.outline, DescribeOutline) << ';';
            for (const uint32_t value : r.hostFormat)
                out << value << ',';
            for (const char16_t* text : r.texts)
                out << Text(text) << ',';
            out << r.hostStyle << ';' << Rect(r.textBox) << ';' << r.hostValue;
            return out.str();
        }));
    // Three bytes, matching the size of 3 set below. Both filter messages use the same bytes, and
    // the description lists them one by one after the size.
    static std::vector<uint8_t> filterBytes{9, 8, 7};
    for (const uint32_t id : {39, 41})
        cases.push_back(Case<UDIFILTERDATA>(
            id, [](auto& r) { r.filterId = 31, r.dataKind = 32, r.size = 3, r.data = filterBytes.data(); },
            [](const auto& r) {
                std::string text =
                    std::to_string(r.filterId) + "," + std::to_string(r.dataKind) + "," + std::to_string(r.size);
                for (uint32_t i = 0; r.data && i < r.size; ++i)
                    text += "," + std::to_string(static_cast<const uint8_t*>(r.data)[i]);
                return text;
            }));
    // The values of a control object are read but not passed on.
    for (const uint32_t id : {42, 43})
        cases.push_back(Case<UDICONTROLOBJDATA>(
            id,
            [](auto& r) {
                // The second id is 4294967298 and does not fit in 32 bits. As the description is a
                // constant, this case shows that a payload arrives and that the record is read to
                // its proper end; a wrong length would spoil the messages after it.
                r.linkIds = {1, (uint64_t{1} << 32) + 2};
            },
            [](const auto&) { return std::string("control"); }));
    // Both ends of the connector have a name, a point and a value of their own, one with a
    // negative coordinate, so exchanged ends are noticed.
    for (const uint32_t id : {73, 74})
        cases.push_back(Case<UDI_CONNECTOR>(
            id,
            [](auto& r) {
                r.name = u"link", r.start = {u"a", {1, 2}, 3}, r.end = {u"b", {-4, 5}, 6};
            },
            [](const auto& r) {
                return Text(r.name.c_str()) + ";" + DescribeEntry(r.start) + ";" + DescribeEntry(r.end);
            }));
    // The case compares the text area of this frame only. The full frame information is compared
    // in the text stream and text frame cases.
    static TOVTXTFrameInfo headerFrame{{11, 12, 13, 14}, {15, 16, 17, 18}, 1, 19};
    for (const uint32_t id : {77, 79})
        cases.push_back(Case<UDI_PAGE_HEADERFOOTER>(
            id,
            [](auto& r) {
                r.name = u"Header", r.frameInfo = &headerFrame, r.distance = 500;
                r.pages = UDI_PAGE_HEADERFOOTER::Pages::Left;
            },
            [](const auto& r) {
                return Text(r.name.c_str()) + ";" + (r.frameInfo ? Rect(r.frameInfo->textArea) : "(null)") + ";" +
                       std::to_string(r.distance) + ";" + std::to_string(static_cast<uint32_t>(r.pages));
            }));
    // Only a layout of labels carries its sheet; the sheet's name comes back cut to 18 characters.
    static FORM labels = [] {
        // The zeroing is needed: the copy below writes no terminator, while Text reads the name up
        // to the first zero. The name has exactly 18 characters, so it comes back whole although
        // longer names are cut.
        FORM form{};
        // The bytes run 1, 4, 7 and so on, so neighbours differ and a shift by one byte shows. The
        // counter is a uint8_t, which requires the layout to be smaller than 256 bytes for the
        // loop to end.
        for (uint8_t i = 0; i < sizeof(form.layout); ++i)
            form.layout[i] = static_cast<uint8_t>(3 * i + 1);
        std::u16string name = u"Address labels 3x8";
        name.copy(form.name, 18);
        return form;
    }();
    for (const uint32_t kind : {UDIDocLayoutInfo::kLabelLayout, 7u})
        cases.push_back(Case<UDIDocLayoutInfo>(
            100,
            [kind](auto& r) {
                r.pageSize = {21000, 29700}, r.layoutKind = kind, r.labelForm = &labels;
            },
            [](const auto& r) {
                std::string text = std::to_string(r.pageSize.cx) + "x" + std::to_string(r.pageSize.cy) + ";" +
                                   std::to_string(r.layoutKind) + ";";
                // For any other layout, 7 here, the sheet is set in the payload sent but does not
                // come back, so it has to stay out of the text on both sides. The decision uses
                // the kind in the payload and not a captured one, because playback describes both
                // cases with the function of the first.
                if (r.layoutKind != UDIDocLayoutInfo::kLabelLayout)
                    return text;
                if (!r.labelForm)
                    return text + "(null)";
                for (const uint8_t byte : r.labelForm->layout)
                    text += std::to_string(byte) + ",";
                return text + Text(r.labelForm->name);
            }));
    // The dimension refers to a whole set of text attributes through a pointer. Its case checks
    // one fill and one indent of it; the case for message 118 compares the attributes in detail.
    static TOV_TXT_Attributes dimensionText = [] {
        TOV_TXT_Attributes attributes;
        attributes.fill = &gFill;
        attributes.indents = {1, 2, 3, 4};
        return attributes;
    }();
    // The kind decides how much of its block the file keeps.
    for (const uint8_t kind : {0, 1, 3, 4})
        cases.push_back(Case<UDIDIMENSIONOBJECT>(
            146,
            [kind](auto& r) {
                r.hostFlags = {1, 2, 3, 4, 5, 6, 7, 8}, r.affixes = {u"~", u"mm"}, r.hostValue = 9;
                r.hostNumbers = {10, 11, 12, 13, 14, 15, 16, 17};
                r.hostTexts = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h"}, r.hostFormat = 18, r.kind = kind;
                r.hostPlacement = 19, r.hostOptions = 20, r.outlines = {&gOutline, nullptr, &gOutline};
                r.textAttributes = &dimensionText;
                // Kind 0 uses both values, kinds 1 and 3 the first with 0 in the second, and kind
                // 4 leaves the block as initialised. A number put where the kind does not keep it
                // would be in the text sent but not in the one received.
                if (kind == 0)
                    r.kindData = {21, 22};
                else if (kind == 1)
                    r.kindData = {23, 0};
                else if (kind == 3)
                    r.kindData = {0x1817, 0};
            },
            [](const auto& r) {
                std::ostringstream out;
                for (const uint8_t flag : r.hostFlags)
                    out << int(flag) << ',';
                out << Text(r.affixes[0]) << Text(r.affixes[1]) << ';' << r.hostValue << ';';
                for (const uint64_t number : r.hostNumbers)
                    out << number << ',';
                for (const char16_t* text : r.hostTexts)
                    out << Text(text);
                out << ';' << r.hostFormat << ',' << int(r.kind) << ',' << r.hostPlacement << ',' << r.kindData[0]
                    << ',' << r.kindData[1] << ',' << r.hostOptions;
                // The middle outline is null and the outer two are set, so the text shows whether
                // each outline came back in its own slot.
                for (const TOV_OUTLINE* outline : r.outlines)
                    out << ';' << Optional<TOV_OUTLINE>(outline, DescribeOutline);
                out << ';' << (r.textAttributes && r.textAttributes->fill ? DescribeFill(*r.textAttributes->fill) : "-")
                    << (r.textAttributes ? r.textAttributes->indents.right : -1);
                return out.str();
            }));
}

// Returns the cases in the order in which they are sent, and the test demands that order on
// playback. Messages that close something must follow the one that opened it, so a new case cannot
// go just anywhere. The function runs once for each test parameter, while its statics are built
// only the first time.
std::vector<MessageCase> Cases() {
    std::vector<MessageCase> cases;
    // These messages carry nothing. Their value stays 0, and playback expects a null pointer for
    // each of them.
    for (const uint32_t id : {2,  4,  7,  9,  12, 15, 21, 23, 29, 30, 32,  34,  35,  37,  40,  52, 53,
                              59, 64, 68, 70, 72, 78, 80, 82, 84, 87, 102, 104, 107, 119, 128, 131})
        cases.push_back({id});
    // Signed values come back with their sign at full width, the count of 86 without one.
    intptr_t value = -0x10;
    // The value counts down from -16, so each id gets its own number: 50 gets -16, 83 gets -17 and
    // so on to -22 for 135. Two messages with exchanged values would therefore be noticed.
    for (const uint32_t id : {50, 83, 95, 96, 132, 134, 135})
        cases.push_back({id, {}, {}, static_cast<uintptr_t>(value--)});
    // The number is the lower half of -16. With 64-bit pointers, reading it as signed would give
    // 0xFFFFFFFFFFFFFFF0 instead of 0xFFFFFFF0, which is how the comparison tells the two ways of
    // widening apart.
    cases.push_back({86, {}, {}, uintptr_t{0xFFFFFFF0}});

    // The description is a constant, so this case checks that a payload arrives and says nothing
    // about what is in it.
    cases.push_back(Case<UDIBUTTONSOUND>(
        10, [](auto&) {}, [](const auto&) { return std::string("sound"); }));
    cases.push_back(Case<UDIGuidelineStruct>(
        19, [](auto& r) { r.orientation = 3, r.position = -44; },
        [](const auto& r) { return std::to_string(r.orientation) + "," + std::to_string(r.position); }));
    cases.push_back(Case<UDIStartBlendGroupStruct>(
        20, [](auto& r) { r.stepCount = 21; }, [](const auto& r) { return std::to_string(r.stepCount); }));
    cases.push_back(Case<UDIBeginBlendEntityStruct>(
        22, [](auto& r) { r.role = 2; }, [](const auto& r) { return std::to_string(r.role); }));
    // All eight bytes differ, so a value that was cut to fewer bytes or put together in the wrong
    // order cannot look right.
    cases.push_back(Case<UDIRANGEKERNING>(
        26, [](auto& r) { r.hostValue = 0x1122334455667788; },
        [](const auto& r) { return std::to_string(r.hostValue); }));
    cases.push_back(Case<UDI_ENDTABLE>(
        28,
        [](auto& r) {
            r.hostFlags = {7, 8};
        },
        [](const auto& r) { return std::to_string(r.hostFlags[0]) + "," + std::to_string(r.hostFlags[1]); }));
    // The link id is derived from the message id, 132 for 44 and 135 for 45, so the two messages
    // cannot stand in for each other. The id is captured by value because the loop variable is
    // gone when the payload is made.
    for (const uint32_t id : {44, 45})
        cases.push_back(Case<UDILINKGROUPOBJDATA>(
            id, [id](auto& r) { r.linkId = id * 3; }, [](const auto& r) { return std::to_string(r.linkId); }));
    cases.push_back(Case<UDI_DOC_PROPERTY>(
        56, [](auto& r) { r.name = u"Author", r.value = u""; },
        [](const auto& r) { return Text(r.name) + "=" + Text(r.value); }));
    cases.push_back(Case<UDI_WRAPTEXT>(
        67, [](auto& r) { r.wrapStyle = 5, r.distance = -6; },
        [](const auto& r) { return std::to_string(r.wrapStyle) + "," + std::to_string(r.distance); }));
    for (const uint32_t id : {75, 76})
        cases.push_back(Case<UDI_CONNECTORLABEL>(
            id, [](auto& r) { r.label = u"label"; }, [](const auto& r) { return Text(r.label.c_str()); }));
    cases.push_back(Case<UDI_FILL>(
        81, [](auto& r) { r.fill = &gFill, r.outline = &gOutline, r.bbox = &gFirstRect; },
        [](const auto& r) {
            return Optional<TOV_FILL>(r.fill, DescribeFill) + ";" + Optional<TOV_OUTLINE>(r.outline, DescribeOutline) +
                   ";" + Optional<tagRECT>(r.bbox, Rect);
        }));
    cases.push_back(Case<UDI_COMPOBJECT>(
        97, [](auto& r) { r.className = u"class", r.content = nullptr; },
        [](const auto& r) { return Text(r.className) + "/" + Text(r.content ? r.content : u""); }));
    // The count covers both parallel arrays. The payload sent reads
    // "3:2,1;10,20,12;30,40,68;50,60,72", with each node type in decimal after its point. The loop
    // also tests both pointers, so a count that arrives without its arrays gives a shorter text,
    // not a read through null.
    cases.push_back(Case<UDI_CLIP_SHAPE>(
        98,
        [](auto& r) {
            r.count = 3, r.points = gPoints.data(), r.nodeTypes = gTypes.data(), r.strokePosition = 2, r.winding = 1;
        },
        [](const auto& r) {
            std::string text =
                std::to_string(r.count) + ":" + std::to_string(r.strokePosition) + "," + std::to_string(r.winding);
            for (uint32_t i = 0; i < r.count && r.points && r.nodeTypes; ++i)
                text += ";" + std::to_string(r.points[i].x) + "," + std::to_string(r.points[i].y) + "," +
                        std::to_string(r.nodeTypes[i]);
            return text;
        }));
    cases.push_back(Case<UDIACTIVEPAGEDATA>(
        99, [](auto& r) { r.page = 4; }, [](const auto& r) { return std::to_string(r.page); }));
    // The region is static because the payload holds a pointer to it. It is built over the shared
    // points, and the count comes from the vector itself.
    static UDIRGN region = UDIRGN::OverPath({gPoints.data(), gTypes.data(), gPoints.size()});
    cases.push_back(Case<UDI_CLIPPINGREGION>(
        105,
        [](auto& r) {
            r.region = &region, r.mode = static_cast<UDICLIPMODE>(2), r.allowEmulation = 1, r.tag = 2, r.level = 3;
            r.aliasing = static_cast<UDICLIPALIASING>(1);
        },
        [](const auto& r) {
            std::string text = std::to_string(r.mode) + std::to_string(r.allowEmulation) + std::to_string(r.tag) +
                               std::to_string(r.level) + std::to_string(r.aliasing);
            // The path is read only when the region says that it is one. A region that came back
            // as another kind ends the text after the five leading numbers and so fails the
            // comparison.
            if (r.region && r.region->kind == UDIRGN::Kind::Path)
                for (uint32_t i = 0; i < r.region->path.count; ++i)
                    text += ";" + std::to_string(r.region->path.points[i].x) + "," +
                            std::to_string(r.region->path.nodeTypes[i]);
            return text;
        }));
    // Message 105 goes into the file with its payload only; the form without one is not tried.
    cases.back().sendsNull = false;
    cases.push_back({106});
    cases.push_back(Case<UDITEXTINFO>(
        103, [](auto& r) { r.textKind = 1, r.renderingHint = UDITEXTINFO::Hint::NoAntiAliasing, r.hostValue = 3; },
        [](const auto& r) {
            // No bundle is set in the payload sent. The suffix is there so that a bundle which
            // turns up on playback makes the texts differ.
            return std::to_string(r.textKind) + "," + std::to_string(static_cast<uint32_t>(r.renderingHint)) + "," +
                   std::to_string(r.hostValue) + (r.attrib ? ",bundle" : "");
        }));
    cases.push_back(Case<UDI_MAPPINGMODE>(
        108, [](auto& r) { r.logical = &gFirstRect, r.target = &gSecondRect; },
        [](const auto& r) { return Optional<tagRECT>(r.logical, Rect) + ";" + Optional<tagRECT>(r.target, Rect); }));
    // A mapping is pushed only with both rectangles, set only with a payload, and popped only after a push.
    cases.back().sendsNull = false;
    cases.push_back(Case<UDX_MAP_MODE>(
        110,
        [](auto& r) {
            r = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
        },
        [](const auto& r) {
            return std::to_string(r.logicalOrigin.x) + std::to_string(r.logicalExtent.cy) +
                   std::to_string(r.deviceOrigin.y) + std::to_string(r.deviceExtent.cx);
        }));
    cases.back().sendsNull = false;
    cases.push_back({109});
    for (const uint32_t id : {111, 112})
        cases.push_back(Case<UDI_OUTLINE>(
            id, [](auto& r) { r.outline = &gOutline, r.thin = 1; },
            [](const auto& r) { return Optional<TOV_OUTLINE>(r.outline, DescribeOutline) + std::to_string(r.thin); }));
    cases.push_back(Case<UDI_WATERMARKENTITY>(
        142, [](auto& r) { r.url = u"https://example.org/mark", r.status = UDI_WATERMARKSTATUS::On; },
        [](const auto& r) { return Text(r.url.c_str()) + std::to_string(static_cast<uint32_t>(r.status)); }));
    // The matrix is left unset, and the description adds "+matrix" if one appears. This checks
    // that an absent matrix stays absent.
    cases.push_back(Case<UDIGROUPLENS>(
        144, [](auto& r) { r.lens.kind = LensKind::Magnify; },
        [](const auto& r) { return std::to_string(static_cast<int>(r.lens.kind)) + (r.matrix ? "+matrix" : ""); }));
    // The payload is the global matrix itself, so the shared pointer gets a deleter that does
    // nothing; the default one would try to free an object that was never allocated.
    for (const uint32_t id : {126, 127})
        cases.push_back({id, [] { return std::shared_ptr<void>(&gMatrix, [](void*) {}); },
                         [](const void* payload) {
                             // The weights 1, 2, 4, 8, 16 and 32 fold the six members into one
                             // number. As both the values and the weights differ, a swap of any
                             // two members changes the sum.
                             const auto* m = static_cast<const MATRIX*>(payload);
                             return std::to_string(m->m11 + 2 * m->m12 + 4 * m->m21 + 8 * m->m22 + 16 * m->dx +
                                                   32 * m->dy);
                         }});
    // A one-bit image carries two further values in the file; the temporary-file id is not kept.
    static tagRECT placed{0, 3000, 5000, 0};
    // The crop lies within the placed rectangle: 1000 to 4000 of 0 to 5000 across, and 1000 to
    // 2000 of 0 to 3000 up. Both have a top greater than their bottom, so they must come back as
    // given and not put in order.
    static tagRECT cropped{1000, 2000, 4000, 1000};
    for (const uint32_t kind : {kImageKindOrdinary, kImageKindOneBit}) {
        // The image pointer is borrowed from gImage, which lives as long as the program. The file
        // id is left untouched, since a value set here would not return and the texts would
        // differ.
        cases.push_back(Case<UDI_IMAGE>(
            92,
            [kind](auto& r) {
                r.image = gImage.get(), r.kind = kind, r.imageRect = &placed, r.matrix = &gMatrix;
                r.cropRect = &cropped, r.name = u"picture", r.bbox = r.bbox2 = &placed;
            },
            DescribeImage));
        // The chain in front of the recorder refuses an image message without payload.
        cases.back().sendsNull = false;
    }
    // The payload is an image with a clipping path added, so DescribeImage handles the first part
    // and the path follows after a bar. Unlike the two cases for 92, this one is sent without a
    // payload as well.
    cases.push_back(Case<UDI_POLYCURVEIMAGE>(
        93,
        [](auto& r) {
            r.image = gImage.get(), r.kind = kImageKindColorBitmap, r.imageRect = &placed, r.name = u"clipped";
            r.count = 3, r.points = gPoints.data(), r.nodeTypes = gTypes.data();
        },
        [](const auto& r) {
            std::string text = DescribeImage(r) + "|" + std::to_string(r.count);
            for (uint32_t i = 0; i < r.count && r.points && r.nodeTypes; ++i)
                text += ";" + std::to_string(r.points[i].x) + "," + std::to_string(r.nodeTypes[i]);
            return text;
        }));
    // The text style's matrix is not kept, and its bundle gets the attribute set that goes before it. The upper
    // style bits pass through the font mapping.
    static TOV_FILL textFill(CLR_COLORSPEC::MakeRGB(1, 2, 3));
    // The bundle points to the static fill above. The descriptions ask it for its simple fill and
    // dereference the answer, so a bundle used here has to have one.
    static DISPATTRIB textBundle(&textFill, nullptr);
    // Fills the style part on its own, so that it serves both the style message and the simple
    // text that contains it. The second variation axis is left at its defaults, to show that an
    // axis with no name and no name ids is kept as an entry.
    const auto fillStyle = [](UDI_TEXTSTYLE& r) {
        r.attrib = &textBundle, r.fontId = support::FontNumber(support::kSansFont), r.fontStyle = 0x40040;
        r.size = 1234, r.angle = -5678, r.styleMatrix = gMatrix, r.glyphIndices = true;
        r.features = {{0x6B65726E, 0}, {0x6C696761, 1}};
        r.variations = {{0x77676874, 3, 700.5, 400, 100, 900, u"Weight", {256, 257}}, {}};
    };
    // Each feature, axis and name id is introduced by a marker of its own, so a list that lost an
    // entry cannot read like a list whose entries merely changed.
    const auto describeStyle = [](const UDI_TEXTSTYLE& r) {
        std::ostringstream out;
        out << r.fontId << ',' << r.fontStyle << ',' << r.size << ',' << r.angle << ',' << r.glyphIndices << ','
            << (r.attrib ? DescribeFill(*r.attrib->GetSimpleFill()) : "(null)");
        for (const vek::FontFeature& feature : r.features)
            out << ";f" << feature.tag << '=' << feature.value;
        for (const vek::FontVariationAxis& axis : r.variations) {
            out << ";v" << axis.tag << '/' << axis.flags << '/' << axis.value << '/' << axis.defaultValue << '/'
                << axis.minimum << '/' << axis.maximum << '/' << Text(axis.name.c_str());
            for (const uint32_t id : axis.nameIds)
                out << '#' << id;
        }
        return out.str();
    };
    // Each run of characters has as many positions: four for "Text" and two for "fi". The lists
    // differ in length, so exchanging them or giving them one common count would show.
    const auto fillRun = [](UDI_DRAWCHARS& r) {
        r.characters = CGlbChar::WStrToGlbStr(u"Text");
        r.positions = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
        r.clusterCharacters = CGlbChar::WStrToGlbStr(u"fi");
        r.clusterPositions = {{9, 10}, {11, 12}};
    };
    const auto describeRun = [](const UDI_DRAWCHARS& r) {
        std::ostringstream out;
        // Looping over pointers to the two members avoids copying the lists. The semicolon after
        // each keeps them apart, so a character that slipped from one run into the other changes
        // the text.
        for (const auto* characters : {&r.characters, &r.clusterCharacters}) {
            for (const CGlbChar& character : *characters)
                out << static_cast<char>(character.code) << character.extra.bits;
            out << ';';
        }
        for (const auto* positions : {&r.positions, &r.clusterPositions})
            for (const tagPOINT& point : *positions)
                out << point.x << ',' << point.y << ';';
        return out.str();
    };
    cases.push_back(Case<UDI_TEXTSTYLE>(113, fillStyle, describeStyle));
    cases.back().sendsNull = false;
    cases.push_back(Case<UDI_DRAWCHARS>(114, fillRun, describeRun));
    cases.push_back(Case<UDI_SIMPLETEXT>(
        115,
        [=](UDI_SIMPLETEXT& r) {
            // The payload is both a style and a run of characters, so the two helpers can each
            // fill their part. Neither touches the matrix or the bounding box, which belong to the
            // simple text alone.
            fillStyle(r), fillRun(r);
            r.matrix = &gMatrix, r.bbox = &gFirstRect;
        },
        [=](const UDI_SIMPLETEXT& r) {
            return describeStyle(r) + "|" + describeRun(r) + "|" +
                   Optional<MATRIX>(r.matrix, [](const MATRIX& m) { return std::to_string(m.dx); }) + "|" +
                   Optional<tagRECT>(r.bbox, Rect);
        }));
    cases.back().sendsNull = false;
    cases.push_back(Case<UDI_TEXTGROUP>(
        101, [](auto& r) { r.attrib = &textBundle, r.bbox = &gFirstRect, r.bbox2 = &gSecondRect, r.matrix = &gMatrix; },
        [](const auto& r) {
            return Optional<tagRECT>(r.bbox, Rect) + ";" + Optional<tagRECT>(r.bbox2, Rect) + ";" +
                   Optional<MATRIX>(r.matrix, [](const MATRIX& m) { return std::to_string(m.m21); }) + ";" +
                   (r.attrib ? DescribeFill(*r.attrib->GetSimpleFill()) : "(null)");
        }));
    cases.back().sendsNull = false;
    static const std::vector<CGlbChar> runCharacters = CGlbChar::WStrToGlbStr(u"xyz");
    static std::vector<int32_t> runIndices{4, 5, 6};
    static std::vector<TOV_TXT_FITTEXTSHIFT> runShifts{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // One count governs the characters, the indices and the shifts, so all three statics must keep
    // three entries. In the description each array has its own null marker, or is left out, and a
    // lost array does not hide the other two.
    cases.push_back(Case<UDI_CHARACTERS>(
        121,
        [](auto& r) {
            r.count = 3, r.characters = runCharacters.data(), r.charInfoIndices = runIndices.data();
            r.fitShifts = runShifts.data();
        },
        [](const auto& r) {
            std::ostringstream out;
            out << r.count;
            for (int32_t i = 0; i < r.count; ++i) {
                out << ';' << (r.characters ? static_cast<char>(r.characters[i].code) : '-') << ','
                    << (r.charInfoIndices ? r.charInfoIndices[i] : -1);
                if (r.fitShifts)
                    out << ',' << r.fitShifts[i].vertical << '/' << r.fitShifts[i].horizontal << '/'
                        << r.fitShifts[i].angle;
            }
            return out.str();
        }));
    // The description lists all of the host values but only the second flag, 10, so the first one,
    // 9, is not compared.
    static const FITTEXTDATA fit{{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10}};
    cases.push_back(Case<UDIBEGINTEXTONAPATH>(
        33, [](auto& r) { r.fit = &fit, r.pathId = 0x76543210; },
        [](const auto& r) {
            std::string text = std::to_string(r.pathId);
            if (r.fit)
                for (const int32_t value : r.fit->hostValues)
                    text += "," + std::to_string(value);
            return r.fit ? text + "," + std::to_string(r.fit->hostFlags[1]) : text;
        }));
    static TOVTXTFrameInfo frameInfo{{1, 2, 3, 4}, {5, 6, 7, 8}, 9, 10};
    // Writes out all the parts of the frame information. It is captured by value in the text
    // stream and text frame cases, so both judge a frame in the same way.
    const auto describeFrameInfo = [](const TOVTXTFrameInfo& info) {
        return Rect(info.textArea) + "/" + Rect(info.pictureRect) + "/" + std::to_string(info.pictureWrapped) + "/" +
               std::to_string(info.hostValue);
    };
    for (const uint32_t id : {116, 117})
        cases.push_back(Case<UDI_TEXTSTREAM>(
            id, [](auto& r) { r.streamKind = 3, r.frameInfo = &frameInfo; },
            [=](const auto& r) {
                return std::to_string(r.streamKind) + ";" + Optional<TOVTXTFrameInfo>(r.frameInfo, describeFrameInfo);
            }));
    // Only the frame path's first point and node type are kept.
    static const tagPOINT framePoint{70, 80};
    static const NODETYPE frameType = 0x0C;
    // Two columns are set and the count is 2; the description reads no further than that count.
    // The height is negative and the width positive, which shows a lost sign as well as a swap.
    cases.push_back(Case<UDI_TEXTFRAME>(
        62,
        [](auto& r) {
            r.columns.count = 2, r.columns.equalWidths = 1, r.columns.rightToLeft = 1;
            r.columns.entries[0] = {300, 20}, r.columns.entries[1] = {400, 30};
            r.matrix = &gMatrix, r.path.count = 1, r.path.points = &framePoint, r.path.nodeTypes = &frameType;
            r.height = -500, r.width = 600, r.hostValue = 7, r.fill = &gFill, r.outline = &gOutline;
            r.frameInfo = &frameInfo, r.verticalJustify = kVJustifyBottom, r.hostFlag = 11;
            r.hostTexts = {u"one", u"two", u""};
        },
        [=](const auto& r) {
            std::ostringstream out;
            out << r.columns.count << ',' << r.columns.equalWidths << ',' << r.columns.rightToLeft;
            for (int32_t c = 0; c < r.columns.count; ++c)
                out << ';' << r.columns.entries[c].width << '/' << r.columns.entries[c].gutter;
            out << '|' << Optional<MATRIX>(r.matrix, [](const MATRIX& m) { return std::to_string(m.m12); }) << '|'
                << r.path.count;
            // The point and node type are read only when the count says that there is one, so an
            // empty path is described by "0" and its pointers are not touched.
            if (r.path.count > 0)
                out << ':' << r.path.points[0].x << ',' << r.path.points[0].y << ',' << int(r.path.nodeTypes[0]);
            out << '|' << r.height << ',' << r.width << ',' << r.hostValue << '|'
                << Optional<TOV_FILL>(r.fill, DescribeFill) << '|' << Optional<TOV_OUTLINE>(r.outline, DescribeOutline)
                << '|' << Optional<TOVTXTFrameInfo>(r.frameInfo, describeFrameInfo) << '|' << r.verticalJustify << ','
                << r.hostFlag;
            for (const char16_t* text : r.hostTexts)
                out << ';' << Text(text);
            return out.str();
        }));
    // Fills one font for each of three scripts. The sizes go up by one from the given start, so
    // 1200 gives 1200, 1201 and 1202; the middle script uses another font than its neighbours, and
    // the styles differ. A script read in place of another is therefore seen.
    const auto fillFonts = [](udi::FontSet& fonts, int32_t size) {
        fonts.hasScriptFonts = 1;
        fonts.fontIds = {support::FontNumber(support::kSansFont), support::FontNumber(support::kSerifFont),
                         support::FontNumber(support::kSansFont)};
        fonts.sizes = {size, size + 1, size + 2};
        fonts.styles = {0x40001, 0, 2};
    };
    const auto describeFonts = [](const udi::FontSet& fonts) {
        std::ostringstream out;
        out << fonts.hasScriptFonts;
        for (size_t script = 0; script < 3; ++script)
            out << ',' << fonts.fontIds[script] << '/' << fonts.sizes[script] << '/' << fonts.styles[script];
        return out.str();
    };
    // The largest payload here: fonts, spacing, decorations, tabs, list levels and more in one
    // block. The description takes all decorations and list levels but only some fields of the
    // spacing, the hyphenation and the variations.
    cases.push_back(Case<TOV_TXT_Attributes>(
        118,
        [=](TOV_TXT_Attributes& r) {
            r.fill = &gFill, r.outline = &gOutline, r.backgroundFill = &textFill;
            fillFonts(r.fonts, 1200);
            r.shift = {1, 2, 3}, r.alignment = udi::ParagraphAlignment::Right;
            r.spacing = {4, 5, 6, 7, 8, 9, 10, 11, 12, udi::ParagraphSpacing::Unit::OfFontSize};
            // Each of the twelve entries gets numbers of its own; entry 5 holds 1, 105 and 205. An
            // entry that is skipped or read twice therefore moves the numbers of those after it.
            for (int i = 0; i < 12; ++i)
                r.decorations[i] = {static_cast<uint32_t>(i % 2), 100 + i, 200 + i};
            r.tabs.count = 2, r.tabs.leaderSpacing = 13, r.tabs.leader = CGlbChar{u'.'};
            r.tabs.stops[0] = {1, udi::TabStop::Alignment::Decimal, 1000};
            r.tabs.stops[1] = {0, udi::TabStop::Alignment::Center, 2000};
            r.list.levelCount = 3, r.list.currentLevel = 2;
            // All levels up to the capacity are filled although the level count is 3, and the
            // description walks all of them too. The levels beyond the count must therefore come
            // back as well. Level 2, for example, has hanging indent 21, bullet "c" and font sizes
            // 302 to 304.
            for (uint32_t level = 0; level < TOV_TXT_ListLevels::kCapacity; ++level) {
                udi::ListLevel& entry = r.list.levels[level];
                entry.hangingIndent = 10 * level + 1;
                fillFonts(entry.fonts, 300 + static_cast<int32_t>(level));
                entry.bullet = CGlbChar{static_cast<char16_t>(u'a' + level)};
                entry.shift = {static_cast<int32_t>(level), 2, 3};
                // The fill belongs to level 1 only, the outline to level 2 and the number text to
                // level 4. Since the other levels have none, an optional part that was attached to
                // the wrong level shows.
                entry.fill = level == 1 ? &gFill : nullptr;
                entry.outline = level == 2 ? &gOutline : nullptr;
                entry.textGap = 50 + static_cast<int32_t>(level);
                entry.hostFlags = {static_cast<uint8_t>(level), 1, 0};
                entry.hostValue = 900 + level;
                entry.numberText = level == 4 ? u"%1." : u"";
            }
            r.indents = {14, 15, 16, 17};
            r.hyphenation = {1, 0, 1, 18, 19, 20, 21};
            r.dropCap = {1, 1, 3, 22, 23};
            r.rightToLeft = 1, r.language = CGlbLang("deu");
            r.features = {{0x6C696761, 0}};
            r.variations = {{0x77676874, 3, 700.5, 400, 100, 900, u"Weight", {256}}};
        },
        [=](const TOV_TXT_Attributes& r) {
            std::ostringstream out;
            out << Optional<TOV_FILL>(r.fill, DescribeFill) << Optional<TOV_OUTLINE>(r.outline, DescribeOutline)
                << Optional<TOV_FILL>(r.backgroundFill, DescribeFill) << '|' << describeFonts(r.fonts) << '|'
                << r.shift.vertical << r.shift.horizontal << r.shift.angle << static_cast<int>(r.alignment) << '|'
                << r.spacing.betweenScripts << r.spacing.maxCharacter << static_cast<int>(r.spacing.unit) << '|';
            for (const udi::TextDecoration& line : r.decorations)
                out << line.absolute << line.position << line.thickness << ',';
            out << '|' << r.tabs.count << ',' << r.tabs.leaderSpacing << ','
                << static_cast<uint32_t>(r.tabs.leader.code);
            // Only the stops that the count announces are described. What lies behind them in the
            // array does not take part in the comparison.
            for (int16_t tab = 0; tab < r.tabs.count; ++tab)
                out << ';' << r.tabs.stops[tab].hasLeader << static_cast<int>(r.tabs.stops[tab].alignment)
                    << r.tabs.stops[tab].position;
            out << '|' << r.list.levelCount << ',' << r.list.currentLevel;
            for (const udi::ListLevel& level : r.list.levels)
                out << ';' << level.hangingIndent << describeFonts(level.fonts)
                    << static_cast<uint32_t>(level.bullet.code) << level.shift.vertical
                    << Optional<TOV_FILL>(level.fill, DescribeFill)
                    << Optional<TOV_OUTLINE>(level.outline, DescribeOutline) << level.textGap << int(level.hostFlags[0])
                    << int(level.hostFlags[1]) << int(level.hostFlags[2]) << level.hostValue
                    << Text(level.numberText.c_str());
            out << '|' << r.indents.left << r.indents.firstLine << r.indents.right << r.indents.hostValue << '|'
                << r.hyphenation.automatic << r.hyphenation.breakAllCapitals << r.hyphenation.hotZone << '|'
                << r.dropCap.enabled << r.dropCap.inMargin << r.dropCap.lineCount << r.dropCap.textGap
                << r.dropCap.hostValue << '|' << r.rightToLeft << ',' << r.language.Packed();
            for (const vek::FontFeature& feature : r.features)
                out << ";f" << feature.tag << '=' << feature.value;
            for (const vek::FontVariationAxis& axis : r.variations)
                out << ";v" << axis.tag << '/' << axis.value << '/' << Text(axis.name.c_str());
            return out.str();
        }));
    static const std::vector<CGlbChar> displayText = [] {
        std::vector<CGlbChar> text = CGlbChar::WStrToGlbStr(u"12");
        // The text is passed as a bare pointer without a length, so it needs a closing character
        // with code 0. The description reads up to that character and would run on without it.
        text.push_back(CGlbChar{});
        return text;
    }();
    // The zero in the middle shows that the stream is kept by its length: code that treated it as
    // text would stop after the first four bytes.
    static const std::vector<uint8_t> inlineBytes{'d', 'r', 'a', 'w', 0, 1, 2};
    cases.push_back(Case<TOV_TXT_CharInfo>(
        120,
        [](TOV_TXT_CharInfo& r) {
            r.flags = TOV_TXT_CharInfo::kFont | TOV_TXT_CharInfo::kField;
            r.fontId = support::FontNumber(support::kSerifFont), r.fontStyle = 0x40002, r.size = 900, r.angle = 45;
            r.fill = &gFill, r.outline = &gOutline, r.backgroundFill = nullptr;
            r.verticalShift = -20, r.horizontalShift = 30, r.bookmark = u"mark", r.hyperlink = u"";
            r.inlineDrawing = TamUtils::MemStream::Create(inlineBytes);
            // The display text is set and the host text is null. The description writes a
            // semicolon for both, so a text that came back in the other's place is noticed.
            r.field = {TOV_TXT_CharInfo::Field::kPageNumber, displayText.data(), nullptr, 31};
            r.language = CGlbLang("fra");
            r.features = {{0x6B65726E, 1}};
            r.variations = {{0x77696474, 0, 75, 100, 50, 200, u"Width", {}}};
        },
        [](const TOV_TXT_CharInfo& r) {
            std::ostringstream out;
            out << r.flags << ',' << r.fontId << ',' << r.fontStyle << ',' << r.size << ',' << r.angle << '|'
                << Optional<TOV_FILL>(r.fill, DescribeFill) << Optional<TOV_OUTLINE>(r.outline, DescribeOutline)
                << Optional<TOV_FILL>(r.backgroundFill, DescribeFill) << '|' << r.verticalShift << ','
                << r.horizontalShift << ',' << Text(r.bookmark) << ',' << Text(r.hyperlink) << '|';
            if (r.inlineDrawing) {
                // The bytes are read through a clone because the payload is const and, on the
                // sending side, is described before it goes to the port. The rewind makes the
                // reading start at the first byte wherever the stream stood.
                TamUtils::Stream copy = r.inlineDrawing.Clone();
                copy.Rewind();
                std::vector<uint8_t> bytes(copy.GetSize());
                copy.Read(bytes.data(), bytes.size());
                for (const uint8_t byte : bytes)
                    out << int(byte) << '.';
            }
            out << '|' << r.field.type << ',' << r.field.hostValue << ',';
            for (const CGlbChar* text : {r.field.displayText, r.field.hostText}) {
                for (size_t i = 0; text && text[i].code != 0; ++i)
                    out << static_cast<char>(text[i].code);
                out << ';';
            }
            out << '|' << r.language.Packed();
            for (const vek::FontFeature& feature : r.features)
                out << ";f" << feature.tag << '=' << feature.value;
            for (const vek::FontVariationAxis& axis : r.variations)
                out << ";v" << axis.tag << '/' << axis.value << '/' << Text(axis.name.c_str());
            return out.str();
        }));
    // Same pixel listing as in DescribeImage, but for payloads that hold a bare image pointer. A
    // null image gets a text of its own, so the tween and model cases can pass whatever the player
    // gave them.
    const auto describePicture = [](UDIIMG* image) {
        if (!image)
            return std::string("(no image)");
        const support::Picture picture = support::PictureOf(image);
        std::ostringstream out;
        out << picture.width << 'x' << picture.height;
        for (const support::Rgba& pixel : picture.pixels)
            out << ',' << int(pixel.red) << '/' << int(pixel.green) << '/' << int(pixel.blue);
        return out.str();
    };
    static std::vector<LOOPING_FRAME> loopingFrames{{3, 30}, {4, 40}, {LOOPING_FRAME::kEnd, 0}};
    static UDIRGN tweenRegion = UDIRGN::OfRect({10, 20, 30, 40});
    static UDICLIPMODE tweenClip = kClipModeReplace;
    static TOV_LENS tweenLens = [] {
        TOV_LENS lens;
        lens.kind = LensKind::Fisheye;
        return lens;
    }();
    // The steps are static because the payload stores a pointer to them, and they are assigned
    // afresh on each call with the same contents. The first step sets every pointer; the second
    // leaves all but its lens and image null, so presence is checked step by step.
    static std::vector<UDITWEEN> tweens(2);
    tweens[0] = {&gFirstRect, 12, &gMatrix, loopingFrames.data(), &tweenRegion, &tweenClip, {&tweenLens}, gImage.get()};
    tweens[1] = {nullptr, 13, nullptr, nullptr, nullptr, nullptr, {nullptr, nullptr, &tweenLens}, gImage.get()};
    for (const uint32_t id : {6, 8})
        cases.push_back(Case<UDIBEGINTWEEN>(
            id, [](auto& r) { r.count = 2, r.steps = tweens.data(); },
            [=](const auto& r) {
                std::ostringstream out;
                out << r.count;
                for (uint32_t step = 0; r.steps && step < r.count; ++step) {
                    const UDITWEEN& tween = r.steps[step];
                    out << '|' << Optional<tagRECT>(tween.bbox, Rect) << ';' << tween.frame << ';'
                        << Optional<MATRIX>(tween.matrix, [](const MATRIX& m) { return std::to_string(m.dy); }) << ';';
                    // As in DescribeProperties, the entry with kEnd stops the walk and is part of
                    // the text. A null list writes nothing.
                    for (const LOOPING_FRAME* frame = tween.loopingFrames; frame; ++frame) {
                        out << frame->frame << '/' << frame->hostValue << ',';
                        if (frame->frame == LOOPING_FRAME::kEnd)
                            break;
                    }
                    if (tween.clipRegion)
                        out << ';' << tween.clipRegion->rect.top << ',' << tween.clipRegion->rect.right;
                    out << ';' << (tween.clipMode ? static_cast<int>(*tween.clipMode) : -1);
                    for (const TOV_LENS* lens : tween.lenses)
                        out << ';' << (lens ? static_cast<int>(lens->kind) : -1);
                    out << ';' << describePicture(tween.image);
                }
                return out.str();
            }));
    static const std::vector<uint8_t> modelBytes{'m', 'o', 'd', 'e', 'l', 9};
    cases.push_back(Case<UDI_MODEL3D>(
        145,
        [](auto& r) {
            r.format = u"u3d", r.data = TamUtils::MemStream::Create(modelBytes), r.bounds = &gSecondRect;
            r.preview = gImage.get();
            // The first view has a value in each field and the second only defaults. The first
            // reads "front,7,8,10,11": the name, the id, the last camera value, the two flags run
            // together, and the last of the three host values.
            r.views = {{u"front", 7, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 0}, {9, 10, 11}}, {}};
        },
        [=](const auto& r) {
            std::ostringstream out;
            out << Text(r.format) << '|';
            if (r.data) {
                TamUtils::Stream copy = r.data.Clone();
                copy.Rewind();
                std::vector<uint8_t> bytes(copy.GetSize());
                copy.Read(bytes.data(), bytes.size());
                for (const uint8_t byte : bytes)
                    out << int(byte) << '.';
            }
            out << '|' << Optional<tagRECT>(r.bounds, Rect) << '|' << describePicture(r.preview);
            for (const UDI_MODEL3D::View& view : r.views) {
                out << '|' << Text(view.name.c_str()) << ',' << view.hostId << ',' << view.hostCamera[7] << ','
                    << int(view.hostFlags[0]) << int(view.hostFlags[1]) << ',' << view.hostValues[2];
            }
            return out.str();
        }));
    // An action's data depends on its kind; an unknown kind carries none.
    static TOV_URL actionUrl{u"https://example.org/", u"_top"};
    // Some kinds carry a plain number or text instead of a structure. The number still needs an
    // object with static lifetime, since the action holds only a pointer to it.
    static uint32_t actionFrame = 17;
    static int32_t actionLevel = -3;
    static UDISETLABELACTION setLabel{21, u"label"};
    static UDILOADMOVIEACTION loadMovie{{u"movie.swf", u"frame"}, u"target", {22, 23}};
    static UDIWAITFORLOAD waitForLoad{u"where", u"what", 24};
    static UDISHOWACTION show{u"layer", 1};
    using ActionKind = UDIACTION::Kind;
    // Pairs each kind with an object of the type that the description casts to for that kind; a
    // wrong pairing would be read as the wrong type. The table needs pointers to non-const, hence
    // the cast on the literal, which must not be written through.
    const std::vector<std::pair<ActionKind, void*>> actions{{ActionKind::OpenUrl, &actionUrl},
                                                            {ActionKind::GoToFrame, &actionFrame},
                                                            {ActionKind::GoToLabel, const_cast<char16_t*>(u"scene")},
                                                            {ActionKind::SetLabel, &setLabel},
                                                            {ActionKind::UnloadMovie, &actionLevel},
                                                            {ActionKind::LoadMovie, &loadMovie},
                                                            {ActionKind::WaitForLoad, &waitForLoad},
                                                            {ActionKind::Show, &show},
                                                            {static_cast<ActionKind>(12), nullptr}};
    // All of these cases share id 5, so playback describes them with the function of the first
    // one. That works because the function goes by the kind in the payload and captures nothing.
    for (const auto& [kind, data] : actions)
        cases.push_back(Case<UDIACTION>(
            5,
            [kind, data](auto& r) {
                r.kind = kind, r.hostValues = {30, 31}, r.data = data;
            },
            [](const auto& r) {
                std::ostringstream out;
                out << static_cast<int>(r.kind) << ',' << r.hostValues[0] << ',' << r.hostValues[1] << ':';
                // This covers the last entry of the table: kind 12 without data gives
                // "12,30,31:(no data)" on both sides.
                if (!r.data)
                    return out.str() + "(no data)";
                switch (r.kind) {
                    case ActionKind::OpenUrl: {
                        const auto* url = static_cast<const TOV_URL*>(r.data);
                        out << Text(url->address) << ',' << Text(url->target);
                        break;
                    }
                    case ActionKind::GoToFrame: out << *static_cast<const uint32_t*>(r.data); break;
                    case ActionKind::GoToLabel: out << Text(static_cast<const char16_t*>(r.data)); break;
                    case ActionKind::SetLabel: {
                        const auto* label = static_cast<const UDISETLABELACTION*>(r.data);
                        out << label->frame << ',' << Text(label->label);
                        break;
                    }
                    case ActionKind::UnloadMovie: out << *static_cast<const int32_t*>(r.data); break;
                    case ActionKind::LoadMovie: {
                        const auto* movie = static_cast<const UDILOADMOVIEACTION*>(r.data);
                        out << Text(movie->url.address) << ',' << Text(movie->url.target) << ',' << Text(movie->target)
                            << ',' << movie->hostValues[0] << ',' << movie->hostValues[1];
                        break;
                    }
                    case ActionKind::WaitForLoad: {
                        const auto* wait = static_cast<const UDIWAITFORLOAD*>(r.data);
                        out << Text(wait->target) << ',' << Text(wait->label) << ',' << wait->frame;
                        break;
                    }
                    case ActionKind::Show: {
                        const auto* shown = static_cast<const UDISHOWACTION*>(r.data);
                        out << Text(shown->target) << ',' << shown->visible;
                        break;
                    }
                    // Not reached for the payloads sent, since the unknown kind has no data. If
                    // the player supplied some, this text would make the comparison fail without
                    // guessing at its type.
                    default: out << "data of an unknown kind"; break;
                }
                return out.str();
            }));
    // A form object's lists go in their packed form; an absent name or value stays absent.
    static WMetaProp names = [] {
        WMetaProp property;
        // The second pair has no name at all, which is different from a name without characters.
        // The description writes "(none)" for it.
        property.pairs = {{u"name", u"field"}, {std::nullopt, u"value"}};
        return property;
    }();
    static WMetaProp empty;
    // The three lists cover the three states: one with pairs, one that is null and one that exists
    // but holds nothing. They read "2:name=field;(none)=value;", "-:" and "0:", so null and empty
    // stay apart.
    static TOV_HTMLFORMOBJECTDATA formData{{&names, nullptr, &empty}};
    cases.push_back(Case<UDIFORMOBJECT>(
        136, [](auto& r) { r.data = &formData, r.bounds = &gFirstRect, r.hostValue = -61; },
        [](const auto& r) {
            std::ostringstream out;
            if (r.data)
                for (const WMetaProp* property : r.data->properties) {
                    out << (property ? std::to_string(property->pairs.size()) : "-") << ':';
                    for (size_t pair = 0; property && pair < property->pairs.size(); ++pair) {
                        const WMetaProp::Pair& entry = property->pairs[pair];
                        out << (entry.name ? Text(entry.name->c_str()) : "(none)") << '='
                            << (entry.value ? Text(entry.value->c_str()) : "(none)") << ';';
                    }
                }
            return out.str() + "|" + Optional<tagRECT>(r.bounds, Rect) + "|" + std::to_string(r.hostValue);
        }));
    static MATRIX3D frame3d{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
    static std::vector<UDI_EXTRUDELIGHT> lights{{41}, {42}, {43}};
    cases.push_back(Case<UDI_EXTRUDE>(
        63,
        [](auto& r) {
            // The light count must match the static lights, as the description reads that many
            // through the pointer. The rotation has a negative middle angle, to show a lost sign.
            r.transform = &frame3d, r.rotation = {1000, -2000, 3000}, r.vanishingPoint = {44, 45}, r.depth = 46;
            r.extrudeKind = 2, r.lightCount = 3, r.lights = lights.data(), r.colorMode = 1;
            r.colors = {CLR_COLORSPEC::MakeRGB(1, 2, 3), CLR_COLORSPEC::MakeRGB(4, 5, 6),
                        CLR_COLORSPEC::MakeRGB(7, 8, 9)};
            r.hostOptions = {47, 48}, r.bevelDepth = 49, r.bevelAngle = -50;
            r.bevelColor = CLR_COLORSPEC::MakeRGB(10, 11, 12), r.hostValue = 51;
        },
        [](const auto& r) {
            std::ostringstream out;
            if (r.transform)
                for (const int32_t value : r.transform->values)
                    out << value << ',';
            out << '|' << r.rotation[0] << r.rotation[1] << r.rotation[2] << '|' << r.vanishingPoint.x << ','
                << r.vanishingPoint.y << ',' << r.depth << ',' << r.extrudeKind << ',' << r.lightCount << ':';
            for (uint16_t light = 0; r.lights && light < r.lightCount; ++light)
                out << r.lights[light].hostValue << ',';
            // Turns a colour into its index among the four that the case uses. The object colours
            // should read 0, 1 and 2 and the bevel colour 3; a colour that is none of them gives
            // 4.
            const auto which = [](const CLR_COLORSPEC& color) {
                const std::array known{CLR_COLORSPEC::MakeRGB(1, 2, 3), CLR_COLORSPEC::MakeRGB(4, 5, 6),
                                       CLR_COLORSPEC::MakeRGB(7, 8, 9), CLR_COLORSPEC::MakeRGB(10, 11, 12)};
                return std::ranges::find(known, color) - known.begin();
            };
            out << '|' << int(r.colorMode);
            for (const CLR_COLORSPEC& color : r.colors)
                out << ';' << which(color);
            out << '|' << r.hostOptions[0] << r.hostOptions[1] << ',' << r.bevelDepth << ',' << r.bevelAngle << ','
                << which(r.bevelColor) << ',' << r.hostValue;
            return out.str();
        }));
    AddStructureCases(cases);
    // The payload is a single double that belongs to the program, so its deleter does nothing, as
    // for the matrix messages. The number 0.125 is exact in binary and prints as "0.125000" on
    // both sides.
    cases.push_back({85, [] { return std::shared_ptr<void>(&gNumber, [](void*) {}); },
                     [](const void* payload) { return std::to_string(*static_cast<const double*>(payload)); }});
    return cases;
}

/// The text messages name fonts, and a file that does opens only while the engine runs with fonts.
class MessageRecords : public ::testing::TestWithParam<bool> {
protected:
    // A fatal failure here keeps the test body from running, so no file is written with an engine
    // that did not start. TearDown is called even then.
    void SetUp() override { ASSERT_EQ(UDIInitialize(1), 1); }
    void TearDown() override {
        UDIShutdown();
        TOVShutDownGraphicsEngine();
    }
};

// The handler sorts what it receives into descriptions, plain values and null payloads, while a
// separate list of ids records the order of all messages. Comparing each of these with its
// counterpart from the sending side shows which kind of error occurred.
TEST_P(MessageRecords, ComeBackInOrderAndEqual) {
    const std::vector<MessageCase> cases = Cases();
    // Holds the ownership of the payloads until the test ends, so none is destroyed while the port
    // may still refer to it.
    std::vector<std::shared_ptr<void>> payloads;
    std::vector<std::string> sent;
    std::vector<uint32_t> sentIds;
    const WrittenFile file = WriteFile({.compressed = GetParam()}, [&](IUDI& port) {
        for (const MessageCase& message : cases) {
            // A message without a make function carries its value in the pointer itself. It is
            // cast in and, on playback, cast back out, and is not dereferenced by the test.
            void* payload = reinterpret_cast<void*>(message.value);
            if (message.make) {
                payloads.push_back(message.make());
                payload = payloads.back().get();
                // Described before it is sent, so the expected text cannot be affected by anything
                // that happens to the payload in the port.
                sent.push_back(message.describe(payload));
            }
            EXPECT_EQ(port.ObjectConductor(static_cast<UDIMSG_TYPE>(message.id), payload), UDIRC_OK) << message.id;
            sentIds.push_back(message.id);
            // Again without a payload, which a presence byte of 0 stands for.
            if (message.make && message.sendsNull) {
                // The same id follows at once with null. A case such as 10 thus adds two entries
                // to the ids but one to the descriptions, and raises the expected number of null
                // payloads by one.
                EXPECT_EQ(port.ObjectConductor(static_cast<UDIMSG_TYPE>(message.id), nullptr), UDIRC_OK) << message.id;
                sentIds.push_back(message.id);
            }
        }
    });
    ASSERT_EQ(file.destroyResult, UDIRC_OK);

    std::vector<std::string> received;
    std::vector<uint32_t> receivedIds;
    std::vector<uintptr_t> values;
    size_t nullPayloads = 0;
    const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
        // This message reaches the handler although the test did not send it. Recording its id
        // would upset the comparison of the order.
        if (id == UDIMSG_SETCALLBACKDATA)
            return;
        receivedIds.push_back(id);
        // The first case with this id provides the description. An id that no case has ends the
        // handling of this message only, because the assertion returns from the lambda and not
        // from the test.
        const auto found = std::ranges::find(cases, static_cast<uint32_t>(id), &MessageCase::id);
        ASSERT_NE(found, cases.end());
        if (!found->make)
            values.push_back(reinterpret_cast<uintptr_t>(payload));
        else if (payload)
            received.push_back(found->describe(payload));
        else
            ++nullPayloads;
    });
    ASSERT_EQ(played.result, UDIRC_OK);
    EXPECT_EQ(played.skipped, 0);
    // Covers the messages of all three groups at once, so a lost, doubled or moved message is
    // caught here even if its payload is null.
    EXPECT_EQ(receivedIds, sentIds);
    // Case by case, so that a failure names the payload that differs.
    ASSERT_EQ(received.size(), sent.size());
    // The two lists run in parallel because both hold only messages with a payload, in sending
    // order. The size assertion before the loop keeps the index valid for both.
    for (size_t message = 0; message < sent.size(); ++message)
        EXPECT_EQ(received[message], sent[message]);
    // A null payload leaves no description, so it is checked by number: one is expected for each
    // case that has a payload and also sends the empty form.
    EXPECT_EQ(nullPayloads, std::ranges::count(cases, true, [](const auto& c) { return c.make && c.sendsNull; }));
    std::vector<uintptr_t> expectedValues;
    for (const MessageCase& message : cases)
        if (!message.make)
            expectedValues.push_back(message.value);
    EXPECT_EQ(values, expectedValues);
}

// A size or count without the data that it counts is stored as 0: the bytes it announced would not follow, and the
// records after it would be read from the wrong place.
TEST(MessageRecordsWithoutData, ComeBackEmptyAndLeaveTheRecordsAfterThemWhole) {
    // Each payload announces something that its null pointer does not provide: 7 bytes, 4 bytes
    // and 3 properties. The object also has the host value 8, which shows whether the fields
    // beside the size are still read correctly.
    UDIOLEObjectStruct object{{1, 2, 3, 4}, 7, nullptr, 8};
    UDIFILTERDATA filter{5, 6, 4, nullptr};
    UDIODMDATA userData{3, nullptr};
    // Sent last as a probe. If one of the three records before it were longer or shorter than the
    // reader expects, the page number would not come back as 9.
    UDIACTIVEPAGEDATA after{9};
    const WrittenFile file = WriteFile({}, [&](IUDI& port) {
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(13), &object);
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(39), &filter);
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(25), &userData);
        port.ObjectConductor(static_cast<UDIMSG_TYPE>(99), &after);
    });
    std::vector<std::string> received;
    const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
        if (!payload)
            return;
        if (id == 13) {
            const auto* r = static_cast<const UDIOLEObjectStruct*>(payload);
            // The suffix appears only for a pointer that is not null, so a size of 0 that came
            // with a data pointer would read "0+data" and fail.
            received.push_back(std::to_string(r->size) + (r->data ? "+data" : "") + "," + std::to_string(r->hostValue));
        } else if (id == 39) {
            const auto* r = static_cast<const UDIFILTERDATA*>(payload);
            received.push_back(std::to_string(r->size) + (r->data ? "+data" : ""));
        } else if (id == 25) {
            const auto* r = static_cast<const UDIODMDATA*>(payload);
            received.push_back(std::to_string(r->count) + (r->properties ? "+properties" : ""));
        } else if (id == 99) {
            received.push_back("page " + std::to_string(static_cast<const UDIACTIVEPAGEDATA*>(payload)->page));
        }
    });
    EXPECT_EQ(played.result, UDIRC_OK);
    // The announced 7, 4 and 3 all come back as 0 with null pointers, while the host value 8 and
    // page 9 are intact.
    EXPECT_THAT(received, ::testing::ElementsAre("0,8", "0", "0", "page 9"));
}

// A stream that the caller did not give is stored as no block and comes back as none, while an empty one keeps an
// empty block and comes back empty: a receiver that plays or copies what a stream holds sees what was sent.
TEST(MessageRecordsWithoutData, StreamsComeBackAbsentOnlyWhenTheyWereAbsent) {
    const WrittenFile file = WriteFile({}, [](IUDI& port) {
        // Two models go into one file, first without a stream and then with an empty one. The
        // order matters because the expectation at the end lists the answers in the same order.
        for (const bool withStream : {false, true}) {
            UDI_MODEL3D model;
            model.format = u"u3d";
            if (withStream)
                model.data = TamUtils::MemStream::Create();
            EXPECT_EQ(port.ObjectConductor(UDIMSG_MODEL3D, &model), UDIRC_OK);
        }
    });
    ASSERT_EQ(file.destroyResult, UDIRC_OK);
    std::vector<std::string> received;
    const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void* payload) {
        if (id != UDIMSG_MODEL3D || !payload)
            return;
        const TamUtils::Stream& data = static_cast<const UDI_MODEL3D*>(payload)->data;
        // A stream converts to true when it exists, whatever its size. The size is asked for only
        // then, and it tells an empty stream from an absent one.
        received.push_back(data ? "stream of " + std::to_string(data.GetSize()) : "no stream");
    });
    EXPECT_EQ(played.result, UDIRC_OK);
    EXPECT_THAT(received, ::testing::ElementsAre("no stream", "stream of 0"));
}

// Here the port refuses the message instead of storing a count of 0, as it does for the sizes in
// the first of these tests. The caller gets UDIRC_BADPARAM, and the recording goes on: the message
// sent afterwards is accepted.
TEST(MessageRecordsWithoutData, CountsOfStepsOrLightsWithoutThemAreRefusedAndWriteNothing) {
    UDIBEGINTWEEN tween{};
    tween.count = 3;
    tween.steps = nullptr;
    UDI_EXTRUDE extrusion{};
    extrusion.lightCount = 2;
    extrusion.lights = nullptr;
    UDIACTIVEPAGEDATA after{9};
    std::vector<UDI_RC> answers;
    const WrittenFile file = WriteFile({}, [&](IUDI& port) {
        // Both tween messages take the same payload type and are tried separately, so the refusal
        // is checked for each id.
        answers.push_back(port.ObjectConductor(UDIMSG_BEGINTWEEN, &tween));
        answers.push_back(port.ObjectConductor(UDIMSG_BEGINTWEEN2, &tween));
        answers.push_back(port.ObjectConductor(UDIMSG_EXTRUDE, &extrusion));
        answers.push_back(port.ObjectConductor(static_cast<UDIMSG_TYPE>(99), &after));
    });
    EXPECT_THAT(answers, ::testing::ElementsAre(UDIRC_BADPARAM, UDIRC_BADPARAM, UDIRC_BADPARAM, UDIRC_OK));
    EXPECT_EQ(file.destroyResult, UDIRC_OK);
    // The file plays whole: what follows the refused messages is there.
    std::vector<UDIMSG_TYPE> received;
    const Playback played = PlayFile(file.bytes, 0, [&](UDIMSG_TYPE id, void*) {
        // Only these four ids are collected, because the player may also deliver messages of its
        // own. Had a refused message left a record behind, its id would appear in the list before
        // 99.
        if (id == UDIMSG_BEGINTWEEN || id == UDIMSG_BEGINTWEEN2 || id == UDIMSG_EXTRUDE || id == 99)
            received.push_back(id);
    });
    EXPECT_EQ(played.result, UDIRC_OK);
    EXPECT_THAT(received, ::testing::ElementsAre(static_cast<UDIMSG_TYPE>(99)));
}

// Runs the round trip twice, with the parameter as the compression setting of the file. The name
// function replaces the numbers in the test names, which must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Tagged, MessageRecords, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Compressed" : "Stored"; });

}  // namespace
