// A document that uses every drawing and state call, as a host's callbacks receive it.
//
// Both back ends write down what arrives, one line a call. A pointer is written as the name of the object that was
// passed, so that a swapped or lost argument shows.
#include <gmock/gmock.h>

#include "support/recording_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/curve/polycurve.h"

using support::RecordingBackEnd;
using support::RecordingFilter;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

/// The arguments of the calls, and the log of what arrives.
struct Document {
    // Sends the whole document in one fixed order. Both stream tests compare the log line by line,
    // so a call added or moved here changes both lists of expectations.
    void Send(void* port);
    void SendShapes(void* port);
    void SendText(void* port);

    std::string Describe(const void* pointer) const {
        // Addresses differ from run to run, so a pointer is written as the name of the member it
        // points to. An address that is not in the table gives "copy", which shows that the callee
        // was handed something other than the caller's object.
        const std::pair<const void*, const char*> names[] = {
            {nullptr, "null"},   {&bundle, "bundle"},  {&box, "box"},       {&box2, "box2"},       {&rect, "rect"},
            {&matrix, "matrix"}, {points, "points"},   {types, "types"},    {name, "name"},        {&opaque, "opaque"},
            {&image, "image"},   {&layout, "layout"},  {&page, "page"},     {&props, "props"},     {&lens, "lens"},
            {&model, "model"},   {&form, "form"},      {&region, "region"}, {&tint, "tint"},       {&info, "info"},
            {&frame, "frame"},   {&paragraph, "para"}, {&format, "format"}, {characters, "chars"}, {indices, "idx"},
            {shifts, "shifts"},  {&color, "color"}};
        for (const auto& [address, label] : names) {
            if (address == pointer)
                return label;
        }
        return "copy";
    }
    std::string Describe(const tagRECT* r) const {
        // A rectangle that was copied is written by its values, left, top, right, bottom, since
        // "copy" alone would hide a wrong box. The copy of box2 reads (5 8 7 6).
        const std::string label = Describe(static_cast<const void*>(r));
        return label == "copy" ? "(" + Join(r->left, r->top, r->right, r->bottom) + ")" : label;
    }
    // Integers, flags and plain enumerations all convert to this overload, so a true flag is
    // written as 1.
    std::string Describe(int64_t number) const { return std::to_string(number); }
    std::string Describe(std::string text) const { return text; }
    std::string Describe(const char* text) const { return text; }
    std::string Describe(udi::EventFont f) const { return Join(f.fontId, f.style, f.size, f.angle); }

    template <typename First, typename... Rest>
    std::string Join(First first, Rest... rest) const {
        // The fold puts a blank before each part but the first: the parts 14, "bundle" and 2
        // become "14 bundle 2".
        return (Describe(first) + ... + (" " + Describe(rest)));
    }

    template <typename... Fields>
    UDI_RC Note(Fields... fields) {
        // The answer is success, which tells the calling port that the call was dealt with and
        // needs no substitute.
        lines.push_back(Join(fields...));
        return UDIRC_OK;
    }

    template <typename Type>
    Type* Opaque() {
        // Lends the address of one number as a pointer to whatever type a call wants. It may be
        // passed on and compared, but nothing may read through it.
        return reinterpret_cast<Type*>(&opaque);
    }

    DISPATTRIB bundle;
    UDIIMG image;
    // The values differ within box and box2 and between them, so an exchanged edge or box changes
    // the log.
    tagRECT box{1, 4, 3, 2}, box2{5, 8, 7, 6}, rect{0, 10, 5, 0};
    MATRIX matrix;
    tagPOINT points[2]{{11, 12}, {13, 14}};
    NODETYPE types[2]{0x04, 0x44};
    // The second element is zero and ends the string.
    char16_t name[2]{u'n'};
    int64_t opaque = 0;
    UDIDocLayoutInfo layout;
    UDIBeginPageStruct page;
    OBJECT_PROP props;
    UDIGROUPLENS lens;
    UDI_MODEL3D model;
    TOV_HTMLFORMOBJECTDATA form;
    UDIRGN region;
    TINT tint;
    UDITEXTINFO info;
    TOVTXTFrameInfo frame;
    TOV_TXT_Attributes paragraph;
    TOV_TXT_CharInfo format;
    CGlbChar characters[2]{{u'a'}, {u'b'}};
    int32_t indices[2]{};
    TOV_TXT_FITTEXTSHIFT shifts[2];
    CLR_COLORSPEC color;

    std::vector<std::string> lines;
};

void Document::SendShapes(void* port) {
    UDI_POLYCURVEDATA path{2, points, types};
    // The count is above 65535 to show that it is not cut to 16 bits on the way. The arrays hold
    // just two nodes, so nothing along the way may read them by this count.
    UDIPolyCurve(port, &bundle, 70'000, points, types, &box, &box2);
    // With a curve object the arrays arrive as copies, and the missing second box is replaced by
    // the first. The comment curve after it hands on the original arrays and leaves both boxes
    // null.
    UDIPolyCurve(port, &bundle, VekCrv::PolycurveT<tagPOINT>(path.Path()), &box, nullptr);
    UDICommentPolyCurve(port, &bundle, &path, nullptr);
    UDIRectangle(port, &bundle, 1, 2, 3, 4, 5, 6, &box, &box2);
    // The rectangle (0 10 5 0) is turned into a centre and a size: x 5 / 2 is 2 in whole numbers,
    // y is 10 / 2 = 5, the width is 5 and the height 0 - 10 = -10. The simple ellipse below gives
    // the same four numbers.
    UDISimpleRectB(port, &bundle, &rect, &box, nullptr);
    UDIEllipse(port, &bundle, 1, 2, 3, 4, 5, 6, 7, 8, &box, &box2);
    UDISimpleEllipseA(port, &bundle, &rect, &box, nullptr);
    // This call has no bundle and no box. The callback port receives an ordinary curve with a
    // made-up bundle and the box (11 14 13 12) taken from the points; the generic port has a slot
    // for it and gets the colour itself.
    UDIPolyCurveFill(port, points, types, 2, &color);
    // The crop box is cut to the image's rectangle: (5 8 7 6) within (0 10 5 0) leaves (5 8 5 6),
    // a box without width. The 99 arrives as 0 in both logs.
    UDIDrawImage(port, &bundle, &image, 5, &rect, &matrix, &box2, &box, 99, name);

    // Sent as a ready record, the crop box and the 98 arrive unchanged. The callback port reports
    // it as an image event without the path, while the generic port's slot also gets the points
    // and types.
    UDI_POLYCURVEIMAGE clipped(UDI_IMAGE(&bundle, {&image, 2, &rect, &matrix, &box2, 98, name}, &box), path.Path());
    UDIObjectConductor(port, UDIMSG_POLYCURVEIMAGE, &clipped);
    UDI_MESHOBJECTDATA mesh(&bundle, Opaque<WCoonsMesh>(), nullptr, 2, points, types, &box);
    UDIObjectConductor(port, UDIMSG_MESHOBJECT, &mesh);
}

void Document::SendText(void* port) {
    UDIBeginTextObject(port, &info);
    UDIBeginTextGroup(port, &bundle, &matrix, &box);
    UDI_SIMPLETEXT styled(&bundle, 1, 2, 3, 4, nullptr, 0, nullptr, nullptr, nullptr, true);
    // One feature has to be there, because the description of a text style reads the first one
    // with at().
    styled.features = {{7, 1}};
    // The message takes an untyped pointer, so the cast picks the base part first. Without it, the
    // address of the whole record would be passed and then read as the base type.
    UDIObjectConductor(port, UDIMSG_SETTEXTSTYLE, static_cast<UDI_TEXTSTYLE*>(&styled));
    // Sends the second character at the second point, which arrives as a run of one: count 1, code
    // 98, x 13. The call below arrives as 2, 97, 11.
    UDIDrawChar(port, characters[1], &points[1]);
    UDIDrawChars(port, 2, characters, points, nullptr);
    UDIEndTextGroup(port);
    UDIEndTextObject(port);
    UDISimpleWideText(port, &bundle, 1, 2, 3, 4, &matrix, points, characters, 2, &box);
    // At the callback port this gives the same event as the wide text above. The generic port's
    // log tells them apart by the glyph flag, 0 for text and 1 for glyphs.
    UDISimpleGlyphs(port, &bundle, 5, 6, 7, 8, &matrix, points, characters, 1, &box);

    TXT_Columns columns{.count = 3};
    UDITXTBeginTextStream(port, 9, &frame);
    UDITXTTextFrame(port, &columns, 21, 22, &matrix, &frame);
    // Without columns the frame arrives with a column count of 0, and the frame record is null
    // because this call takes none. The justification arrives as 2 and the last argument as 25.
    UDITXTTextFrameEx(port, nullptr, 23, 24, &matrix, kVJustifyBottom, 25);
    UDITXTBeginParagraph(port, &paragraph);
    UDITXTCharInfo(port, &format);
    UDITXTCharacters(port, 2, characters, indices);
    // Only this form carries shifts; the plain call above arrives with null in their place.
    UDITXTCharactersEx(port, 1, characters, indices, shifts);
    UDITXTEndParagraph(port);
    UDITXTEndTextStream(port, &frame);
}

void Document::Send(void* port) {
    UDIBeginDocument(port, &layout);
    UDIThumbnail(port, &opaque, 8);
    // A page begun without a record has to arrive with null, and the one below with the caller's
    // record.
    UDIBeginPage(port);
    UDIBeginPageEx(port, &page);
    UDIBeginLayer(port, name);
    UDIBeginGroup(port, &props);
    UDIBeginGroupLens(port, &lens);
    UDIBeginObject(port, &props);

    // In the generic port's log the region is followed by 1 1 0 0 2: mode, permission to emulate,
    // tag, level and aliasing. The callback port's event shows only region and mode.
    UDIAddClippingRegion(port, &region, kClipModeIntersect, 1, kClipAliasingOn);
    UDISetGlobalTransfo(port, &matrix);
    UDIAddGlobalTransfo(port, &matrix);
    UDIPushTint(port, &tint);
    UDIPushMappingMode(port, &box, &box2);
    UDISetDrawMode(port, kDrawModeDraft);
    UDISetFillMode(port, kFillModeWinding);
    SendShapes(port);
    SendText(port);
    // What was pushed is undone in reverse order: mapping, tint, added transform, clip region.
    // Clearing the clipping comes last, when the region has already been removed.
    UDIPopMappingMode(port);
    UDIPopTint(port);
    UDIRestoreLastGlobalTransfo(port);
    UDIRemoveLastClippingRegion(port);
    UDIClearClipping(port);

    UDIPlayWaveSound(port, Opaque<UDIWAVESOUND>());
    UDIModel3D(port, &model);
    UDIDrawFormObject(port, &form, &rect, 31);
    // One letter for each text shows where it ends up. Author, text and date come first, the empty
    // subject and status leave the two slashes side by side, and the two ids follow: "atd//ip".
    UDIComment(port, u"a", u"t", u"d", box, u"i", u"p");
    UDIEndObject(port);
    UDIEndGroup(port);
    UDIEndLayer(port);
    UDIEndPage(port);
}

template <typename Record>
const Record& As(const void* data) {
    // Nothing checks the type here. The caller has to pick the record that belongs to the message
    // or event number, and the pointer must not be null.
    return *static_cast<const Record*>(data);
}

/// The fields of the payloads that the calls make and that reach a host as they are.
std::string DescribeMessage(const Document& d, UDIMSG_TYPE id, const void* payload) {
    // Records that a call builds for itself have no name in the document, so they are opened and
    // their fields written. Other payloads are written as a pointer, with a name if they are the
    // caller's object.
    switch (id) {
        case UDIMSG_BEGINLAYER: {
            const auto& r = As<UDIBeginLayerStruct>(payload);
            return d.Join(id, r.name, r.visible, r.printable, r.locked, r.color);
        }
        case UDIMSG_DRAWFORMOBJECT: {
            const auto& r = As<UDIFORMOBJECT>(payload);
            return d.Join(id, r.data, r.bounds, r.hostValue);
        }
        case UDIMSG_COMMENT: {
            const auto& r = As<UDI_COMMENTDATA>(payload);
            const auto texts = r.author + r.text + r.date + u"/" + r.subject + r.status + u"/" + r.id + r.parentId;
            // The characters are narrowed one by one, which is enough for the plain letters that
            // the document sends.
            return d.Join(id, std::string(texts.begin(), texts.end()), &r.bounds);
        }
        case UDIMSG_ADDCLIPPINGREGION: {
            const auto& r = As<UDI_CLIPPINGREGION>(payload);
            return d.Join(id, r.region, r.mode, r.allowEmulation, r.tag, r.level, r.aliasing);
        }
        case UDIMSG_SIMPLETEXT: return d.Join(id, As<UDI_SIMPLETEXT>(payload).glyphIndices);
        case UDIMSG_ENDTEXTSTREAM: return d.Join(id, As<UDI_TEXTSTREAM>(payload).frameInfo);
        // Here the payload is no address but the mode itself, so it is written as a number and
        // must not be followed.
        case UDIMSG_SETDRAWMODE: return d.Join(id, reinterpret_cast<intptr_t>(payload));
        default: return d.Join(id, payload);
    }
}

std::string DescribeEvent(const Document& d, udi::EventId id, const void* data) {
    using namespace udi;
    using enum EventId;
    // Event records are built by the port, so each case writes the fields that the document
    // filled. Pointers in them are still matched to names.
    switch (id) {
        case PolyCurve: {
            const auto& e = As<PolyCurveEvent>(data);
            return d.Join(e.attrib, e.count, e.points, e.nodeTypes, e.bbox, e.bbox2);
        }
        case Rectangle: {
            const auto& [attrib, s, box, box2] = As<RectangleEvent>(data);
            return d.Join(attrib, s.centerX, s.centerY, s.width, s.height, s.cornerRadius, s.rotation, box, box2);
        }
        case Ellipse: {
            const auto& [attrib, s, box, box2] = As<EllipseEvent>(data);
            return d.Join(attrib, s.centerX, s.centerY, s.width, s.height, s.startAngle, s.endAngle, s.pie, s.rotation,
                          box, box2);
        }
        case Image: {
            const auto& e = As<ImageEvent>(data);
            return d.Join(e.attrib, e.imageRect, e.cropRect, e.bbox, e.matrix, e.kind, e.image, e.fileId);
        }
        case Mesh: {
            const auto& e = As<MeshEvent>(data);
            return d.Join(e.attrib, e.renderMesh, e.count, e.points, e.nodeTypes, e.bbox);
        }
        case BeginTextGroup: {
            const auto& e = As<TextGroupEvent>(data);
            return d.Join(e.attrib, e.matrix, e.bbox);
        }
        case TextStyle: {
            const auto& e = As<TextStyleEvent>(data);
            return d.Join(e.attrib, e.font, e.features.at(0).tag, e.glyphIndices);
        }
        case DrawChars: {
            const auto& e = As<DrawCharsEvent>(data);
            // The first code and the first x are written instead of the pointers, so the log shows
            // which character and point were sent even if they were copied.
            return d.Join(e.count, e.characters[0].code, e.positions[0].x);
        }
        case SimpleText: {
            const auto& e = As<SimpleTextEvent>(data);
            return d.Join(e.attrib, e.font, e.matrix, e.positions[0].x, e.characters[0].code, e.count, e.bbox);
        }
        case TextFrame: {
            const auto& e = As<TextFrameEvent>(data);
            return d.Join(e.frame->columns.count, e.frame->frameInfo, e.height, e.width, e.matrix, e.verticalJustify,
                          e.hostFlag);
        }
        case Characters: {
            const auto& e = As<CharactersEvent>(data);
            return d.Join(e.characters, e.charInfoIndices, e.count, e.fitShifts);
        }
        case BeginTextStream: return d.Join(As<UDI_TEXTSTREAM>(data).streamKind, As<UDI_TEXTSTREAM>(data).frameInfo);
        case AddClip: return d.Join(As<ClipEvent>(data).region, As<ClipEvent>(data).mode);
        case PushMapping: return d.Join(&As<MappingEvent>(data).logical, &As<MappingEvent>(data).target);
        case EventId::Thumbnail: return d.Join(As<ThumbnailEvent>(data).data, As<ThumbnailEvent>(data).size);
        // An event without a kind of its own carries the message number and payload. Since the
        // caller writes the event number first, such a line has two numbers: "49 134 1" is event
        // 49 with message 134.
        case Other: return DescribeMessage(d, As<OtherEvent>(data).message, As<OtherEvent>(data).payload);
        default: return d.Describe(data);
    }
}

udi::PortPtr CallbackPort(Document& document) {
    // The document is the user pointer that comes back with each event, so it has to outlive the
    // port. The parameter record itself ends with this function.
    XUDI_PORT_PARAM params{[](XUDI_EVENT* event, void* user) {
                               auto& d = *static_cast<Document*>(user);
                               d.Note(static_cast<int>(event->id), DescribeEvent(d, event->id, event->data));
                           },
                           &document};
    return udi::PortPtr(UDICreatePort(UDIPORT_CALLBACK, &params, {}));
}

/// A callback for any slot: it writes down the slot's number and its arguments.
template <int Slot>
constexpr auto kNoteSlot =
    [](void* user, auto... fields) { return static_cast<Document*>(user)->Note("slot", Slot, fields...); };

// The number given to each entry is what its line in the log starts with after "slot". A message
// without an entry goes to otherMessage, whose lines start with the message number alone. As
// canDoEffect agrees to everything, the calls are not replaced by emulation. The document is the
// user data and has to outlive the port.
UDX_GENERIC_CALLBACKS FullTable(Document& document) {
    return {
        .canDoEffect = [](void*, uint32_t, void*) { return 1; },
        .image = kNoteSlot<4>,
        .formObject = kNoteSlot<5>,
        .ellipse = kNoteSlot<6>,
        .polyCurve = kNoteSlot<7>,
        .rectangle = kNoteSlot<9>,
        .setGlobalTransform = kNoteSlot<12>,
        .addGlobalTransform = kNoteSlot<13>,
        .restoreGlobalTransform = kNoteSlot<14>,
        .polyFill = kNoteSlot<15>,
        .polyLine = kNoteSlot<16>,
        .polyCurveFill = kNoteSlot<17>,
        .polyCurveLine = kNoteSlot<20>,
        .polyCurveImage = kNoteSlot<21>,
        .mesh = kNoteSlot<24>,
        .waveSound = kNoteSlot<25>,
        .otherMessage =
            [](void* user, UDIMSG_TYPE id, void* payload) {
                auto& d = *static_cast<Document*>(user);
                return d.Note(DescribeMessage(d, id, payload));
            },
        .setFillMode = [](void* user, UDIFILLMODE mode) { kNoteSlot<27>(user, mode); },
        .userData = &document,
    };
}

TEST(PortStream, ArrivesAtTheCallbackPortAsEvents) {
    Document document;
    const udi::PortPtr port = CallbackPort(document);
    document.Send(port.get());

    // clang-format off
    const std::vector<std::string> expected{
        "10 layout", "44 opaque 8", "2 null", "2 page", "49 14 name 1 1 0 null", "4 props", "49 144 lens", "8 props",
        "25 region 1", "49 126 matrix", "49 127 matrix", "45 tint", "28 (1 4 3 2) (5 8 7 6)", "49 134 1", "42 null",
        "14 bundle 70000 points types box box2",
        "14 bundle 2 copy copy box box",
        "14 bundle 2 points types null null",
        "15 bundle 1 2 3 4 5 6 box box2",
        "15 bundle 2 5 5 -10 0 0 box box",
        "13 bundle 1 2 3 4 5 6 7 8 box box2",
        "13 bundle 2 5 5 -10 0 0 0 0 box box",
        "14 copy 2 points types (11 14 13 12) (11 14 13 12)",
        "16 bundle rect (5 8 5 6) box matrix 5 image 0",
        "16 bundle rect box2 box matrix 2 image 98",
        "47 bundle opaque 2 points types box",
        "17 info", "19 bundle matrix box", "21 bundle 1 2 3 4 7 1", "12 1 98 13", "12 2 97 11", "20 null", "18 null",
        "23 bundle 1 2 3 4 matrix 11 97 2 box",
        "23 bundle 5 6 7 8 matrix 11 97 1 box",
        "6 9 frame", "33 3 frame 21 22 matrix 0 0", "33 0 null 23 24 matrix 2 25", "34 para", "36 format",
        "37 chars idx 2 null", "37 chars idx 1 shifts", "35 null", "7 null",
        "29 null", "46 null", "49 128 null", "26 null", "27 null",
        "48 null", "50 model", "49 136 form rect 31", "49 149 atd//ip (1 4 3 2)",
        "9 null", "5 null", "49 15 null", "3 null"};
    // clang-format on
    EXPECT_THAT(document.lines, ElementsAreArray(expected));
    // Setting a mode gives back the previous one, here the draft mode from the document. The port
    // thus remembers both modes although it also reports them.
    EXPECT_EQ(UDISetDrawMode(port.get(), kDrawModeNormal), kDrawModeDraft);
    EXPECT_EQ(UDIGetFillMode(port.get()), kFillModeWinding);
}

TEST(PortStream, ArrivesAtTheGenericPortInItsSlots) {
    Document document;
    // The port is given the address of this table, so the table is declared first and is destroyed
    // after the port.
    UDX_GENERIC_CALLBACKS table = FullTable(document);
    const udi::PortPtr port(UDICreatePort(UDIPORT_GENERIC, &table, {}));
    document.Send(port.get());
    // Send makes none of these three calls, so they are made on the port directly to reach slots
    // 15, 16 and 20.
    port->PolyFill(document.points, 2, &document.color);
    port->PolyLine(document.points, 2, &document.color);
    port->PolyCurveLine(document.points, document.types, 2, &document.color);

    // clang-format off
    const std::vector<std::string> expected{
        "100 layout", "122 copy", "11 null", "11 page", "14 name 1 1 0 null", "69 props", "144 lens", "71 props",
        "105 region 1 1 0 0 2", "slot 12 matrix", "slot 13 matrix", "129 tint", "108 copy", "134 1", "slot 27 2",
        "slot 7 bundle 70000 points types box box2",
        "slot 7 bundle 2 copy copy box box",
        "slot 7 bundle 2 points types null null",
        "slot 9 bundle 1 2 3 4 5 6 box box2",
        "slot 9 bundle 2 5 5 -10 0 0 box box",
        "slot 6 bundle 1 2 3 4 5 6 7 8 box box2",
        "slot 6 bundle 2 5 5 -10 0 0 0 0 box box",
        "slot 17 points types 2 color",
        "slot 4 bundle image 5 rect matrix (5 8 5 6) box 0 name",
        "slot 21 bundle image 2 2 points types rect matrix box2 box 98 name",
        "slot 24 bundle opaque null 2 points types box",
        "103 info", "101 copy", "113 copy", "114 copy", "114 copy", "102 null", "104 null", "115 0", "115 1",
        "116 copy", "62 copy", "62 copy", "118 para", "120 format", "121 copy", "121 copy", "119 null", "117 frame",
        "109 null", "131 null", "slot 14", "106 null", "107 null",
        "slot 25 opaque", "145 model", "slot 5 form rect 31", "149 atd//ip (1 4 3 2)",
        "72 null", "70 null", "15 null", "12 null",
        "slot 15 points 2 color", "slot 16 points 2 color", "slot 20 points types 2 color"};
    // clang-format on
    EXPECT_THAT(document.lines, ElementsAreArray(expected));
}

TEST(PortStream, NoMessageWithoutAPayloadCrashesAPort) {
    Document document;
    UDX_GENERIC_CALLBACKS table = FullTable(document);
    // The note taker opens some payloads and would itself follow the null ones sent here.
    table.otherMessage = nullptr;
    XUDI_PORT_PARAM silent;
    const udi::PortPtr ports[] = {udi::PortPtr(UDICreatePort(UDIPORT_GENERIC, &table, {})),
                                  udi::PortPtr(UDICreatePort(UDIPORT_CALLBACK, &silent, {}))};
    for (const udi::PortPtr& port : ports) {
        for (int id = 0; id <= kMsgLast; ++id) {
            const UDI_RC result = UDIObjectConductor(port.get(), static_cast<UDIMSG_TYPE>(id), nullptr);
            // For the messages from the curve to the curve image a null payload has to be refused
            // as a bad parameter. For those outside the range the first two conditions let any
            // result pass; there it matters only that the call returns.
            EXPECT_TRUE(id < UDIMSG_POLYCURVE || id > UDIMSG_POLYCURVEIMAGE || result == UDIRC_BADPARAM) << id;
            // The same numbers also serve as request and effect numbers, whether or not they name
            // one.
            UDIRequest(port.get(), static_cast<UDI_REQUEST_TYPE>(id), nullptr, nullptr);
            UDICanDoEffect(port.get(), id, nullptr);
        }
    }
}

TEST(CallbackPort, KeepsItsCallbacksAndReportsTheRest) {
    Document document;
    const udi::PortPtr port = CallbackPort(document);
    TOV_FILL fill;
    // With a fill the page arrives as message 11 in an event 49, not as the plain page event 2
    // seen in the stream test.
    document.page.fill = &fill;
    TOV_CALLBACK_DATA callbacks{.drawBelowItem = [](IUDI*, HMEM__*, void*) { return 0; }};

    // New and old callbacks are the same record, so the port has to read it before it writes the
    // old ones back. None were set before, which is why the member is null afterwards.
    EXPECT_EQ(UDISetCallbackData(port.get(), &callbacks, &callbacks), UDIRC_OK);
    EXPECT_EQ(callbacks.drawBelowItem, nullptr);
    // The kept callback answers 0, which becomes a failure, and nothing is logged. The item
    // callback below was not set, so its message is reported to the host and counts as done.
    EXPECT_EQ(UDIObjectConductor(port.get(), UDIMSG_DRAWBELOWITEMCALLBACK, &document.opaque), UDIRC_FAILED);
    EXPECT_EQ(UDIObjectConductor(port.get(), UDIMSG_DRAWITEMCALLBACK, &document.opaque), UDIRC_OK);
    UDIBeginPageEx(port.get(), &document.page);
    // The mode 9 is not a known one and arrives as event 40, while the winding mode arrives as 42.
    UDISetFillMode(port.get(), static_cast<UDIFILLMODE>(9));
    EXPECT_THAT(document.lines, ElementsAre("49 138 opaque", "49 11 page", "40 null"));

    // The effect's argument is the name of a model format. One is accepted and the other declined,
    // so the answer depends on it.
    char16_t supported[] = u"prc", unsupported[] = u"U3D";
    EXPECT_EQ(UDICanDoEffect(port.get(), kEffectModel3D, supported), 1);
    EXPECT_EQ(UDICanDoEffect(port.get(), kEffectModel3D, unsupported), 0);
    EXPECT_EQ(UDIMustPreprocessLens(port.get()), 0);
}

TEST(GenericPort, LeavesToTheGlueWhatItsTableDoesNot) {
    Document document;
    UDX_GENERIC_CALLBACKS table = FullTable(document);
    const udi::PortPtr port(UDICreatePort(UDIPORT_GENERIC, &table, {}));
    const auto drawRectangle = [&] { return UDIRectangle(port.get(), nullptr, 0, 0, 9, 9, 0, 0, nullptr, nullptr); };

    // The port reads the caller's table at each call, so entries changed after creation take
    // effect at once. A missing rectangle entry and one that answers "not handled" lead to the
    // same result: the rectangle goes to the curve entry as five nodes.
    table.rectangle = nullptr;
    EXPECT_EQ(drawRectangle(), UDIRC_OK);
    table.rectangle = [](void*, auto...) { return UDIRC_NOTHANDLED; };
    EXPECT_EQ(drawRectangle(), UDIRC_OK);
    EXPECT_THAT(document.lines, testing::Each("slot 7 null 5 copy copy null null"));
    EXPECT_EQ(document.lines.size(), 2u);

    // The rectangle entry still declines, so each call reaches the curve entry. Its error comes
    // back unchanged, and an exception from it is turned into a result code instead of leaving the
    // port.
    table.polyCurve = [](void*, auto...) { return UDIRC_WRITEFAILED; };
    EXPECT_EQ(drawRectangle(), UDIRC_WRITEFAILED);
    table.polyCurve = [](void*, auto...) -> UDI_RC { throw std::bad_alloc(); };
    EXPECT_EQ(drawRectangle(), UDIRC_NOMEMORY);

    table.drawItem = [](void*, HMEM__*) { return 1; };
    table.drawBelowItem = [](void*, HMEM__*) { return 0; };
    // A callback's 1 becomes success and its 0 a failure.
    EXPECT_EQ(UDIObjectConductor(port.get(), UDIMSG_DRAWITEMCALLBACK, nullptr), UDIRC_OK);
    EXPECT_EQ(UDIObjectConductor(port.get(), UDIMSG_DRAWBELOWITEMCALLBACK, nullptr), UDIRC_FAILED);
}

TEST(GenericPort, AnswersRequestsFromItsTableFirst) {
    // Only the request entry is set, and it answers 0 to everything. The port's own answers still
    // hold for the rest: normal draw mode, a visible rectangle, and 301 by 301 for a rectangle of
    // one inch.
    UDX_GENERIC_CALLBACKS table{.request = [](void*, auto...) { return int64_t{0}; }};
    const udi::PortPtr port(UDICreatePort(UDIPORT_GENERIC, &table, {}));
    tagRECT inch{0, 254'000, 254'000, 0};

    EXPECT_EQ(UDIRequest(port.get(), kReqFountainSteps, nullptr, nullptr), 0);
    EXPECT_EQ(UDIGetDrawMode(port.get()), kDrawModeNormal);
    EXPECT_EQ(UDIQueryRectVisible(port.get(), &inch), 1);
    EXPECT_EQ(UDIGetBitmapDevSize(port.get(), &inch), (tagSIZE{301, 301}));

    // Entries made for one question take the place of those answers, and their values pass through
    // unchanged, even -1 and 3.
    table.rectVisible = [](void*, tagRECT*) { return -1; };
    table.getFillMode = [](void*) { return 2; };
    table.mustPreprocessLens = [](void*) { return 3; };
    EXPECT_EQ(UDIRequest(port.get(), UDIREQ_RECTVISIBLE, &inch, nullptr), -1);
    EXPECT_EQ(UDIGetFillMode(port.get()), kFillModeWinding);
    EXPECT_EQ(UDIMustPreprocessLens(port.get()), 3);
}

TEST(PortFactory, GivesNoPortWithoutABackEndOrItsRecord) {
    // Each of these types needs a record or a back end and gives null without one. The generic
    // type is the exception: it makes a port even from a null record.
    for (const uint32_t type : {0, 4, 7, 14, 15, 16, 17, 20, 21, 22, 100})
        EXPECT_EQ(UDICreatePort(type, nullptr, {}), nullptr) << type;
    EXPECT_EQ(UDICreatePort(nullptr, {}), nullptr);
    EXPECT_EQ(UDIGetPortType(udi::PortPtr(UDICreatePort(UDIPORT_GENERIC, nullptr, {})).get()), UDIPORT_GENERIC);
}

TEST(PortFactory, StartsAndEndsAGenericBackEndOnce) {
    std::string calls;
    UDX_GENERIC_CALLBACKS table{.start = [](void* user) { *static_cast<std::string*>(user) += "start "; },
                                .end = [](void* user) { *static_cast<std::string*>(user) += "end"; },
                                .userData = &calls};
    // Creation calls the start entry and destruction the end entry. The joined text shows the
    // order as well as the number of calls.
    EXPECT_EQ(UDIDestroyPort(UDICreatePort(UDIPORT_GENERIC, &table, {})), UDIRC_OK);
    EXPECT_EQ(calls, "start end");
}

TEST(PortFactory, DestroyReachesTheBackEndOnceAndFreesTheChain) {
    auto* backEnd = new RecordingBackEnd;
    backEnd->script.destroyResult = UDIRC_WRITEFAILED;
    auto* first = new RecordingFilter(UDIPORT_TINT);
    auto* second = new RecordingFilter(UDIPORT_ZOOM);
    // A bare back end is no chain, so the insertion is refused and the filter still belongs to the
    // test, which can insert it below.
    EXPECT_EQ(UDIInsertFilter(backEnd, first), 0);

    IUDI* port = UDICreatePort(backEnd, {});
    // Each insertion answers 1. The filters end up between the host's end of the chain and the
    // back end.
    EXPECT_EQ(UDIInsertFilter(port, first) + UDIInsertFilter(port, second), 2);
    EXPECT_THAT(support::ChainOf(*port), ElementsAre(UDIPORT_APPPORT, UDIPORT_TINT, UDIPORT_ZOOM, UDIPORT_GENERIC));

    // The logs are held apart from their owners, since they are read after the destruction of the
    // chain has deleted the filters and the back end.
    const auto logs = {first->log, second->log, backEnd->log};
    // The answer is the one scripted for the back end, passed up through both filters.
    EXPECT_EQ(UDIDestroyPort(port), UDIRC_WRITEFAILED);
    for (const auto& log : logs)
        EXPECT_TRUE(log->destroyCalls == 1 && log->deleted);
}

TEST(PortColours, SettingsReachTheBackEndAndRefreshTheChain) {
    struct Managed : RecordingBackEnd {
        void SetOutputColorContext(const ColorSystem::ColorContext& context) override { output = context; }
        void SetProofColorSettings(const ColorSystem::ProofColorSettings* settings) override { proof = settings; }
        ColorSystem::ColorContext output;
        const ColorSystem::ProofColorSettings* proof = nullptr;
    };
    auto* backEnd = new Managed;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    ColorSystem::ColorContext source, output;
    // Source and output each differ from the default in another property, so an exchange of the
    // two would fail the comparisons below.
    source.SetBlendingColorModel(ColorSystem::ColorModel::Cmyk);
    output.SetRenderingIntent(ColorSystem::RenderingIntent::Saturation);
    const ColorSystem::ProofColorSettings proof;

    // Called on a bare back end, this sends it no message, and neither does adding a null filter
    // to the chain.
    UDISetColorContexts(backEnd, source, output);
    UDIAddFilteringToTilePort(port.get(), nullptr);
    EXPECT_TRUE(backEnd->log->messages.empty());

    UDISetColorContexts(port.get(), source, output);
    UDISetProofColorSettings(port.get(), &proof);
    UDISetColorConverter(port.get(), nullptr);
    // Each of the three calls sends the back end one message 88, even the one that sets no
    // converter.
    EXPECT_THAT(backEnd->log->Ids(), ElementsAre(88, 88, 88));
    EXPECT_EQ(backEnd->GetColorContext(), source);
    EXPECT_EQ(backEnd->output, output);
    // The address is compared, not the content, so the settings object has to live as long as the
    // back end may use it.
    EXPECT_EQ(backEnd->proof, &proof);
}

}  // namespace
