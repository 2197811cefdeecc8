// The worker sees only a private copy of the picture. What it builds stays the task's until the task manager
// completes it on the handle's own thread, so the handle needs no lock.
#include "image/level_task.h"

#include "image/scaling.h"
#include "vekplatform/host/background_tasks.h"
#include "vekplatform/raster/palette.h"

using namespace VekGfx::image;
using TamUtils::BackgroundTaskManager;

namespace VekGfx {
namespace {

constexpr std::u16string_view kTaskCategory = u"UDIImageCache";

class CreateMultiResImagesTask final : public TamUtils::Task {
public:
    CreateMultiResImagesTask(ImagePtr target, ImagePtr workingCopy)
        : m_target(std::move(target)), m_workingCopy(std::move(workingCopy)) {}

    void run() override {
        // Each level comes from the base, as one built on demand does: averaging a level that was already
        // rounded, and that may have lost the base's odd last column, would give other pixels.
        const UDIIMG_LEVEL& base = *m_workingCopy->baseLevel();
        for (const int32_t factor : kReductionFactors) {
            if (isStopping())
                return;
            const tagSIZE size{base.width / factor, base.height / factor};
            if (LevelPtr level = ScaleLevel(base, size, ScalingMode(*m_workingCopy, size)))
                m_levels.push_back(std::move(level));
        }
    }

    void onComplete() override {
        __RPALETTE* palette = RIPGetPalette(UDIIMGGetBaseImage(m_target.get()));
        for (LevelPtr& level : m_levels) {
            if (palette)
                RIPSetPalette(level->image(), palette);
            m_target->levels.push_back(std::move(level));
        }
    }

    std::string getName() const override { return "UdiCreateMultiResImages"; }

private:
    ImagePtr m_target;
    ImagePtr m_workingCopy;
    std::vector<LevelPtr> m_levels;
};

}  // namespace

void image::PostLevelTask(UDIIMG& image) {
    if (ImagePtr workingCopy{UDIIMGDuplicateBaseImage(&image)}) {
        auto* task = new CreateMultiResImagesTask(Share(&image), std::move(workingCopy));
        BackgroundTaskManager::instance().post(task, &image, 0, kTaskCategory);
    }
}

void image::CancelLevelTask(const UDIIMG* image) {
    BackgroundTaskManager::instance().cancel(image, kTaskCategory);
}

bool image::HasLevelTask(const UDIIMG& image) {
    return BackgroundTaskManager::instance().isPending(&image, kTaskCategory);
}

void image::DeliverLevelTask(UDIIMG& image) {
    BackgroundTaskManager::instance().deliver(&image, kTaskCategory);
}

void image::AwaitLevelTask(UDIIMG& image) {
    BackgroundTaskManager::instance().wait(&image, kTaskCategory);
}

}  // namespace VekGfx
