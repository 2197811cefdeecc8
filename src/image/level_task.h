// The background task that builds the reduced levels of a handle. All calls are made on the handle's thread.
#pragma once

struct UDIIMG;

namespace VekGfx::image {

/// Queues the task with a copy of the base level, which exists. The task holds a reference until it ends.
void PostLevelTask(UDIIMG& image);

/// Ends the task without its levels. That frees the handle when the task held the last reference.
void CancelLevelTask(const UDIIMG* image);

/// Whether there is a task whose levels have not been attached yet.
bool HasLevelTask(const UDIIMG& image);

/// Attach the levels of a task that has finished, at once or after waiting for that.
void DeliverLevelTask(UDIIMG& image);
void AwaitLevelTask(UDIIMG& image);

}  // namespace VekGfx::image
