// The off-screen layer in which an object is put together before it is laid on the canvas as a whole.
#pragma once

#include <utility>

class SkCanvas;

namespace VekGfx::skia {

/// While it is open, the port draws into its layer. See `CSkiaGlue::OpenLayer`.
class [[nodiscard]] LayerGuard {
public:
    /// No layer: drawing stays where it was.
    LayerGuard() = default;
    /// Points `current` at `layer` until the guard is closed.
    LayerGuard(SkCanvas*& current, SkCanvas& layer) : m_current(&current), m_below(std::exchange(current, &layer)) {}
    LayerGuard(const LayerGuard&) = delete;
    LayerGuard& operator=(const LayerGuard&) = delete;
    ~LayerGuard() { Close(); }

    explicit operator bool() const { return m_below != nullptr; }

    void Close() {
        if (m_below)
            *m_current = std::exchange(m_below, nullptr);
    }

private:
    SkCanvas** m_current = nullptr;
    SkCanvas* m_below = nullptr;
};

}  // namespace VekGfx::skia
