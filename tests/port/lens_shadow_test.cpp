// The shadow raster that the application port renders for the lenses of a drawing pass, as the compositing filter
// is told of it.
#include <gmock/gmock.h>

#include <memory>
#include <vector>

#include "port/lens_chain.h"
#include "support/raster_port.h"
#include "support/skia_port.h"
#include "vekgfx/core/fill.h"
#include "vekgfx/core/lens.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/port/lens_calls.h"
#include "vekgfx/rip/params.h"
#include "vekplatform/raster/image.h"

namespace {

using namespace support;

constexpr int kSize = 64;

/// What the compositing filter owns of a shadow: the records, and what the raster ports leave in them when they go.
struct ShadowRecords {
    ShadowRecords() = default;
    ShadowRecords(const ShadowRecords&) = delete;
    ShadowRecords& operator=(const ShadowRecords&) = delete;
    ~ShadowRecords() {
        for (const std::unique_ptr<UDI_RIP_PORT_PARAM>& record : held) {
            if (!record)
                continue;
            UDIIMGDestroy(record->workingHandle);
            RIPDestroyImage(record->workingImage);
        }
    }

    std::vector<std::unique_ptr<UDI_RIP_PORT_PARAM>> held;
};

/// Stands for the compositing filter, and notes how each shadow raster is handed to it.
class NotedCompositor final : public VekGfx::ShadowCompositorPort {
public:
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_BITMAPFILTER; }

    void SetShadowRaster(IUDI* rasterPort, std::unique_ptr<UDI_RIP_PORT_PARAM> rasterParams, IUDI*,
                         std::unique_ptr<UDI_RIP_PORT_PARAM> shadowParams, bool drawsAccumulated,
                         std::span<const tagRECT>) override {
        // The raster ports read their records as long as they live, which is as long as the chain below this port.
        records->held.push_back(std::move(rasterParams));
        records->held.push_back(std::move(shadowParams));
        if (rasterPort)
            handedOver->push_back(drawsAccumulated);
    }

    bool DrawAccumulatedRaster() override { return true; }

    std::shared_ptr<std::vector<bool>> handedOver = std::make_shared<std::vector<bool>>();
    /// Kept by the test, since the raster ports below outlive this port's members.
    std::shared_ptr<ShadowRecords> records = std::make_shared<ShadowRecords>();
};

TEST(LensShadow, TheCompositingFilterLearnsWhetherTheShadowIsARasterOfPlates) {
    using Handle = std::unique_ptr<void, UDI_RC (*)(void*)>;
    const Handle list(UDILNSCreateLensList(), UDILNSDestroyLensList);
    const Handle cache(UDILNSCreateBitmapLensCache(), UDILNSDestroyBitmapLensCache);
    {
        const TOV_LENS inverting = InvertingTransparency();
        const TOV_FILL cyan(CLR_COLORSPEC::MakeRGB(0, 255, 255));
        SkiaPort tracker(kSize, kSize);
        ASSERT_EQ(UDIBeginLensTracker(tracker, list.get(), cache.get()), UDIRC_OK);
        DrawShape(tracker, PixelGrid::Box(8, 8, 56, 56), &cyan, nullptr, &inverting);
        ASSERT_EQ(UDIEndLensTrackerAndEngageLenses(tracker, 0, nullptr), UDIRC_OK);
    }

    const auto plates = [](UDI_LAYER_RIP& params) {
        params.SetPortDestinationType(kRipDestinationHandle, kOverprintPlates);
        params.SetRIPPortType(kRipTypeCmyk);
        params.SetColorCompositingSpace(ClrColorType::Cmyk255);
    };
    const struct {
        const char* name;
        RasterPort::Setup setup;
        UDIPORT_TYPE type;
        bool ofPlates;
    } cases[] = {{"raster", {}, UDIPORT_RIP, false}, {"plates", plates, UDIPORT_RIPSEPARATION, true}};
    for (const auto& c : cases) {
        auto* compositor = new NotedCompositor;
        const auto records = compositor->records;
        const std::shared_ptr<std::vector<bool>> handedOver = compositor->handedOver;
        RasterPort port(kSize, kSize, c.setup, c.type);
        ASSERT_TRUE(port.get()) << c.name;
        port->IUDI::InsertChildPort(compositor);
        ASSERT_EQ(UDIEngageLenses(port, list.get(), cache.get(), nullptr), UDIRC_OK) << c.name;
        EXPECT_EQ(*handedOver, std::vector<bool>{c.ofPlates}) << c.name;
    }
}

}  // namespace
