// The process-wide state, and its life from start-up to shutdown.
#include "font/registry.h"

#include <algorithm>

#include "font/face.h"
#include "memory/lasting.h"
#include "vekplatform/font/style_bits.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/text/charset.h"

namespace vek::font {
namespace {

// Keeps one process-wide registry behind a mutex: the font catalogue, built on first demand, and
// the opened faces in order of use. InstalledFonts and OpenFace fill it, while a change of
// prefixes, the last shutdown and the process's exit empty it. Both lock the mutex themselves, so
// neither may be called while it is held.
constexpr size_t kMaxOpenFaces = 32;

struct Registry {
    // The caller must hold the mutex.
    void Unload() {
        catalog.reset();
        faces.clear();
    }

    std::mutex mutex;
    int users = 0;
    std::vector<std::u16string> prefixes;
    std::shared_ptr<const Catalog> catalog;
    std::vector<std::shared_ptr<Face>> faces;  ///< The most recently used first.
};

Registry& TheRegistry() {
    static Lasting<Registry> registry;
    // Fontconfig links its blocks by offsets, so leak checkers report whatever is still loaded at exit.
    static const ScopeExit unloadAtExit([] {
        const std::lock_guard lock(registry->mutex);
        registry->Unload();
    });
    return *registry;
}

}  // namespace

int32_t FontNumber(const Family& family, uint8_t charSet, bool vertical) {
    if (charSet == DEFAULT_CHARSET)
        charSet = family.symbolic ? SYMBOL_CHARSET : ANSI_CHARSET;
    // The family's number takes the low 16 bits: family 5 with set 204 and the vertical flag gives
    // 0x01CC0005.
    return family.number | charSet << 16 | (vertical ? kVerticalFontFlag : 0);
}

std::shared_ptr<const Catalog> InstalledFonts() {
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    // Built under the lock, so that threads asking at the same time get the same catalogue.
    if (!registry.catalog)
        registry.catalog = std::make_shared<const Catalog>(registry.prefixes);
    return registry.catalog;
}

std::shared_ptr<Face> OpenFace(const Family& family, FONTSTYLE style, const FontAxes& axes) {
    const FaceFile& file = family.FaceFor(style);
    // Boldness and slant are added only where the file lacks them, so styles that end in the same
    // file and flags share a face.
    FaceKey key{.path = file.path,
                .index = file.index,
                .embolden = IsBoldStyle(style) && !file.IsBold(),
                .slant = IsItalicStyle(style) && !file.IsItalic(),
                .axes = axes};

    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    auto& faces = registry.faces;
    if (const auto open = std::ranges::find(faces, key, &Face::key); open != faces.end()) {
        // Moves the face to the front and keeps the order of the others: A, B, C becomes C, A, B
        // when C is asked for.
        std::rotate(faces.begin(), open, open + 1);
        return faces.front();
    }

    std::shared_ptr<Face> face = Face::Open(std::move(key));
    // A failed opening is not remembered, so the next request tries the file again.
    if (face) {
        if (faces.size() == kMaxOpenFaces)
            faces.pop_back();
        faces.insert(faces.begin(), face);
    }
    return face;
}

}  // namespace vek::font

using vek::font::TheRegistry;

void vek::LimitFontFamilies(std::vector<std::u16string> prefixes) {
    auto& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    // Setting the same prefixes again keeps what is loaded.
    if (prefixes != registry.prefixes) {
        registry.prefixes = std::move(prefixes);
        registry.Unload();
    }
}

bool CFMInitFontManager() {
    auto& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    ++registry.users;
    return true;
}

void CFMShutdownFontManager() {
    auto& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    // A shutdown without a matching start must not take the count below zero.
    if (registry.users == 0)
        return;
    if (--registry.users == 0)
        registry.Unload();
}
