// A mesh fill sent through whole chains: the Skia port draws it, the raster port and a display list played into one
// must show the same picture, and the filters that change it must leave the caller's mesh as it was.
#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "filter/fisheye/fisheye_filter.h"
#include "mesh/mesh_test.h"
#include "support/platform/picture_match.h"
#include "support/raster_port.h"
#include "support/skia_port.h"
#include "vekgfx/core/attribute_bundle.h"
#include "vekgfx/displaylist.h"
#include "vekgfx/port/state_calls.h"
#include "vekplatform/color/color_archive.h"
#include "vekplatform/color/tint.h"
#include "vekplatform/io/stream.h"

namespace mesh_test {
namespace {

constexpr int kSide = 64;
// Both ports render the patches themselves, the raster port through an image, and each anti-aliases the contour in
// its own way: inside, colours agree within a few levels, and a few faint pixels of the rim may differ more.
constexpr Tolerance kSamePicture{.levels = 4, .radius = 1, .outliers = 0.005};

/// A circle of 2 by 2 cells whose nodes have very different colours.
WCoonsPatchMesh MotleyDisc() {
    WCoonsPatchMesh mesh = MeshOver(CirclePath(PixelGrid::At(32, 32), PixelGrid::Length(26)), {2, 2});
    PaintMotley(mesh);
    return mesh;
}

/// The caller's side of a mesh: the model, its render form and its contour, sent as `UDIDrawMeshObject` sends them.
class SentMesh {
public:
    explicit SentMesh(WCoonsPatchMesh model) : m_model(std::move(model)), m_form(RenderFormOf(m_model)) {
        int count = 0;
        tagPOINT* points = nullptr;
        NODETYPE* types = nullptr;
        EXPECT_TRUE(m_model.GetContourPath(&count, &points, &types));
        m_points.assign(points, points + count);
        m_types.assign(types, types + count);
        delete[] points;
        delete[] types;
        m_box = VekCrv::GetTightBBox(vek::PathView{m_points, m_types});
    }

    /// A caller may leave the render form to the chain.
    UDI_RC Draw(IUDI* port, bool withRenderForm = true) {
        return UDIDrawMeshObject(port, &m_bundle, withRenderForm ? m_form.get() : nullptr, &m_model,
                                 static_cast<unsigned>(m_points.size()), m_points.data(), m_types.data(), &m_box);
    }

    /// Everything of the caller's that a filter could change: the stored model, the patches, the contour and the box.
    struct Snapshot {
        std::vector<uint8_t> bytes;
        std::vector<CLR_COLORSPEC> patchColors;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot Take() const {
        unsigned char* buffer = nullptr;
        const int length = WriteMesh(&m_model, buffer, WMesh::kCurrentVersion, {});
        std::vector<uint8_t> bytes(buffer, buffer + length);
        std::free(buffer);
        const auto append = [&](const auto& values) {
            const auto* first = reinterpret_cast<const uint8_t*>(values.data());
            bytes.insert(bytes.end(), first, first + values.size_bytes());
        };
        append(m_form->GetPts());
        append(std::span(m_points));
        append(std::span(m_types));
        append(std::span(&m_box, 1));
        return {std::move(bytes), {m_form->GetClrs().begin(), m_form->GetClrs().end()}};
    }

private:
    WCoonsPatchMesh m_model;
    std::unique_ptr<WCoonsMesh> m_form;
    std::vector<tagPOINT> m_points;
    std::vector<NODETYPE> m_types;
    tagRECT m_box{};
    DISPATTRIB m_bundle;
};

/// What the display list of `send` in `form` shows when it is played into a raster port.
Picture PlayedFromList(const std::function<void(IUDI*)>& send, uint32_t form = UDI_BUDI_PORT_PARAM::kTagged64) {
    std::vector<uint8_t> bytes;
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    params.coordinateForm = form;
    IUDI* recorder = UDICreatePort(UDIPORT_RECORDER, &params, {});
    EXPECT_NE(recorder, nullptr);
    if (!recorder)
        return {};
    send(recorder);
    EXPECT_EQ(UDIDestroyPort(recorder), UDIRC_OK);

    RasterPort played(kSide, kSide, RasterPort::Transparent);
    BUDIINTERFACE* player = BUDI_StartPlayer(TamUtils::MemStream::OpenOnRef(bytes), nullptr, nullptr, nullptr);
    EXPECT_NE(player, nullptr);
    if (!player)
        return {};
    EXPECT_EQ(BUDI_PlayFile(player, played.get()), UDIRC_OK);
    BUDI_TermPlayer(player);
    return played.Result();
}

TEST(MeshChain, The32BitClassicListShowsWhatSkiaShows) {
    SentMesh mesh(MotleyDisc());
    SkiaPort skia(kSide, kSide);
    ASSERT_EQ(mesh.Draw(skia), UDIRC_OK);
    EXPECT_TRUE(PicturesMatch(
        PlayedFromList([&](IUDI* port) { EXPECT_EQ(mesh.Draw(port), UDIRC_OK); }, UDI_BUDI_PORT_PARAM::kCoordinates32),
        skia.Pixels(), kSamePicture));
}

TEST(MeshChain, TheRasterPortAndThe64BitListShowWhatSkiaShows) {
    SentMesh mesh(MotleyDisc());
    SkiaPort skia(kSide, kSide);
    ASSERT_EQ(mesh.Draw(skia), UDIRC_OK);
    const Picture expected = skia.Pixels();
    ASSERT_GT(CoveredArea(expected), 0.7 * 3.1416 * 26 * 26);

    RasterPort raster(kSide, kSide, RasterPort::Transparent);
    ASSERT_EQ(mesh.Draw(raster), UDIRC_OK);
    EXPECT_TRUE(PicturesMatch(raster.Result(), expected, kSamePicture));

    EXPECT_TRUE(PicturesMatch(PlayedFromList([&](IUDI* port) { EXPECT_EQ(mesh.Draw(port), UDIRC_OK); }), expected,
                              kSamePicture));
}

TEST(MeshChain, TintZoomAndFisheyeChangeThePictureButNotTheMesh) {
    const TINT invert{.kind = TintKind::Invert, .amount = TINT::kFullAmount};
    MATRIX half;
    UTLStretchMatrix(half, 0.5, 0.5, 0, 0);
    constexpr int kLensRadius = 20;
    const FisheyeParams bulge{.centerX = PixelGrid::Length(32),
                              .centerY = PixelGrid::Length(32),
                              .radius = PixelGrid::Length(kLensRadius),
                              .magnitude = 90 * FisheyeParams::kFullStep};
    const auto distance = [](int x, int y) { return std::hypot(x + 0.5 - 32, y + 0.5 - 32); };

    struct Case {
        const char* name;
        std::function<void(IUDI*)> before;
        std::function<void(IUDI*)> after;
        std::function<void(const Picture& plain, const Picture& changed)> check;
    };
    const Case cases[] = {
        {"tint", [&](IUDI* port) { EXPECT_EQ(UDIPushTint(port, const_cast<TINT*>(&invert)), UDIRC_OK); },
         [](IUDI* port) { EXPECT_EQ(UDIPopTint(port), UDIRC_OK); },
         [](const Picture& plain, const Picture& changed) {
             const Rgba was = plain.At(24, 24), is = changed.At(24, 24);
             EXPECT_EQ(is, (Rgba{uint8_t(255 - was.red), uint8_t(255 - was.green), uint8_t(255 - was.blue)}));
         }},
        // Halved about the origin, the disc leaves the upper right of the page empty.
        {"zoom", [&](IUDI* port) { EXPECT_EQ(UDIAddGlobalTransfo(port, &half), UDIRC_OK); },
         [](IUDI* port) { EXPECT_EQ(UDIRestoreLastGlobalTransfo(port), UDIRC_OK); },
         [](const Picture& plain, const Picture& changed) {
             EXPECT_EQ(plain.At(48, 48).alpha, 255);
             EXPECT_EQ(changed.At(48, 48).alpha, 0);
             EXPECT_LT(ColorDistance(changed.At(8, 8), plain.At(16, 16)), 16);
         }},
        // The middle of the disc swells inside the lens. Its contour lies outside, and keeps its place.
        {"fisheye",
         [&](IUDI* port) {
             ASSERT_EQ(port->GetFilterType(), UDIPORT_APPPORT);
             port->InsertChildPort(new CFisheyeFilter(bulge, nullptr));
         },
         {},
         [&](const Picture& plain, const Picture& changed) {
             int moved = 0, contourMoved = 0;
             for (int y = 0; y < kSide; ++y) {
                 for (int x = 0; x < kSide; ++x) {
                     const Rgba was = plain.At(x, y), is = changed.At(x, y);
                     moved += ColorDistance(was, is) > 10 && distance(x, y) < kLensRadius - 2;
                     contourMoved += std::abs(was.alpha - is.alpha) > 32;
                 }
             }
             EXPECT_GT(moved, 300);
             EXPECT_EQ(contourMoved, 0);
         }},
    };

    SentMesh mesh(MotleyDisc());
    const SentMesh::Snapshot original = mesh.Take();
    RasterPort plainPort(kSide, kSide, RasterPort::Transparent);
    ASSERT_EQ(mesh.Draw(plainPort), UDIRC_OK);
    const Picture plain = plainPort.Result();

    const auto drawn = [&](const Case& c, bool withRenderForm) {
        RasterPort port(kSide, kSide, RasterPort::Transparent);
        c.before(port);
        EXPECT_EQ(mesh.Draw(port, withRenderForm), UDIRC_OK);
        if (c.after)
            c.after(port);
        return port.Result();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture changed = drawn(c, true);
        WritePng(changed, std::string("mesh_chain_") + c.name);
        c.check(plain, changed);
        EXPECT_TRUE(mesh.Take() == original);

        // Without a render form the filter works from the model.
        const Picture fromModel = drawn(c, false);
        WritePng(fromModel, std::string("mesh_chain_model_") + c.name);
        EXPECT_TRUE(PicturesMatch(fromModel, changed, kSamePicture));
        EXPECT_TRUE(mesh.Take() == original);
    }
}

}  // namespace
}  // namespace mesh_test
