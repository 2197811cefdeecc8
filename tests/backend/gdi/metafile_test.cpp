// The metafile ports: what they record, what outside readers make of it, and playing metafiles back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "backend/gdi/emf_glue.h"
#include "backend/gdi/gdi_screen.h"
#include "backend/gdi/wmf_glue.h"
#include "core/preferences.h"
#include "port/send.h"
#include "support/images.h"
#include "support/platform/fonts.h"
#include "support/platform/picture_match.h"
#include "support/platform/rasters.h"
#include "support/platform/temp_folder.h"
#include "support/recording_port.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/outline.h"
#include "vekgfx/core/payload/images.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/gdi.h"
#include "vekgfx/image/attributes.h"
#include "vekgfx/import/metafile.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/effect_id.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/region.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/curve/node.h"
#include "vekplatform/curve/polycurve.h"
#include "vekplatform/curve/shapes.h"
#include "vekplatform/dc/cgi.h"
#include "vekplatform/dc/metafile.h"
#include "vekplatform/dc/objects.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/font/glyph_cluster.h"
#include "vekplatform/font/glyphs.h"
#include "vekplatform/raster/image.h"
#include "vekplatform/text/charset.h"
#include "vekplatform/text/encoding.h"

namespace {

using namespace support;
using vek::metafile::Record;

constexpr int kSide = 64;
// Shared by the tests through its address, which the attribute bundles keep, so it has to outlive
// each drawing call; at namespace scope it does.
const TOV_FILL kRed(CLR_COLORSPEC::MakeRGB(255, 0, 0));

/// A recording context under the pixel grid of the tests, y up over `kSide` pixels.
class Recorder {
public:
    // The order matters: the mapping is set on the context before the graphic state is initialised
    // from it, and the port is created last, on the finished state. The viewport flips y, so a
    // point 10 pixels up the page lands on device row 64 - 10 = 54.
    explicit Recorder(UDIPORT_TYPE type, const char16_t* description = u"test") : m_type(type) {
        m_handle = type == UDIPORT_EMF ? CreateEnhMetaFileW(nullptr, nullptr, description) : CreateMetaFileW();
        m_dc.reset(CgiAttachHDC(m_handle));
        CgiSetMapMode(m_dc.get(), MM_ANISOTROPIC);
        CgiSetWindowExt(m_dc.get(), PixelGrid::kPixel, PixelGrid::kPixel);
        CgiSetViewportExt(m_dc.get(), 1, -1);
        CgiSetViewportOrg(m_dc.get(), 0, kSide);
        TOVInitGraphicState(&state, m_dc.get());
        state.portRect = PixelGrid::Rect(0, 0, kSide, kSide);
        port = UDICreatePort(type, &state, {});
    }
    // The port keeps working on the address of `state`, and the port and the recording each have
    // one owner. A copy would end both twice.
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder() { Finish(); }

    __CGIDC* dc() const { return m_dc.get(); }

    /// Ends the port and the recording, and gives the bytes.
    std::vector<uint8_t> Finish() {
        // The port goes first, while the context it draws on still exists. Then the attached
        // context is released, and the recording is closed last, because closing it ends the raw
        // handle.
        if (port)
            UDIDestroyPort(port);
        port = nullptr;
        // A null handle marks a finished recording, so a second call returns the bytes kept from
        // the first. The destructor relies on this when a test has already called Finish.
        if (!m_handle)
            return m_bytes;
        m_dc.reset();
        // Any type other than the enhanced one is closed as a classic metafile, which also covers
        // UDIPORT_WMFDISPLAY.
        if (m_type == UDIPORT_EMF) {
            const HENHMETAFILE metafile = CloseEnhMetaFile(m_handle);
            // The first call, with an empty buffer, gives the size; the second fills the bytes.
            // The metafile handle is deleted afterwards, as the bytes are all that the tests go on
            // with.
            m_bytes.resize(GetEnhMetaFileBits(metafile, {}));
            GetEnhMetaFileBits(metafile, m_bytes);
            DeleteEnhMetaFile(metafile);
        } else {
            const HMETAFILE metafile = CloseMetaFile(m_handle);
            m_bytes.resize(GetMetaFileBitsEx(metafile, {}));
            GetMetaFileBitsEx(metafile, m_bytes);
            DeleteMetaFile(metafile);
        }
        m_handle = nullptr;
        return m_bytes;
    }

    // Public so that tests can build further ports on the same state, as the ones without brushes
    // do. It must stay valid until `port` has been destroyed.
    TOV_GRAPHICSTATE state;
    IUDI* port = nullptr;

private:
    UDIPORT_TYPE m_type;
    HDC m_handle = nullptr;
    vek::OwnedCgiDC m_dc;
    std::vector<uint8_t> m_bytes;
};

/// The records point into `bytes`, which must outlive them.
std::vector<Record> EmfRecords(const std::vector<uint8_t>& bytes) {
    std::vector<Record> records;
    // The callback returns true to keep the walk going. Anything but a regular end fails the test
    // at this point, so calling this function and dropping the result is itself a check that the
    // file is well formed as far as the walker can tell.
    EXPECT_EQ(vek::metafile::WalkEmf(bytes, [&](const Record& r) { return records.push_back(r), true; }),
              vek::metafile::WalkResult::Ended);
    return records;
}

// The classic counterpart of EmfRecords, with the same lifetime rule: tests keep the result of
// Finish in a named vector before they walk it, since the records would otherwise point into a
// destroyed temporary.
std::vector<Record> WmfRecords(const std::vector<uint8_t>& bytes) {
    std::vector<Record> records;
    EXPECT_EQ(vek::metafile::WalkWmf(bytes, [&](const Record& r) { return records.push_back(r), true; }),
              vek::metafile::WalkResult::Ended);
    return records;
}

size_t Count(const std::vector<Record>& records, uint32_t type) {
    return std::ranges::count(records, type, &Record::type);
}

/// Plays a classic metafile of ours on the pixels that it was recorded in: its window goes onto an equal viewport.
bool PlayInItsPixels(HDC dc, const std::vector<uint8_t>& bytes) {
    // Returns false when the metafile sets no window origin or extent, as there is then nothing to
    // derive the viewport from.
    const std::vector<Record> records = WmfRecords(bytes);
    const auto origin = std::ranges::find(records, META_SETWINDOWORG, &Record::type);
    const auto extent = std::ranges::find(records, META_SETWINDOWEXT, &Record::type);
    if (origin == records.end() || extent == records.end())
        return false;
    // Classic records store y before x, hence parameter 1 for x and 0 for y. A window of 64 by 64
    // gets a viewport of 64 by 64, so one recorded unit is one pixel with neither scaling nor a
    // flip. This has to happen before the metafile is played.
    SetViewportOrgEx(dc, origin->Param(1), origin->Param(0));
    SetViewportExtEx(dc, extent->Param(1), extent->Param(0));
    const HMETAFILE metafile = SetMetaFileBitsEx(bytes);
    const bool played = PlayMetaFile(dc, metafile);
    DeleteMetaFile(metafile);
    return played;
}

/// Whether an outside program reads the file without complaint.
bool ToolAccepts(const std::string& command) {
    // Only exit status 0 counts. A tool that is not installed also gives a non-zero status, so the
    // test using it fails instead of passing silently.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Narrow(const std::u16string& path) {
    return TamUtils::DataEncoding::Utf8Encode(path);
}

/// An open zigzag of so many points, one document unit apart.
VekCrv::Polycurve Polyline(size_t points) {
    VekCrv::Polycurve path;
    path.MoveTo(PixelGrid::At(2, 2));
    // The starting point counts as one of `points`, so 40000 gives one move and 39999 lines. Each
    // step goes one unit to the right, while y alternates between 2 and 3 pixels.
    for (size_t i = 1; i < points; ++i)
        path.LineTo({PixelGrid::Length(2) + static_cast<int32_t>(i), PixelGrid::Length(2 + (i % 2))});
    return path;
}

/// A closed polygon whose last node lies on its second-to-last corner, not back at its start.
VekCrv::Polycurve OpenEndedTriangle() {
    VekCrv::Polycurve path;
    path.MoveTo(PixelGrid::At(10, 10));
    path.LineTo(PixelGrid::At(50, 10));
    // The closing node is itself the third corner, so the edge back to (10, 10) is only implied.
    // Code that takes the last node for a repeat of the start would lose this corner and leave
    // nothing but the line along y = 10.
    path.PushBack(PixelGrid::At(50, 50), vek::kClosingLineNode);
    return path;
}

// Draws a circle with fill and outline, then a triangle under a clip, and checks the result three
// ways: record by record, with an outside converter, and by playing it on a screen. The clipping
// messages go straight to the bottom port, so the codes compared are its own.
TEST(EmfPort, RecordsBezierPathsPensAndBalancedClips) {
    Recorder recorder(UDIPORT_EMF);
    ASSERT_TRUE(recorder.port);
    TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 255), PixelGrid::Length(3));
    outline.cap = LineCap::Butt;
    outline.join = LineJoin::Bevel;
    const VekCrv::CirclePath circle = VekCrv::BuildCircle(PixelGrid::At(32, 32), PixelGrid::Length(20));
    EXPECT_EQ(DrawShape(recorder.port, circle, &kRed, &outline), UDIRC_OK);
    IUDI& emf = *recorder.port->GetBottomPort();
    const HDC handle = vek::HandleOf(recorder.dc());
    // This level belongs to the caller and lies beneath whatever the port saves. If the port
    // popped a level for a clip it had refused, this one would be gone and the RestoreDC further
    // down would fail.
    ASSERT_NE(SaveDC(handle), 0);
    UDIRGN rect = UDIRGN::OfRect(PixelGrid::Rect(0, 0, 32, 32));
    UDIRGN band = UDIRGN::OfXRange(0, 100);
    UDI_CLIPPINGREGION clip;
    clip.region = &rect;
    EXPECT_EQ(emf.ObjectConductor(UDIMSG_ADDCLIPPINGREGION, &clip), UDIRC_OK);
    EXPECT_EQ(DrawShape(recorder.port, OpenEndedTriangle(), &kRed), UDIRC_OK);
    EXPECT_EQ(emf.ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr), UDIRC_OK);
    clip.region = &band;
    // A region given as a range of x is refused. Nothing was pushed for it, so the removal that
    // follows has nothing to remove and fails as well.
    EXPECT_EQ(emf.ObjectConductor(UDIMSG_ADDCLIPPINGREGION, &clip), UDIRC_CLIPFAILED);
    EXPECT_EQ(emf.ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr), UDIRC_FAILED);
    // The refused clip and the pop after it left the caller's saved level alone.
    EXPECT_TRUE(RestoreDC(handle, -1));
    // The device positions have to be worked out before Finish, which releases the context that
    // holds the mapping.
    std::vector<tagPOINT> expected(circle.points.begin(), circle.points.end());
    CgiLPtoDP(recorder.dc(), std::span(expected));

    const std::vector<uint8_t> bytes = recorder.Finish();
    const std::vector<Record> records = EmfRecords(bytes);
    // The points may be written in 32-bit or 16-bit records, so both forms are added up.
    EXPECT_GE(Count(records, EMR_POLYBEZIERTO) + Count(records, EMR_POLYBEZIERTO16), 1u);
    EXPECT_EQ(Count(records, EMR_STROKEANDFILLPATH), 1u);
    // The caller's save and the clip's each have their restore.
    EXPECT_GE(Count(records, EMR_SAVEDC), 2u);
    EXPECT_EQ(Count(records, EMR_RESTOREDC), Count(records, EMR_SAVEDC));
    EXPECT_EQ(Count(records, EMR_SELECTCLIPPATH), 1u);
    bool penFound = false;
    for (const Record& record : records) {
        EMREXTCREATEPEN pen{};
        if (record.type == EMR_EXTCREATEPEN && record.Read(pen)) {
            penFound = true;
            // The pen must carry the butt cap as a flat one, the bevel join as it is, and the
            // width in device pixels: PixelGrid::Length(3) becomes 3.
            EXPECT_EQ(pen.elpPenStyle, PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_BEVEL);
            EXPECT_EQ(pen.elpWidth, 3u);
        }
    }
    EXPECT_TRUE(penFound);
    // The circle's path, up to its end, holds the device image of every point, within a unit.
    std::vector<tagPOINT> recorded;
    // Stopping at the first end of a path keeps the points of the clip and the triangle out. A
    // move gives one point and a Bézier record its whole list, so a path of n curve segments gives
    // 1 + 3n points.
    for (const Record& record : records) {
        EMRPOINT move{};
        EMRPOLYLINE head{};
        if (record.type == EMR_ENDPATH)
            break;
        if (record.type == EMR_MOVETOEX && record.Read(move)) {
            recorded.push_back(move.point);
        } else if (record.type == EMR_POLYBEZIERTO16 && record.Read(head)) {
            // The short form stores x and y as consecutive 16-bit values: 12 points are 24 values,
            // read back in pairs.
            std::vector<int16_t> values;
            ASSERT_TRUE(record.Array(kEmrPolyPoints, 2 * size_t{head.cptl}, values));
            for (size_t i = 0; i + 1 < values.size(); i += 2)
                recorded.push_back({values[i], values[i + 1]});
        } else if (record.type == EMR_POLYBEZIERTO && record.Read(head)) {
            std::vector<tagPOINT> points;
            ASSERT_TRUE(record.Array(kEmrPolyPoints, head.cptl, points));
            recorded.insert(recorded.end(), points.begin(), points.end());
        }
    }
    // Has to be an assertion, because the loop below indexes both lists by the same number.
    ASSERT_EQ(recorded.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_LE(std::abs(recorded[i].x - expected[i].x), 1) << i;
        EXPECT_LE(std::abs(recorded[i].y - expected[i].y), 1) << i;
    }

    const TempFolder folder;
    const std::u16string path = folder.Add(u"shapes.emf", bytes);
    EXPECT_TRUE(ToolAccepts("emf2svg-conv -i '" + Narrow(path) + "' -o '" + Narrow(folder.Path(u"shapes.svg")) + "'"));

    // Played back, the triangle keeps the corner that its last node does not repeat.
    GdiScreen screen(kSide, kSide);
    const PortHandle display(screen.CreatePort());
    tagRECT target = PixelGrid::Rect(0, 0, kSide, kSide);
    // An enhanced metafile takes its target in hundredths of a document unit, while a classic one
    // takes plain units; the playback test further down shows the two scales side by side.
    target = {target.left * 100, target.top * 100, target.right * 100, target.bottom * 100};
    UDI_METAFILE metafile{.path = path.c_str(), .target = &target};
    EXPECT_EQ(display->GetBottomPort()->ObjectConductor(UDIMSG_PLAYENHMETAFILE, &metafile), UDIRC_OK);
    const Picture drawn = screen.Pixels();
    // The centre of this pixel is about 19.8 from the centre of the circle, inside the blue
    // outline that covers 18.5 to 21.5. Red here can therefore only come from the triangle drawn
    // over it.
    EXPECT_EQ(drawn.At(28, 12), (Rgba{255, 0, 0}));  // inside the clip
    EXPECT_EQ(drawn.At(46, 40), (Rgba{255, 0, 0}));  // by the last corner, inside the circle but past the clip
}

// The engine's own player reads what the port wrote: each fill keeps its colour, though the brush of the fill before
// it was deleted and the new one may take its place in memory.
TEST(EmfPort, OwnPlayerFillsEachShapeInItsOwnColour) {
    Recorder recorder(UDIPORT_EMF, u"PexorEMF");
    ASSERT_TRUE(recorder.port);
    const TOV_FILL blue(CLR_COLORSPEC::MakeRGB(0, 0, 255));
    // The boxes lie apart, so neither can hide the other. Each covers 24 by 24 = 576 pixels,
    // whereas a one-pixel frame of that size has 92; the limit of 100 below thus tells a filled
    // box from an outlined one.
    EXPECT_EQ(DrawShape(recorder.port, PixelGrid::Box(4, 4, 28, 28), &kRed), UDIRC_OK);
    EXPECT_EQ(DrawShape(recorder.port, PixelGrid::Box(36, 36, 60, 60), &blue), UDIRC_OK);
    const std::vector<uint8_t> bytes = recorder.Finish();

    SkiaPort port(kSide, kSide);
    const tagRECT destination = SkiaPort::Rect(0, 0, kSide, kSide);
    // The handle made from the bytes belongs to the test, which deletes it after playing. The
    // player returns 0 when it succeeds.
    const HENHMETAFILE metafile = SetEnhMetaFileBits(bytes);
    ASSERT_NE(metafile, nullptr);
    EXPECT_EQ(EMF2UDI_PlayEMFFromEnhMetaFileHandle(port, metafile, &destination, 0), 0u);
    DeleteEnhMetaFile(metafile);
    const Picture drawn = port.Pixels().Flattened();
    // Filled, not outlined, and not in the colour of the shape before.
    EXPECT_GT(std::ranges::count(drawn.pixels, Rgba{255, 0, 0}), 100);
    EXPECT_GT(std::ranges::count(drawn.pixels, Rgba{0, 0, 255}), 100);
}

TEST(EmfPort, CurveEndWithoutItsControlPointsIsSkipped) {
    Recorder recorder(UDIPORT_EMF);
    IUDI& emf = *recorder.port->GetBottomPort();
    const std::vector<tagPOINT> points{PixelGrid::At(4, 4), PixelGrid::At(20, 20), PixelGrid::At(40, 4)};
    // A curve end needs two control points before it, and here it follows the start directly. The
    // port is expected to drop that node alone, leave no Bézier record and still draw the line to
    // the third point.
    const std::vector<NODETYPE> types{vek::kOpenStartNode, vek::kCurveNode, vek::kLineNode};
    const CLR_COLORSPEC black = CLR_COLORSPEC::MakeRGB(0, 0, 0);
    EXPECT_EQ(emf.PolyCurveLine(points.data(), types.data(), 3, &black), UDIRC_OK);
    const std::vector<uint8_t> bytes = recorder.Finish();
    const std::vector<Record> records = EmfRecords(bytes);
    EXPECT_EQ(Count(records, EMR_POLYBEZIERTO) + Count(records, EMR_POLYBEZIERTO16), 0u);
    EXPECT_EQ(Count(records, EMR_LINETO) + Count(records, EMR_POLYLINETO16), 1u);
}

/// A metafile port whose brushes cannot be made.
template <class Port>
class Brushless : public Port {
public:
    using Port::Port;

protected:
    // Returning null makes preparing a solid fill fail. The inherited constructors let the port be
    // built on the state of a Recorder just like the real one.
    HBRUSH CreateSolidColorBrush(const CLR_COLORSPEC& /*color*/) const override { return nullptr; }
};

// Each case gets a fresh recorder and must return UDIRC_FAILED. The first two build a second port
// on the recorder's state; it is local to the lambda and so is gone before the recorder finishes.
TEST(MetafilePorts, DrawingThatCannotBeDoneIsAFailure) {
    const TOV_OUTLINE outline(CLR_COLORSPEC::MakeRGB(0, 0, 255), PixelGrid::Length(2));
    const VekCrv::RectanglePath square = PixelGrid::Box(4, 4, 40, 40);
    tagRECT box = PixelGrid::Rect(4, 4, 40, 40);
    const auto drawSquare = [&](IUDI& port) {
        DISPATTRIB bundle(&kRed, &outline);
        UDI_POLYCURVE shape(&bundle, square, &box);
        return port.ObjectConductor(UDIMSG_POLYCURVE, &shape);
    };
    struct Case {
        const char* name;
        UDIPORT_TYPE type;
        std::function<UDI_RC(Recorder&)> draw;
    };
    const std::vector<Case> cases{
        {"EMF fill and outline in one path without a brush", UDIPORT_EMF,
         [&](Recorder& recorder) {
             Brushless<CEMFGlue> emf(&recorder.state);
             return drawSquare(emf);
         }},
        {"WMF fill without a brush", UDIPORT_WMF,
         [&](Recorder& recorder) {
             Brushless<CWMFGlue> wmf(&recorder.state, UDIPORT_WMF);
             return drawSquare(wmf);
         }},
        {"line too long for one record", UDIPORT_WMF,
         [&](Recorder& recorder) {
             // A classic record counts its points in a signed 16-bit number, at most 32767, so
             // 40000 do not fit. The line goes to the bottom port directly, where it fails; sent
             // through the whole chain with DrawShape, a line of this length arrives in pieces.
             const VekCrv::Polycurve line = Polyline(40000);
             const CLR_COLORSPEC black = CLR_COLORSPEC::MakeRGB(0, 0, 0);
             return recorder.port->GetBottomPort()->PolyCurveLine(line.GetPoints(), line.GetNodeTypes(),
                                                                  line.GetNumPoints(), &black);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder(c.type);
        ASSERT_TRUE(recorder.port);
        EXPECT_EQ(c.draw(recorder), UDIRC_FAILED);
    }
}

// A file may place a shape anywhere in the 32-bit range, and make it as large.
TEST(DeviceContextPorts, ShapesAtTheEdgesOfTheCoordinateRangeGiveAResult) {
    constexpr int32_t kMax = INT32_MAX;
    constexpr int32_t kMin = INT32_MIN;
    // The square spans the full range: its width, INT32_MAX - INT32_MIN, is 4294967295 and does
    // not fit in 32 bits. Sizes and centres worked out from it have to use a wider type.
    const tagPOINT corners[] = {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}};
    const NODETYPE types[] = {vek::kClosedStartNode, vek::kLineNode, vek::kLineNode, vek::kClosingLineNode};
    TOV_FILL fountain;
    fountain.SetType(TovFillType::Fountain);
    const TOV_OUTLINE pen(CLR_COLORSPEC::MakeRGB(0, 0, 255), PixelGrid::Length(1));
    const auto draw = [&](IUDI& port) {
        // The cast gives both pointers one type, which the initializer list needs. Each shape is
        // drawn with a solid fill and with a fountain.
        for (const TOV_FILL* fill : {&kRed, const_cast<const TOV_FILL*>(&fountain)}) {
            SCOPED_TRACE(static_cast<int>(fill->GetType()));
            DISPATTRIB bundle(fill, &pen);
            tagRECT box{kMin, kMax, kMax, kMin};
            UDI_POLYCURVE shape(&bundle, 4, corners, types, &box);
            // Either result is accepted, since such a shape may be impossible to draw. What
            // matters is that the call comes back with one of the two.
            EXPECT_THAT(port.ObjectConductor(UDIMSG_POLYCURVE, &shape), testing::AnyOf(UDIRC_OK, UDIRC_FAILED));
            UDI_RECTANGLE rectangle(&bundle, kMax, kMin, kMax, kMax, 0, 0, &box);
            EXPECT_THAT(port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle), testing::AnyOf(UDIRC_OK, UDIRC_FAILED));
            UDIRGN region = UDIRGN::OfRect(box);
            UDI_CLIPPINGREGION clip;
            clip.region = &region;
            // Unlike the drawing, adding and removing the clip must succeed. If it stayed in
            // place, the second fill and all the drawing after the loop would be clipped by it.
            EXPECT_EQ(port.ObjectConductor(UDIMSG_ADDCLIPPINGREGION, &clip), UDIRC_OK);
            EXPECT_THAT(port.ObjectConductor(UDIMSG_POLYCURVE, &shape), testing::AnyOf(UDIRC_OK, UDIRC_FAILED));
            EXPECT_EQ(port.ObjectConductor(UDIMSG_REMOVELASTCLIPPINGREGION, nullptr), UDIRC_OK);
        }
        // Text in a box that reaches the top of the range, its characters at its far corners.
        const auto text = [&](DISPATTRIB& bundle) {
            // Begin, style and end of the group must each succeed, and only the characters
            // themselves may fail. The group is closed even then, so that the lambda can run again
            // under another mapping.
            tagRECT textBox{0, kMax, 100000, 0};
            MATRIX identity;
            UDI_TEXTGROUP group;
            group.attrib = &bundle;
            group.bbox = &textBox;
            group.matrix = &identity;
            EXPECT_EQ(port.ObjectConductor(UDIMSG_BEGINTEXTGROUP, &group), UDIRC_OK);
            UDI_TEXTSTYLE style;
            style.attrib = &bundle;
            style.fontId = FontNumber();
            style.size = 2000000;
            EXPECT_EQ(port.ObjectConductor(UDIMSG_SETTEXTSTYLE, &style), UDIRC_OK);
            const CGlbChar characters[] = {CGlbChar(u'A'), CGlbChar(u'b'), CGlbChar(u'c')};
            const tagPOINT positions[] = {{0, 0}, {kMax, kMin}, {kMin, kMin}};
            UDI_DRAWCHARS run(3, characters, positions);
            EXPECT_THAT(port.ObjectConductor(UDIMSG_DRAWCHARS, &run), testing::AnyOf(UDIRC_OK, UDIRC_FAILED));
            EXPECT_EQ(port.ObjectConductor(UDIMSG_ENDTEXTGROUP, nullptr), UDIRC_OK);
        };
        // A mapping that throws a small shape to the far corner of the device.
        UDX_MAP_MODE mapping{};
        // The mapping is kept here because two others replace it below. The text is drawn once
        // under one unit to the pixel, where a size of 2000000 means that many pixels, and once
        // more after the kept mapping is back.
        ASSERT_EQ(port.Request(UDIREQ_GETMAPPINGMODE, &mapping, nullptr), 1);
        UDX_MAP_MODE far{{kMax, kMax}, {1, kMax}, {kMin, kMin}, {kMax, 1}};
        EXPECT_EQ(port.ObjectConductor(UDIMSG_SETMAPPINGMODE, &far), UDIRC_OK);
        DISPATTRIB bundle(&kRed, &pen);
        const VekCrv::RectanglePath small = PixelGrid::Box(4, 4, 40, 40);
        UDI_POLYCURVE shape(&bundle, small, nullptr);
        EXPECT_THAT(port.ObjectConductor(UDIMSG_POLYCURVE, &shape), testing::AnyOf(UDIRC_OK, UDIRC_FAILED));
        UDX_MAP_MODE plain{{0, 0}, {1, 1}, {0, 0}, {1, 1}};
        EXPECT_EQ(port.ObjectConductor(UDIMSG_SETMAPPINGMODE, &plain), UDIRC_OK);
        text(bundle);
        EXPECT_EQ(port.ObjectConductor(UDIMSG_SETMAPPINGMODE, &mapping), UDIRC_OK);
        text(bundle);
    };
    {
        GdiScreen screen(kSide, kSide);
        const PortHandle port(screen.CreatePort());
        ASSERT_TRUE(port.get());
        draw(*port->GetBottomPort());
    }
    for (const UDIPORT_TYPE type : {UDIPORT_EMF, UDIPORT_WMF}) {
        SCOPED_TRACE(type);
        Recorder recorder(type);
        ASSERT_TRUE(recorder.port);
        // The same lambda runs on the screen and on both recorders. For a recorder the walk over
        // its bytes then shows that the extreme coordinates have not broken the structure of the
        // file.
        draw(*recorder.port->GetBottomPort());
        const std::vector<uint8_t> bytes = recorder.Finish();
        if (type == UDIPORT_EMF)
            EmfRecords(bytes);
        else
            WmfRecords(bytes);
    }
}

// A file may place an image anywhere in the 32-bit range, enlarge it as far as a matrix goes, and clip it to a path
// as large: the image shows where it covers the device and nothing overflows on the way.
TEST(DeviceContextPorts, ImagesAtTheEdgesOfTheCoordinateRangeGiveAResult) {
    constexpr int32_t kMax = INT32_MAX;
    constexpr int32_t kMin = INT32_MIN;
    const Rgba kBlue{0, 0, 200};
    const udi::ImagePtr opaque = ImageOf(Picture(4, 4, kBlue));
    const udi::ImagePtr halfOpaque = ImageOf(Picture(4, 4, kBlue));
    UDIIMGSetOpacity(halfOpaque.get(), 128);
    vek::RasterPtr coverage(RIPCreateImageEx(kRasterCoverage, 4, 4, 0, 0, kRasterSingleTile));
    ASSERT_TRUE(coverage);
    // The mask is filled before it is moved into the image on the next line; after the move
    // `coverage` no longer owns it.
    RIPMemsetData(coverage.get(), 200);
    const udi::ImagePtr softMasked = ImageOf(RasterOf(Picture(4, 4, kBlue), kRasterBGR), std::move(coverage));
    const struct {
        const char* name;
        const UDIIMG* image;
    } images[] = {{"opaque", opaque.get()}, {"half opaque", halfOpaque.get()}, {"soft mask", softMasked.get()}};

    const VekCrv::RectanglePath whole = VekCrv::BuildRectangle(tagRECT{kMin, kMax, kMax, kMin});
    const tagPOINT diamond[] = {{0, kMin}, {kMax, 0}, {0, kMax}, {kMin, 0}, {0, kMin}};
    const NODETYPE diamondTypes[] = {vek::kClosedStartNode, vek::kLineNode, vek::kLineNode, vek::kLineNode,
                                     vek::kClosingLineNode};
    const MATRIX none;
    const MATRIX turned = TamMath::ConstructRotationMatrix(0.5);
    // Mirroring sends INT32_MIN to 2147483648, one more than INT32_MAX, so the turned-over edge
    // cannot be held in 32 bits.
    const MATRIX mirrored = TamMath::ConstructScaleMatrix(-1, 1);
    // Scaling works from the origin: a rectangle from 8 to 24 pixels ends up from 8 million to 24
    // million. It leaves the 64-pixel screen altogether, which is why its row has `coversScreen`
    // false.
    const MATRIX enlarged = TamMath::ConstructScaleMatrix(1e6, 1e6);
    const MATRIX enlargedAndTurned = turned * enlarged;
    const tagRECT everywhere{kMin, kMax, kMax, kMin};
    const tagRECT small = PixelGrid::Rect(8, 8, 24, 24);
    const struct {
        const char* name;
        tagRECT dest;
        const MATRIX* matrix;
        std::optional<tagRECT> crop;
        // True where the picture is sure to reach the middle of the screen, so that the colour
        // there can be tested. The other rows are checked for their result code alone.
        bool coversScreen;
    } placements[] = {
        {"everywhere", everywhere, nullptr, {}, true},
        {"everywhere, turned", everywhere, &turned, {}, true},
        {"everywhere, mirrored off the range", everywhere, &mirrored, {}, false},
        {"enlarged", small, &enlarged, {}, false},
        {"enlarged and turned", small, &enlargedAndTurned, {}, false},
        {"cropped to the far corner", everywhere, nullptr, tagRECT{kMax - 4000, kMax, kMax, kMax - 4000}, false},
        {"at the lowest corner", {kMin, kMin + 4000, kMin + 4000, kMin}, &none, {}, false},
    };

    // A metafile ends where its port does, which a mapping of one unit to the pixel would make a large device.
    const auto draw = [&](IUDI& port, bool screen, const std::function<Picture()>& pixels) {
        // Each pass draws 7 placements by 3 images by 3 ways of clipping, 63 drawings. The mapping
        // is read at the start of a pass and put back at its end, so the second pass does not
        // inherit anything from the first.
        for (const bool plain : {false, true}) {
            if (plain && !screen)
                continue;
            // Under a mapping of one unit to the pixel, the range reaches the ends of the device's coordinates too.
            UDX_MAP_MODE mapping{};
            ASSERT_EQ(port.Request(UDIREQ_GETMAPPINGMODE, &mapping, nullptr), 1);
            UDX_MAP_MODE unit{{0, 0}, {1, 1}, {0, 0}, {1, 1}};
            if (plain) {
                EXPECT_EQ(port.ObjectConductor(UDIMSG_SETMAPPINGMODE, &unit), UDIRC_OK);
            }
            for (const auto& placement : placements) {
                for (const auto& [imageName, image] : images) {
                    for (const bool clipped : {false, true}) {
                        for (const bool byDiamond : {false, true}) {
                            // The diamond is a choice of clipping path, so without clipping the
                            // second round would repeat the first.
                            if (!clipped && byDiamond)
                                continue;
                            SCOPED_TRACE(std::string(placement.name) + ", " + imageName +
                                         (plain ? ", unit mapping" : "") +
                                         (clipped ? byDiamond ? ", in a diamond" : ", in a path" : ""));
                            // The payload takes pointers to writable rectangles and matrices.
                            // Local copies keep the table of placements unchanged for the next
                            // image, whatever a port does with them.
                            tagRECT dest = placement.dest;
                            std::optional<tagRECT> crop = placement.crop;
                            MATRIX matrix = placement.matrix ? *placement.matrix : MATRIX();
                            const UDI_IMAGEDATA data{.image = const_cast<UDIIMG*>(image),
                                                     .kind = kImageKindOrdinary,
                                                     .imageRect = &dest,
                                                     .matrix = placement.matrix ? &matrix : nullptr,
                                                     .cropRect = crop ? &*crop : nullptr};
                            DISPATTRIB bundle;
                            tagRECT box = everywhere;
                            const vek::PathView path = !clipped    ? vek::PathView{}
                                                       : byDiamond ? vek::PathView(diamond, diamondTypes, 5)
                                                                   : vek::PathView(whole);
                            UDI_POLYCURVEIMAGE payload(UDI_IMAGE(&bundle, data, &box), path);
                            const UDIMSG_TYPE id = clipped ? UDIMSG_POLYCURVEIMAGE : UDIMSG_IMAGE;
                            // The port receives an untyped pointer, so it has to be the address of
                            // exactly the type that the message stands for. The image message
                            // therefore gets the base part of the payload, and the clipped one the
                            // whole payload.
                            EXPECT_THAT(port.ObjectConductor(id, clipped ? static_cast<void*>(&payload)
                                                                         : static_cast<UDI_IMAGE*>(&payload)),
                                        testing::AnyOf(UDIRC_OK, UDIRC_FAILED));
                            // Drawings pile up on one screen, so only the opaque image gives a
                            // known colour: the other two mix with what lies below them. An empty
                            // `pixels` function turns the test off for ports whose output is not
                            // looked at.
                            if (pixels && !plain && placement.coversScreen && image == opaque.get()) {
                                EXPECT_EQ(pixels().At(kSide / 2, kSide / 2), kBlue);
                            }
                        }
                    }
                }
            }
            EXPECT_EQ(port.ObjectConductor(UDIMSG_SETMAPPINGMODE, &mapping), UDIRC_OK);
        }
    };
    for (const bool wireframe : {false, true}) {
        SCOPED_TRACE(wireframe ? "wireframe" : "display");
        GdiScreen screen(kSide, kSide);
        UDI_WIREFRAME_PORT_PARAM params{.dc = screen.dc(), .colorOutlines = 1};
        // `params` and the screen are declared before the port and so outlive it. The wireframe
        // port gets an empty picture function, as it is not expected to fill the middle with the
        // image's colour.
        const PortHandle port(wireframe ? UDICreatePort(UDIPORT_WIREFRAME, &params, {}) : screen.CreatePort());
        ASSERT_TRUE(port.get());
        draw(
            *port->GetBottomPort(), true, wireframe ? std::function<Picture()>() : [&] { return screen.Pixels(); });
    }
    for (const UDIPORT_TYPE type : {UDIPORT_EMF, UDIPORT_WMF}) {
        SCOPED_TRACE(type);
        Recorder recorder(type);
        ASSERT_TRUE(recorder.port);
        draw(*recorder.port->GetBottomPort(), false, {});
        const std::vector<uint8_t> bytes = recorder.Finish();
        if (type == UDIPORT_EMF)
            EmfRecords(bytes);
        else
            WmfRecords(bytes);
    }
}

/// Glyph indices of the font: one for each character, and one that no character maps to but that has an outline.
std::vector<CGlbChar> GlyphsOf(HACCFONT font, std::u16string_view characters) {
    // One slot for each character and a last one for the glyph without a character: "Rf" gives
    // three. A code of 0 means not found yet, which works because the search starts at index 1.
    // Slots still at 0 in the end are for the caller to check.
    std::vector<CGlbChar> glyphs(characters.size() + 1);
    for (uint16_t index = 1; index < 3000; ++index) {
        const char16_t unicode = CFMGetUnicodeCharForGlyphIndex(font, index);
        for (size_t i = 0; i < characters.size(); ++i) {
            if (unicode == characters[i] && glyphs[i].code == 0)
                glyphs[i] = CGlbChar::FromGlyphIndex(index);
        }
        VekCrv::Polycurve outline;
        // The cheap conditions come first, so an outline is fetched only for an unmapped glyph
        // while the last slot is free. Glyphs with an empty outline are passed over, since they
        // would leave no shape in the metafile to look for.
        if (unicode == 0 && glyphs.back().code == 0 && CFMGetGlyphOutlineData(font, index, outline) && !outline.empty())
            glyphs.back() = CGlbChar::FromGlyphIndex(index);
    }
    return glyphs;
}

// Puts the glyph without a character between two that have one. The port has to write R as text,
// draw the middle glyph as a shape, and write f as text again, in that order.
TEST(EmfPort, GlyphIndicesBecomeCharactersAndTheRestOutlines) {
    UseFixedFonts();
    const TXT_FontInfo font = FontInfo(PixelGrid::Length(20));
    const vek::OwnedFont handle = vek::OpenFont(nullptr, font);
    const std::vector<CGlbChar> found = GlyphsOf(handle.get(), u"Rf");
    ASSERT_NE(found[0].code, 0);
    ASSERT_NE(found[2].code, 0) << "the font has no glyph without a character";
    const std::vector<CGlbChar> glyphs{found[0], found[2], found[1]};
    const tagPOINT positions[3] = {PixelGrid::At(8, 30), PixelGrid::At(24, 30), PixelGrid::At(40, 30)};
    TOV_FILL black(CLR_COLORSPEC::MakeRGB(0, 0, 0));
    DISPATTRIB bundle(&black, nullptr);
    tagRECT box = PixelGrid::Rect(0, 0, kSide, kSide);
    // The last argument marks the codes as glyph indices; the tests that send plain characters
    // pass false there.
    UDI_SIMPLETEXT text(&bundle, font.fontId, font.fontStyle, font.size, font.angle, glyphs.data(), 3, nullptr,
                        positions, &box, true);
    Recorder recorder(UDIPORT_EMF);
    EXPECT_EQ(VekGfx::Send(*recorder.port->GetBottomPort(), text), UDIRC_OK);
    const std::vector<uint8_t> bytes = recorder.Finish();
    std::vector<std::u16string> runs;
    bool pathBetween = false;
    for (const Record& record : EmfRecords(bytes)) {
        EMREXTTEXTOUTW head{};
        if (record.type == EMR_EXTTEXTOUTW && record.Read(head)) {
            std::u16string run(head.emrtext.nChars, u'\0');
            // The string's offset counts from the start of the record, and its length is in 16-bit
            // units, so one character takes two bytes.
            const std::span<const uint8_t> units = record.Part(head.emrtext.offString, run.size() * 2);
            std::memcpy(run.data(), units.data(), units.size());
            runs.push_back(run);
        }
        // Counts a shape only while exactly one run has been seen, that is after R and before f. A
        // shape written before or after both runs would not pass.
        pathBetween |= runs.size() == 1 &&
                       (record.type == EMR_FILLPATH || record.type == EMR_POLYPOLYGON || record.type == EMR_POLYGON ||
                        record.type == EMR_POLYPOLYGON16 || record.type == EMR_POLYGON16);
    }
    EXPECT_EQ(runs, (std::vector<std::u16string>{u"R", u"f"}));
    EXPECT_TRUE(pathBetween);
}

TEST(WmfPort, TextOnOneBaselineIsOneStringAndTurnedTextOneACharacter) {
    UseFixedFonts();
    const TXT_FontInfo font = FontInfo(PixelGrid::Length(16));
    const std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(u"Text");
    const tagPOINT positions[4] = {PixelGrid::At(8, 30), PixelGrid::At(18, 30), PixelGrid::At(28, 30),
                                   PixelGrid::At(36, 30)};
    TOV_FILL black(CLR_COLORSPEC::MakeRGB(0, 0, 0));
    DISPATTRIB bundle(&black, nullptr);
    tagRECT box = PixelGrid::Rect(0, 0, kSide, kSide);
    for (const int32_t degrees : {0, 30}) {
        SCOPED_TRACE(degrees);
        MATRIX turn;
        // The angle is given in millionths of a degree, so 30 degrees are passed as 30000000. The
        // positions stay on one line in the payload; the matrix alone takes them off a common
        // baseline.
        UTLRotateMatrixAround(turn, degrees * 1'000'000, 0, 0);
        UDI_SIMPLETEXT text(&bundle, font.fontId, font.fontStyle, font.size, font.angle, characters.data(), 4, &turn,
                            positions, &box, false);
        Recorder recorder(UDIPORT_WMF);
        EXPECT_EQ(VekGfx::Send(*recorder.port->GetBottomPort(), text), UDIRC_OK);
        const std::vector<uint8_t> bytes = recorder.Finish();
        // Four characters on one baseline make a single string record. Turned by 30 degrees, each
        // gets a record with a position of its own, which makes four.
        EXPECT_EQ(Count(WmfRecords(bytes), META_EXTTEXTOUT), degrees == 0 ? 1u : 4u);
    }
}

// A string's bytes are those of its font's code page; a font without one takes the system's.
TEST(WmfPort, TextIsWrittenInItsFontsCodePage) {
    UseFixedFonts();
    const struct {
        uint8_t charSet;
        std::u16string_view text;
        // The expected bytes are those of the Windows code pages: U+0416 and U+044F are C6 and FF
        // in 1251, U+03A9 is D9 in 1253, and U+00E9 is E9 in 1252. A lossy conversion through the
        // wrong page would give other bytes.
        std::string bytes;
    } cases[] = {
        {RUSSIAN_CHARSET, u"\u0416\u044F", "\xC6\xFF"},
        {GREEK_CHARSET, u"\u03A9", "\xD9"},
        {ANSI_CHARSET, u"\u00E9", "\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charSet);
        TXT_FontInfo font = FontInfo(PixelGrid::Length(16));
        // Overwrites the font's number and style with those of a font for the wanted character
        // set, while the size set above stays. The character set then reaches the port through the
        // font number alone.
        ASSERT_TRUE(CFMMapFont(u"Arial", c.charSet, vek::kFontNormal, font.fontId, font.fontStyle));
        const std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(c.text);
        std::vector<tagPOINT> positions;
        for (size_t i = 0; i < characters.size(); ++i)
            positions.push_back(PixelGrid::At(8 + 10 * static_cast<int>(i), 30));
        TOV_FILL black(CLR_COLORSPEC::MakeRGB(0, 0, 0));
        DISPATTRIB bundle(&black, nullptr);
        tagRECT box = PixelGrid::Rect(0, 0, kSide, kSide);
        MATRIX none;
        UDI_SIMPLETEXT text(&bundle, font.fontId, font.fontStyle, font.size, font.angle, characters.data(),
                            static_cast<uint32_t>(characters.size()), &none, positions.data(), &box, false);
        Recorder recorder(UDIPORT_WMF);
        EXPECT_EQ(VekGfx::Send(*recorder.port->GetBottomPort(), text), UDIRC_OK);
        const std::vector<uint8_t> bytes = recorder.Finish();
        const std::vector<Record> records = WmfRecords(bytes);
        const auto found = std::ranges::find(records, META_EXTTEXTOUT, &Record::type);
        ASSERT_NE(found, records.end());
        // The head, then y, x, the byte count and the options, then the string.
        ASSERT_EQ(found->Param(2), c.bytes.size());
        // The head takes 6 bytes and the four words after it 8, which puts the string at 14. This
        // holds as long as the options ask for no rectangle, which would otherwise stand in front
        // of the string.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(found->bytes.data()) + 14, c.bytes.size()), c.bytes);
    }
}

/// A cluster that stands for some text.
class Cluster : public ITamGlyphCluster {
public:
    Cluster(std::u16string_view text, Kind kind) : m_text(CGlbChar::WStrToGlbStr(text)), m_kind(kind) {}
    Kind GetKind() const override { return m_kind; }
    // The same for each cluster and different from the glyphs 7 and 8 of the run, so the text that
    // is written cannot have come from here.
    uint16_t GetGlyphIndex() const override { return 1; }
    std::span<const CGlbChar> GetCharacters() const override { return m_text; }
    tagRECT GetBounds() const override { return {0, PixelGrid::Length(10), PixelGrid::Length(12), 0}; }

private:
    // Owned by the cluster, so the span that GetCharacters hands out is valid for as long as the
    // cluster lives.
    std::vector<CGlbChar> m_text;
    Kind m_kind;
};

TEST(EmfPort, ShapedGlyphsAreWrittenAsTheTextOfTheirClusters) {
    UseFixedFonts();
    const TXT_FontInfo font = FontInfo(PixelGrid::Length(16));
    for (const ITamGlyphCluster::Kind kind : {ITamGlyphCluster::Kind::Ligature, ITamGlyphCluster::Kind::Stretched}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Clusters, glyphs and positions run in parallel: glyph 7 stands for "ffi" and glyph 8 for
        // "x". Two glyphs must thus come out as four characters.
        const std::shared_ptr<ITamGlyphCluster> clusters[] = {std::make_shared<Cluster>(u"ffi", kind),
                                                              std::make_shared<Cluster>(u"x", kind)};
        const CGlbChar glyphs[] = {CGlbChar::FromGlyphIndex(7), CGlbChar::FromGlyphIndex(8)};
        const tagPOINT positions[] = {PixelGrid::At(8, 30), PixelGrid::At(24, 30)};
        TOV_FILL black(CLR_COLORSPEC::MakeRGB(0, 0, 0));
        DISPATTRIB bundle(&black, nullptr);
        tagRECT box = PixelGrid::Rect(0, 0, kSide, kSide);
        Recorder recorder(UDIPORT_EMF);
        IUDI& emf = *recorder.port->GetBottomPort();
        // The messages are sent one by one, because the clusters travel in the character run and
        // the style has to say first that the codes are glyph indices.
        UDI_TEXTGROUP group(&bundle, nullptr, &box);
        UDI_TEXTSTYLE style;
        style.attrib = &bundle;
        style.fontId = font.fontId;
        style.size = font.size;
        style.glyphIndices = true;
        const UDI_DRAWCHARS run(2, glyphs, positions, clusters);
        EXPECT_EQ(VekGfx::Send<UDIMSG_BEGINTEXTGROUP>(emf, group), UDIRC_OK);
        EXPECT_EQ(VekGfx::Send<UDIMSG_SETTEXTSTYLE>(emf, style), UDIRC_OK);
        EXPECT_EQ(VekGfx::Send<UDIMSG_DRAWCHARS>(emf, run), UDIRC_OK);
        EXPECT_EQ(emf.ObjectConductor(UDIMSG_ENDTEXTGROUP, nullptr), UDIRC_OK);
        const std::vector<uint8_t> bytes = recorder.Finish();
        std::u16string written;
        for (const Record& record : EmfRecords(bytes)) {
            EMREXTTEXTOUTW head{};
            if (record.type == EMR_EXTTEXTOUTW && record.Read(head)) {
                std::u16string part(head.emrtext.nChars, u'\0');
                const std::span<const uint8_t> units = record.Part(head.emrtext.offString, part.size() * 2);
                std::memcpy(part.data(), units.data(), units.size());
                // The pieces are joined before the comparison, so the port is free to spread the
                // text over several records as long as the order is right.
                written += part;
            }
        }
        EXPECT_EQ(written, u"ffix");
    }
}

TEST(WmfPort, LongPolylineComesInThreeJoinedPieces) {
    Recorder recorder(UDIPORT_WMF);
    ASSERT_TRUE(recorder.port);
    // A line without fill and with a width of 0.
    const TOV_OUTLINE thin(CLR_COLORSPEC::MakeRGB(0, 0, 0), 0);
    EXPECT_EQ(DrawShape(recorder.port, Polyline(40000), nullptr, &thin), UDIRC_OK);
    std::vector<std::pair<tagPOINT, tagPOINT>> ends;
    const std::vector<uint8_t> bytes = recorder.Finish();
    for (const Record& record : WmfRecords(bytes)) {
        if (record.type != META_POLYLINE)
            continue;
        const size_t count = record.UParam(0);
        // The first word is the point count, followed by x and y of each point. The last point is
        // therefore in words 2 * count - 1 and 2 * count; with 3 points those are words 5 and 6.
        ends.push_back({{record.Param(1), record.Param(2)}, {record.Param(2 * count - 1), record.Param(2 * count)}});
    }
    ASSERT_EQ(ends.size(), 3u);
    // Each piece has to begin on the point where the one before it ended. Otherwise the segment
    // between two pieces would be missing.
    EXPECT_EQ(ends[0].second, ends[1].first);
    EXPECT_EQ(ends[1].second, ends[2].first);
}

/// A ring whose two subpaths hold more points together than one record can.
/// Adds the outline of a square, corner first, with `steps` points along its edges.
void AddDenseSquare(VekCrv::Polycurve& path, double corner, double side, int steps) {
    for (int i = 0; i <= steps; ++i) {
        // `t` runs from 0 to 4, its whole part naming the edge and the rest the place on it. With
        // 200 steps, i = 75 gives t = 1.5: edge 1, halfway up the right side. The last step
        // reaches t = 4, so the edge is held at 3. `steps` must be above 0, as it divides here.
        const double t = 4.0 * i / steps;
        const int edge = std::min(3, static_cast<int>(t));
        const double f = (t - edge) * side;
        const double x = corner + (edge == 0 ? f : edge == 1 ? side : edge == 2 ? side - f : 0);
        const double y = corner + (edge == 0 ? 0 : edge == 1 ? f : edge == 2 ? side : side - f);
        if (i == 0)
            path.MoveTo(PixelGrid::At(x, y));
        else if (i == steps)
            path.PushBack(PixelGrid::At(corner, corner), vek::kClosingLineNode);
        else
            path.LineTo(PixelGrid::At(x, y));
    }
}

VekCrv::Polycurve DenseRing() {
    VekCrv::Polycurve ring;
    // The outer square spans 4 to 60 and the inner one 20 to 44, each with 18001 nodes. Together
    // they make 36002, more than the 32767 of one record, though each would fit alone. Both run
    // the same way round, so the hole depends on even-odd filling.
    for (const double inset : {4.0, 20.0})
        AddDenseSquare(ring, inset, kSide - 2 * inset, 18000);
    return ring;
}

TEST(WmfPort, FillTooLargeForOneRecordCoversTheSameArea) {
    const VekCrv::Polycurve ring = DenseRing();
    Recorder recorder(UDIPORT_WMF);
    EXPECT_EQ(DrawShape(recorder.port, ring, &kRed), UDIRC_OK);
    const std::vector<uint8_t> bytes = recorder.Finish();
    const std::vector<Record> records = WmfRecords(bytes);
    // The shape has to be cut up, but the test leaves open how. What counts is that the pieces,
    // played together, cover the same pixels as the uncut ring drawn straight on a screen.
    EXPECT_GE(Count(records, META_POLYGON) + Count(records, META_POLYPOLYGON), 2u);

    const TempFolder folder;
    const std::u16string path = folder.Add(u"ring.wmf", bytes);
    EXPECT_TRUE(ToolAccepts("wmf2svg -o '" + Narrow(folder.Path(u"ring.svg")) + "' '" + Narrow(path) + "'"));

    // The records are in the recorder's pixels, which the screen's raw handle shares once the window is placed.
    GdiScreen played(kSide, kSide);
    EXPECT_TRUE(PlayInItsPixels(played.handle(), bytes));
    GdiScreen direct(kSide, kSide);
    {
        const PortHandle other(direct.CreatePort());
        DrawShape(other, ring, &kRed);
    }
    EXPECT_EQ(played.Pixels().At(32, 32), (Rgba{255, 255, 255}));  // the hole
    EXPECT_TRUE(PicturesMatch(played.Pixels(), direct.Pixels(), {.radius = 1}));
}

TEST(WmfPort, HoleStaysWithItsRingWhenAnotherShapeComesFirst) {
    // A small square touching the ring's box first, then the ring and its hole: too many points for one record, but
    // the square's group must reach the hole through the ring.
    VekCrv::Polycurve shape;
    // The squares span 0 to 4, 4 to 60 and 20 to 44 and have 201, 20001 and 12601 nodes. All three
    // make 32803, just over 32767, while the ring and its hole make 32602 and fit. A hole parted
    // from its ring would be filled red.
    AddDenseSquare(shape, 0, 4, 200);
    AddDenseSquare(shape, 4, kSide - 8, 20000);
    AddDenseSquare(shape, 20, kSide - 40, 12600);
    Recorder recorder(UDIPORT_WMF);
    EXPECT_EQ(DrawShape(recorder.port, shape, &kRed), UDIRC_OK);
    const std::vector<uint8_t> bytes = recorder.Finish();
    GdiScreen played(kSide, kSide);
    EXPECT_TRUE(PlayInItsPixels(played.handle(), bytes));
    const Picture pixels = played.Pixels();
    // One pixel in each part: the small square, the band of the ring between 4 and 20, and the
    // hole.
    EXPECT_EQ(pixels.At(2, 2), (Rgba{255, 0, 0}));
    EXPECT_EQ(pixels.At(10, 32), (Rgba{255, 0, 0}));
    EXPECT_EQ(pixels.At(32, 32), (Rgba{255, 255, 255}));  // the hole
}

TEST(WmfPort, ShapeThatNoRecordHoldsFailsWithoutEndlessCutting) {
    // A strip one unit high: cutting it never makes a piece lower.
    VekCrv::Polycurve strip;
    // With its 40001 points the strip is over the limit of a record. The test passes when the
    // drawing comes back as a failure; a port that kept on halving the strip would never return
    // from this call.
    strip.MoveTo({0, 0});
    for (int32_t i = 1; i < 40000; ++i)
        strip.LineTo({i, i % 2});
    strip.PushBack({0, 0}, vek::kClosingLineNode);
    Recorder recorder(UDIPORT_WMF);
    EXPECT_EQ(DrawShape(recorder.port, strip, &kRed), UDIRC_FAILED);
}

TEST(WmfPort, PastTheObjectLimitFountainsArePaintedFlat) {
    // The preference is global, so the last line of the test sets it to 1500 again for the tests
    // that follow. The checks in between are expectations, not assertions, since a failed
    // assertion would return before that line.
    VekGfx::GetPreferences().wmfObjectLimit.SetValue(3);
    TOV_FILL fountain;
    fountain.SetType(TovFillType::Fountain);
    fountain.GetFountain().SetNumColors(2);
    fountain.GetFountain().SetColor(0, CLR_COLORSPEC::MakeRGB(0, 255, 0), 0);
    fountain.GetFountain().SetColor(1, CLR_COLORSPEC::MakeRGB(0, 0, 255), 100);
    for (const UDIPORT_TYPE type : {UDIPORT_WMF, UDIPORT_WMFDISPLAY}) {
        SCOPED_TRACE(type);
        Recorder recorder(type);
        IUDI& wmf = *recorder.port->GetBottomPort();
        for (int i = 0; i < 4; ++i) {
            // Asked before each square: with three squares drawn, equal to the limit, the answer
            // is still 0. Only after the fourth does the recording port take the fountain itself,
            // while the display variant goes on refusing it.
            EXPECT_EQ(wmf.CanDoEffect(UDIEFFECT_FILL, &fountain), 0);
            DrawShape(recorder.port, PixelGrid::Box(i, i, 20 + i, 20 + i), &kRed);
        }
        EXPECT_EQ(wmf.CanDoEffect(UDIEFFECT_FILL, &fountain), type == UDIPORT_WMF ? 1 : 0);
        if (type == UDIPORT_WMF) {
            EXPECT_EQ(DrawShape(recorder.port, PixelGrid::Box(30, 30, 60, 60), &fountain), UDIRC_OK);
            const std::vector<uint8_t> bytes = recorder.Finish();
            const std::vector<Record> records = WmfRecords(bytes);
            // Four red squares and one polygon for the whole fountain. A fountain broken into
            // bands of colour would have added more.
            EXPECT_EQ(Count(records, META_POLYGON), 5u);
        }
    }
    VekGfx::GetPreferences().wmfObjectLimit.SetValue(1500);
}

/// A red square recorded by a metafile port.
std::vector<uint8_t> RecordedSquare(UDIPORT_TYPE type) {
    Recorder recorder(type);
    // The square fills the whole page, so a target rectangle into which the metafile is played
    // should turn red from edge to edge.
    DrawShape(recorder.port, PixelGrid::Box(0, 0, kSide, kSide), &kRed);
    return recorder.Finish();
}

/// Curves, a ring with its hole, a clipped circle, an upright image and a line of text on a white page that fills
/// the picture, so that a metafile's frame is the page.
void DrawSample(IUDI* port) {
    const TOV_FILL white(CLR_COLORSPEC::MakeRGB(255, 255, 255));
    const TOV_FILL blue(CLR_COLORSPEC::MakeRGB(0, 0, 255));
    const TOV_FILL green(CLR_COLORSPEC::MakeRGB(0, 160, 0));
    TOV_FILL black(CLR_COLORSPEC::MakeRGB(0, 0, 0));
    EXPECT_EQ(DrawShape(port, PixelGrid::Box(0, 0, kSide, kSide), &white), UDIRC_OK);
    EXPECT_EQ(DrawShape(port, VekCrv::BuildCircle(PixelGrid::At(16, 46), PixelGrid::Length(12)), &kRed), UDIRC_OK);
    VekCrv::Polycurve ring;
    ring.PushBack(PixelGrid::Box(34, 32, 60, 58));
    ring.PushBack(PixelGrid::Box(41, 39, 53, 51));
    EXPECT_EQ(DrawShape(port, ring, &blue), UDIRC_OK);

    // The clip ends at x = 22, which is the centre of the green circle, so the right half of the
    // circle must be missing. It is removed again before the image and the text, which lie outside
    // it.
    UDIRGN clip = UDIRGN::OfRect(PixelGrid::Rect(4, 4, 22, 28));
    EXPECT_EQ(UDIAddClippingRegion(port, &clip, kClipModeReplace, 1, kClipAliasingPortDefault), UDIRC_OK);
    EXPECT_EQ(DrawShape(port, VekCrv::BuildCircle(PixelGrid::At(22, 16), PixelGrid::Length(13)), &green), UDIRC_OK);
    EXPECT_EQ(UDIRemoveLastClippingRegion(port), UDIRC_OK);

    Picture quadrants(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            quadrants.At(x, y) =
                y >= 4 ? (x < 4 ? Rgba{255, 0, 0} : Rgba{0, 200, 0}) : (x < 4 ? Rgba{0, 0, 255} : Rgba{255, 255, 0});
    const udi::ImagePtr image = ImageOf(quadrants);
    tagRECT placed = PixelGrid::Rect(28, 4, 44, 20);
    DISPATTRIB plain(&white, nullptr);
    EXPECT_EQ(
        UDIDrawImage(port, &plain, image.get(), kImageKindOrdinary, &placed, nullptr, nullptr, &placed, 0, nullptr),
        UDIRC_OK);

    const TXT_FontInfo font = FontInfo(PixelGrid::Length(12));
    const std::vector<CGlbChar> characters = CGlbChar::WStrToGlbStr(u"Hi");
    const tagPOINT positions[2] = {PixelGrid::At(48, 8), PixelGrid::At(56, 8)};
    DISPATTRIB ink(&black, nullptr);
    tagRECT box = PixelGrid::Rect(46, 4, 64, 20);
    EXPECT_EQ(UDISimpleWideText(port, &ink, font.fontId, font.fontStyle, font.size, 0, nullptr, positions,
                                characters.data(), 2, &box),
              UDIRC_OK);
}

/// A metafile of either port, played back at its own size by the engine's players, over white.
Picture PlayedBack(const std::vector<uint8_t>& bytes, UDIPORT_TYPE type) {
    SkiaPort played(kSide, kSide);
    const tagRECT destination = SkiaPort::Rect(0, 0, kSide, kSide);
    if (type == UDIPORT_EMF) {
        const HENHMETAFILE metafile = SetEnhMetaFileBits(bytes);
        // An expectation, because gtest's fatal assertions cannot be used in a function that
        // returns a value.
        EXPECT_NE(metafile, nullptr);
        EXPECT_EQ(EMF2UDI_PlayEMFFromEnhMetaFileHandle(played, metafile, &destination, 0), 0u);
        DeleteEnhMetaFile(metafile);
    } else {
        const HMETAFILE metafile = SetMetaFileBitsEx(bytes);
        EXPECT_NE(metafile, nullptr);
        EXPECT_EQ(WMF2UDI_PlayWMFFromMetaFileHandle(played, metafile, &destination, 0), 0u);
        DeleteMetaFile(metafile);
    }
    return played.Pixels().Flattened();
}

/// The text that playing the metafile sends, all runs together.
std::u16string TextPlayedFrom(const std::vector<uint8_t>& bytes, UDIPORT_TYPE type) {
    auto* backEnd = new RecordingBackEnd;
    // The log is taken before the back end is handed to the new port, which from then on is
    // responsible for it. Nothing here deletes the back end.
    const auto log = backEnd->log;
    const udi::PortPtr port(UDICreatePort(backEnd, {}));
    const tagRECT destination = SkiaPort::Rect(0, 0, kSide, kSide);
    if (type == UDIPORT_EMF) {
        const HENHMETAFILE metafile = SetEnhMetaFileBits(bytes);
        EXPECT_EQ(EMF2UDI_PlayEMFFromEnhMetaFileHandle(port.get(), metafile, &destination, 0), 0u);
        DeleteEnhMetaFile(metafile);
    } else {
        const HMETAFILE metafile = SetMetaFileBitsEx(bytes);
        EXPECT_EQ(WMF2UDI_PlayWMFFromMetaFileHandle(port.get(), metafile, &destination, 0), 0u);
        DeleteMetaFile(metafile);
    }
    std::u16string text;
    // Messages of one type are gathered, so text that was recorded as outlines does not show up
    // here and leaves the string shorter.
    for (const RecordedMessage& message : log->Only(UDIMSG_SIMPLETEXT))
        text += message.text;
    return text;
}

// A drawing written through either metafile port and played back at its own size looks as it did when drawn
// directly, apart from the pixels along its edges, and its text comes back as the same characters.
TEST(MetafilePorts, ADrawingComesBackAsItWasDrawn) {
    UseFixedFonts();
    SkiaPort direct(kSide, kSide);
    // The reference is drawn once, directly on a Skia port. Both metafiles are then played on a
    // port of the same kind, so that differences come from the recording and not from another way
    // of drawing.
    DrawSample(direct);
    const Picture expected = direct.Pixels().Flattened();
    for (const UDIPORT_TYPE type : {UDIPORT_EMF, UDIPORT_WMF}) {
        SCOPED_TRACE(type == UDIPORT_EMF ? "enhanced" : "classic");
        Recorder recorder(type);
        ASSERT_TRUE(recorder.port);
        DrawSample(recorder.port);
        const std::vector<uint8_t> bytes = recorder.Finish();

        EXPECT_TRUE(PicturesMatch(PlayedBack(bytes, type), expected, {.levels = 16, .radius = 2, .outliers = 0.01}));
        // The picture alone cannot tell letters from shapes that look like them; this asks for the
        // characters themselves.
        EXPECT_EQ(TextPlayedFrom(bytes, type), u"Hi");
    }
}

// What a metafile cannot hold still reaches it: an outline whose width varies along its path (which no pen draws)
// as the shapes of the stroke, and a translucent shape (which the device cannot blend with what lies below it) opaque.
// A white page makes the metafile's frame the picture's.
TEST(MetafilePorts, WhatNoRecordHoldsArrivesInAFormThatOneDoes) {
    const CLR_COLORSPEC blue = CLR_COLORSPEC::MakeRGB(0, 0, 255);
    TOV_OUTLINE swelling(blue, PixelGrid::Length(1));
    // Two equal nodes at the ends of the path give 5 pixels on each side all along, a band from y
    // = 43 to 53. The outline's own width of 1 would only reach from 47.5 to 48.5, so blue at 45
    // and 51 proves that the variable width was used.
    for (const double distance : {0.0, 1.0})
        swelling.variableWidth.AddNode({}, distance, false, PixelGrid::Length(5), PixelGrid::Length(5));
    VekCrv::Polycurve line;
    line.MoveTo(PixelGrid::At(6, 48));
    line.LineTo(PixelGrid::At(58, 48));
    const TOV_FILL white(CLR_COLORSPEC::MakeRGB(255, 255, 255));
    const TOV_FILL green(CLR_COLORSPEC::MakeRGB(0, 160, 0));
    // A lens that fades the circle from 60 to 100 percent. Neither metafile can blend it, so the
    // centre is expected to be exactly the green of the fill.
    TOV_LENS fade{.kind = LensKind::Bitmap};
    fade.bitmap.SetFill(std::make_shared<TOV_FILL>(CLR_COLORSPEC::MakeGRAY(255)));
    fade.bitmap.startPercent = 60;
    fade.bitmap.endPercent = 100;
    for (const UDIPORT_TYPE type : {UDIPORT_EMF, UDIPORT_WMF}) {
        SCOPED_TRACE(type == UDIPORT_EMF ? "enhanced" : "classic");
        Recorder recorder(type);
        ASSERT_TRUE(recorder.port);
        // The bottom port has to refuse this outline, which leaves it to the ports above to turn
        // the stroke into shapes that can be recorded.
        EXPECT_EQ(recorder.port->GetBottomPort()->CanDoEffect(UDIEFFECT_OUTLINE, &swelling), 0);
        EXPECT_EQ(DrawShape(recorder.port, PixelGrid::Box(0, 0, kSide, kSide), &white), UDIRC_OK);
        EXPECT_EQ(DrawShape(recorder.port, line, nullptr, &swelling), UDIRC_OK);
        EXPECT_EQ(DrawShape(recorder.port, VekCrv::BuildCircle(PixelGrid::At(32, 20), PixelGrid::Length(12)),
                            DISPATTRIB(&green, nullptr, &fade)),
                  UDIRC_OK);
        const Picture played = PlayedBack(recorder.Finish(), type);
        // Three pixels beside the centre line, inside the five of each side, and well outside them.
        for (const int y : {45, 51})
            EXPECT_EQ(played.At(32, y), (Rgba{0, 0, 255})) << y;
        for (const int y : {40, 56})
            EXPECT_EQ(played.At(32, y), (Rgba{255, 255, 255})) << y;
        EXPECT_EQ(played.At(32, 20), (Rgba{0, 160, 0}));
        EXPECT_EQ(played.At(32, 2), (Rgba{255, 255, 255}));
    }
}

TEST(MetafilePlayback, AppearsInTheTargetRectangle) {
    const TempFolder folder;
    // Temporary files of the engine go where they can be counted.
    const TempFolder temporary;
    // Set before the first metafile is made, so that temporary files of both recording and playing
    // land in this folder. It is expected to be empty again at the end, and the variable is then
    // removed.
    ASSERT_EQ(setenv("TMPDIR", Narrow(temporary.Path()).c_str(), 1), 0);
    const std::vector<uint8_t> classic = RecordedSquare(UDIPORT_WMF);
    // The placeable form is the classic one behind a header of 22 bytes. All but the first four
    // stay zero, so the header offers no usable bounds and the size must come from the target
    // rectangle.
    std::vector<uint8_t> placeable(22, 0);
    placeable[0] = 0xD7, placeable[1] = 0xCD, placeable[2] = 0xC6, placeable[3] = 0x9A;
    placeable.insert(placeable.end(), classic.begin(), classic.end());
    const std::u16string plainPath = folder.Add(u"plain.wmf", classic);
    const std::u16string placeablePath = folder.Add(u"placeable.wmf", placeable);
    const std::u16string enhancedPath = folder.Add(u"square.emf", RecordedSquare(UDIPORT_EMF));

    struct Case {
        const char* name;
        const std::u16string& path;
        UDIMSG_TYPE message;
        // The factor from document units to the units of the target: 16 pixels go in as
        // PixelGrid::Length(16) for the classic formats and as a hundred times that for the
        // enhanced one.
        int scale;
    };
    for (const Case& c :
         {Case{"plain", plainPath, UDIMSG_PLAYMETAFILE, 1}, Case{"placeable", placeablePath, UDIMSG_PLAYMETAFILE, 1},
          Case{"enhanced", enhancedPath, UDIMSG_PLAYENHMETAFILE, 100}}) {
        SCOPED_TRACE(c.name);
        GdiScreen screen(kSide, kSide);
        const PortHandle display(screen.CreatePort());
        const tagRECT inner = PixelGrid::Rect(16, 16, 48, 48);
        tagRECT target{inner.left * c.scale, inner.top * c.scale, inner.right * c.scale, inner.bottom * c.scale};
        UDI_METAFILE metafile{.path = c.path.c_str(), .target = &target};
        EXPECT_EQ(display->GetBottomPort()->ObjectConductor(c.message, &metafile), UDIRC_OK);
        const Picture drawn = screen.Pixels();
        // The target covers pixels 16 to 48. Two samples lie inside, one of them close to the
        // corner, and two outside, so a picture that is moved or scaled wrongly fails at least one
        // of them.
        EXPECT_EQ(drawn.At(32, 32), (Rgba{255, 0, 0}));
        EXPECT_EQ(drawn.At(18, 18), (Rgba{255, 0, 0}));
        EXPECT_EQ(drawn.At(10, 32), (Rgba{255, 255, 255}));
        EXPECT_EQ(drawn.At(52, 52), (Rgba{255, 255, 255}));
    }

    // Each recording port takes the other's format.
    for (const auto& [type, path, message] : {std::tuple{UDIPORT_EMF, plainPath, UDIMSG_PLAYMETAFILE},
                                              std::tuple{UDIPORT_WMF, enhancedPath, UDIMSG_PLAYENHMETAFILE}}) {
        Recorder recorder(type);
        tagRECT target = PixelGrid::Rect(16, 16, 48, 48);
        if (message == UDIMSG_PLAYENHMETAFILE)
            target = {target.left * 100, target.top * 100, target.right * 100, target.bottom * 100};
        UDI_METAFILE metafile{.path = path.c_str(), .target = &target};
        EXPECT_EQ(recorder.port->GetBottomPort()->ObjectConductor(message, &metafile), UDIRC_OK);
        const std::vector<uint8_t> bytes = recorder.Finish();
        EXPECT_GT(type == UDIPORT_EMF ? EmfRecords(bytes).size() : WmfRecords(bytes).size(), 3u);
        if (type == UDIPORT_EMF) {
            // The square covers the target's pixels, rows counted from the top.
            ENHMETAHEADER header{};
            // The header is the first record of an enhanced metafile. Device rows count from the
            // top, but the target lies in the middle of the page: 64 - 48 = 16 and 64 - 16 = 48,
            // so the expected edges are the same after the flip.
            ASSERT_TRUE(EmfRecords(bytes).front().Read(header));
            for (const int32_t edge : {header.rclBounds.left, header.rclBounds.top})
                EXPECT_NEAR(edge, 16, 1);
            for (const int32_t edge : {header.rclBounds.right, header.rclBounds.bottom})
                EXPECT_NEAR(edge, 48, 1);
        }
        if (type == UDIPORT_WMF) {
            // In the recorder's pixels the square fills the target.
            GdiScreen played(kSide, kSide);
            EXPECT_TRUE(PlayInItsPixels(played.handle(), bytes));
            const Picture drawn = played.Pixels();
            EXPECT_EQ(drawn.At(32, 32), (Rgba{255, 0, 0}));
            EXPECT_EQ(drawn.At(18, 18), (Rgba{255, 0, 0}));
            EXPECT_EQ(drawn.At(10, 32), (Rgba{255, 255, 255}));
            EXPECT_EQ(drawn.At(52, 52), (Rgba{255, 255, 255}));
        }
    }
    // Whatever files the playing needed along the way must have been removed by now.
    EXPECT_TRUE(std::filesystem::is_empty(Narrow(temporary.Path())));
    unsetenv("TMPDIR");
}

TEST(MetafilePlayback, ConvertedMetafileThatCannotBePlayedIsConsumedAndAFailure) {
    const std::vector<uint8_t> classic = RecordedSquare(UDIPORT_WMF);
    const std::vector<uint8_t> enhanced = RecordedSquare(UDIPORT_EMF);
    for (const UDIPORT_TYPE type : {UDIPORT_EMF, UDIPORT_WMF}) {
        SCOPED_TRACE(type);
        Recorder recorder(type);
        // Counted after the recorder has made its own objects and before the metafile handle
        // exists. The number can only come back to this value if the port has deleted the handle.
        const size_t objects = vek::LiveGdiObjectCount();
        // Without a rectangle there is nowhere to play it; the handle must not reach another player after that.
        UDI_METAFILE metafile;
        UDIMSG_TYPE message = UDIMSG_PLAYMETAFILE;
        // Each port gets the format that is not its own and so has to convert it. The test does
        // not delete the handle: it passes to the port with the message, even when the message
        // fails.
        if (type == UDIPORT_EMF) {
            metafile.handle = SetMetaFileBitsEx(classic);
        } else {
            metafile.handle = SetEnhMetaFileBits(enhanced);
            message = UDIMSG_PLAYENHMETAFILE;
        }
        ASSERT_NE(metafile.handle, nullptr);
        EXPECT_EQ(recorder.port->GetBottomPort()->ObjectConductor(message, &metafile), UDIRC_FAILED);
        EXPECT_EQ(vek::LiveGdiObjectCount(), objects);
    }
}

// An image is left out when it is turned or of a kind that no image drawing knows; a masked one shows what lies below
// it where its mask is empty, as on the display.
TEST(WmfPort, ImagesOfUnknownKindAreLeftOutAndMasksAreKept) {
    const Rgba kBlue{0, 0, 200};
    const udi::ImagePtr plain = ImageOf(Picture(4, 4, kBlue));
    vek::RasterPtr empty(RIPCreateImageEx(kRasterCoverage, 4, 4, 0, 0, kRasterSingleTile));
    ASSERT_TRUE(empty);
    // A mask of zeros hides the whole image, so the white page must show through it.
    RIPMemsetData(empty.get(), 0);
    const udi::ImagePtr masked = ImageOf(RasterOf(Picture(4, 4, kBlue), kRasterBGR), std::move(empty));
    const MATRIX turned = TamMath::ConstructRotationMatrix(0.5);
    const struct {
        const char* name;
        UDIIMG* image;
        UDIIMAGEKIND kind;
        const MATRIX* matrix;
        // Says whether the image ends up in the file. The message itself returns UDIRC_OK in each
        // case, including those where the image is left out.
        bool drawn;
    } cases[] = {
        {"ordinary", plain.get(), kImageKindOrdinary, nullptr, true},
        {"colour bitmap", plain.get(), kImageKindColorBitmap, nullptr, true},
        {"kind 6", plain.get(), static_cast<UDIIMAGEKIND>(6), nullptr, false},
        {"turned", plain.get(), kImageKindOrdinary, &turned, false},
        {"masked", masked.get(), kImageKindOrdinary, nullptr, false},
    };
    const TOV_FILL white(CLR_COLORSPEC::MakeRGB(255, 255, 255));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder(UDIPORT_WMF);
        ASSERT_TRUE(recorder.port);
        // The white page makes a missing image visible as white at the centre, where a drawn one
        // gives blue.
        EXPECT_EQ(DrawShape(recorder.port, PixelGrid::Box(0, 0, kSide, kSide), &white), UDIRC_OK);
        tagRECT dest = PixelGrid::Rect(16, 16, 48, 48);
        MATRIX matrix = c.matrix ? *c.matrix : MATRIX();
        const UDI_IMAGEDATA data{
            .image = c.image, .kind = c.kind, .imageRect = &dest, .matrix = c.matrix ? &matrix : nullptr};
        DISPATTRIB bundle;
        tagRECT box = dest;
        UDI_IMAGE payload(&bundle, data, &box);
        EXPECT_EQ(recorder.port->GetBottomPort()->ObjectConductor(UDIMSG_IMAGE, &payload), UDIRC_OK);
        const std::vector<uint8_t> bytes = recorder.Finish();
        // The file and the picture are both checked, so an image that was recorded but shows
        // nothing fails as well.
        EXPECT_EQ(Count(WmfRecords(bytes), META_STRETCHDIB) != 0, c.drawn);
        EXPECT_EQ(PlayedBack(bytes, UDIPORT_WMF).At(kSide / 2, kSide / 2), c.drawn ? kBlue : (Rgba{255, 255, 255}));
    }
}

}  // namespace

namespace {

// A metafile keeps the pixels that show and no more: an image four times the page's size records a page of pixels.
TEST(MetafilePorts, AnImageLargerThanThePageRecordsOnlyThePixelsThatShow) {
    const Rgba kBlue{0, 0, 200};
    const udi::ImagePtr image = ImageOf(Picture(4 * kSide, 4 * kSide, kBlue));
    for (const UDIPORT_TYPE type : {UDIPORT_EMF, UDIPORT_WMF}) {
        SCOPED_TRACE(type == UDIPORT_EMF ? "EMF" : "WMF");
        Recorder recorder(type);
        ASSERT_TRUE(recorder.port);
        // The image has 256 by 256 pixels and is placed from -64 to 192, one image pixel to each
        // device pixel. The page from 0 to 64 shows 64 by 64 of them, a sixteenth of the whole.
        tagRECT dest = PixelGrid::Rect(-kSide, -kSide, 3 * kSide, 3 * kSide);
        const UDI_IMAGEDATA data{.image = image.get(), .kind = kImageKindOrdinary, .imageRect = &dest};
        DISPATTRIB bundle;
        tagRECT box = dest;
        UDI_IMAGE payload(&bundle, data, &box);
        EXPECT_EQ(recorder.port->GetBottomPort()->ObjectConductor(UDIMSG_IMAGE, &payload), UDIRC_OK);
        const std::vector<uint8_t> bytes = recorder.Finish();

        // The source size of the one bitmap record, which comes before its bitmap in either form.
        std::vector<tagSIZE> sources;
        if (type == UDIPORT_EMF) {
            for (const Record& record : EmfRecords(bytes)) {
                EMRDIBITS head{};
                if (record.type == EMR_STRETCHDIBITS && record.Read(head))
                    sources.push_back({head.cxSrc, head.cySrc});
            }
        } else {
            for (const Record& record : WmfRecords(bytes)) {
                // After the record's size and function, the operation and the colour usage.
                std::array<uint16_t, 2> heightAndWidth{};
                // The record's size and function take 6 bytes, the operation 4 and the colour
                // usage 2, so the source size starts at byte 12. The height is stored before the
                // width, which is why index 1 becomes the width.
                if (record.type == META_STRETCHDIB && record.Read(heightAndWidth, 12))
                    sources.push_back({heightAndWidth[1], heightAndWidth[0]});
            }
        }
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(sources[0].cx, kSide);
        EXPECT_EQ(sources[0].cy, kSide);
        const Picture played = PlayedBack(bytes, type);
        // Opposite corners and the middle must be blue. A part cut out one pixel too small or in
        // the wrong place would leave white along an edge of the page.
        for (const auto& [x, y] : {std::pair{0, 0}, {kSide - 1, kSide - 1}, {kSide / 2, kSide / 2}})
            EXPECT_EQ(played.At(x, y), kBlue) << x << ", " << y;
    }
}

}  // namespace
