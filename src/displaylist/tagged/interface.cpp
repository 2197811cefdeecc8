// The exported calls of display-list playback: recognising a file, a player behind a handle, and the readers that
// keep no player.
#include <algorithm>
#include <cstring>
#include <memory>

#include "displaylist/play/player.h"
#include "displaylist/tagged/format.h"
#include "displaylist/tagged/player.h"
#include "port/app_port.h"
#include "vekgfx/displaylist/interface.h"
#include "vekplatform/font/font_mapping.h"
#include "vekplatform/io/riff.h"
#include "vekplatform/io/wire.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/text/encoding.h"

using udi::tagged::CBUDIPlayer64;

namespace {

/// Puts the stream back where it was, whatever happens.
class PositionKeeper {
public:
    explicit PositionKeeper(const TamUtils::Stream& stream) : m_stream(stream), m_position(stream.GetPosition()) {}
    ~PositionKeeper() { m_stream.SetPosition(m_position); }
    PositionKeeper(const PositionKeeper&) = delete;
    PositionKeeper& operator=(const PositionKeeper&) = delete;

private:
    const TamUtils::Stream& m_stream;
    uint64_t m_position;
};

bool ReadKey(const TamUtils::Stream& stream, uint32_t& key) {
    uint8_t bytes[4];
    if (!stream.ReadExact(bytes, sizeof(bytes)))
        return false;
    key = vek::LoadField<uint32_t>(bytes);
    return true;
}

bool IsValid(const BUDIINTERFACE* handle) {
    return handle && handle->tag == reinterpret_cast<uintptr_t>(&BUDI_TermPlayer);
}

/// A player of the tagged form on the stream, or null when it does not open.
std::unique_ptr<CBUDIPlayer64> OpenTagged(const TamUtils::Stream& stream) {
    if (!BUDI_IsBUDI64(stream))
        return nullptr;
    auto player = std::make_unique<CBUDIPlayer64>(stream, nullptr, nullptr, BUDIMapFontsMode{});
    return player->IsOpen() ? std::move(player) : nullptr;
}

/// Runs a call of the player; what it throws becomes `failure`.
template <class Result, class Call>
Result Guarded(Result failure, Call&& call) {
    try {
        return call();
    } catch (...) {
        return failure;
    }
}

/// Plays with the player's mode set for the length of the play, and idle again afterwards whatever happened.
template <class Call>
UDI_RC PlayInMode(IBUDIPlayer& player, int32_t mode, Call&& play) {
    const UDI_RC result = Guarded(UDIRC_IOERROR, [&] {
        player.SetMode(mode, 0);
        return play();
    });
    Guarded(0, [&] {
        player.SetMode(IBUDIPlayer::kModeIdle, 0);
        return 0;
    });
    return result;
}

constexpr uint32_t kClassicForm = vek::FourCC("ZUL1");

/// A reader of the chunks of a classic file, or null when the stream holds none.
std::unique_ptr<VekFileIO::RiffReader> OpenClassic(const TamUtils::Stream& stream) {
    uint32_t form = 0;
    std::unique_ptr<VekFileIO::RiffReader> reader = VekFileIO::OpenRIFF(stream, form);
    return reader && form == kClassicForm ? std::move(reader) : nullptr;
}

/// The 8-bit text of an information chunk, up to its first zero byte.
std::u16string InfoText(const std::vector<uint8_t>& body) {
    const auto end = std::find(body.begin(), body.end(), uint8_t{0});
    return TamUtils::DataEncoding::AnsiDecode(
        std::string_view(reinterpret_cast<const char*>(body.data()), static_cast<size_t>(end - body.begin())));
}

bool ReadClassicKeywordsAndNotes(const TamUtils::Stream& stream, std::u16string& keywords, std::u16string& notes) {
    const std::unique_ptr<VekFileIO::RiffReader> reader = OpenClassic(stream);
    if (!reader || !reader->FindList(vek::FourCC("INFO")) || !reader->EnterList())
        return false;
    std::vector<uint8_t> body;
    while (reader->NextChunk()) {
        // A chunk cut short fails the read, whichever it is.
        if (!reader->ReadBody(body))
            return false;
        if (reader->GetChunkId() == vek::FourCC("IKEY"))
            keywords = InfoText(body);
        else if (reader->GetChunkId() == vek::FourCC("ICMT"))
            notes = InfoText(body);
    }
    return reader->LeaveList();
}

/// The document box of a classic header, in document units.
bool ReadClassicBox(const TamUtils::Stream& stream, tagRECT& box) {
    constexpr size_t kHeaderRead = 116;
    const std::unique_ptr<VekFileIO::RiffReader> reader = OpenClassic(stream);
    uint8_t header[kHeaderRead];
    if (!reader || !reader->FindChunk(vek::FourCC("cont")) || !reader->Read(header, sizeof(header)))
        return false;
    const uint16_t units = vek::LoadField<uint16_t>(header + 62);
    const double scale = vek::LoadField<double>(header + 64);
    // The scale gives metres to a coordinate, or inches for the unit code 64; document units are 1e-7 metres.
    const double factor = (units == 64 ? scale * 0.0254 : scale) * 10'000'000.0;
    int32_t* const sides[] = {&box.left, &box.top, &box.right, &box.bottom};
    for (size_t i = 0; i < 4; ++i) {
        // Beyond the range of a coordinate the nearest end is kept.
        *sides[i] = vek::Saturate(static_cast<double>(vek::LoadField<int32_t>(header + 96 + 4 * i)) * factor);
    }
    return true;
}

bool ReadClassicThumbnail(const TamUtils::Stream& stream, std::vector<unsigned char>& image) {
    const std::unique_ptr<VekFileIO::RiffReader> reader = OpenClassic(stream);
    if (!reader || !reader->FindChunk(vek::FourCC("DISP")) || !reader->ReadBody(image))
        return false;
    // A device-independent bitmap behind a word that names its kind.
    constexpr uint32_t kBitmapKind = 8;
    if (image.size() <= 4 || vek::LoadField<uint32_t>(image.data()) != kBitmapKind)
        return false;
    image.erase(image.begin(), image.begin() + 4);
    return true;
}

}  // namespace

// NOLINTNEXTLINE(performance-unnecessary-value-param): the interface takes the stream by value
bool BUDI_IsBUDI(TamUtils::Stream stream) {
    const PositionKeeper keeper(stream);
    const uint64_t start = stream.GetPosition();
    uint32_t key = 0;
    if (!ReadKey(stream, key))
        return false;
    if (key == udi::tagged::kFileKey)
        return true;
    if (key != udi::tagged::FourCC("RIFF") || !stream.SetPosition(start + 8) || !ReadKey(stream, key))
        return false;
    return key == udi::tagged::FourCC("ZUL1");
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the interface takes the stream by value
bool BUDI_IsBUDI64(TamUtils::Stream stream) {
    const PositionKeeper keeper(stream);
    uint32_t key = 0;
    return ReadKey(stream, key) && key == udi::tagged::kFileKey;
}

BUDIINTERFACE* BUDI_StartPlayer(TamUtils::Stream stream, TamUtl::ITaskProgress* progress,
                                const TamClr::ColorStyleSheet* styleSheet, const BUDIMapFontsMode* fontsMode) {
    if (!stream)
        return nullptr;
    return Guarded<BUDIINTERFACE*>(nullptr, [&]() -> BUDIINTERFACE* {
        const BUDIMapFontsMode mode = fontsMode ? *fontsMode : BUDIMapFontsMode{};
        std::unique_ptr<IBUDIPlayer> player;
        if (BUDI_IsBUDI64(stream)) {
            auto tagged = std::make_unique<CBUDIPlayer64>(stream, progress, styleSheet, mode);
            if (tagged->IsOpen())
                player = std::move(tagged);
        } else {
            // Whatever is not the tagged form goes to the classic player, which opens big-endian "RIFX" files too
            // and refuses what is neither. It never asks about the fonts it replaces.
            BUDIMapFontsMode silent = mode;
            silent.mode = CFMGetReplaceFontsModeSilentCounterpart(silent.mode);
            player = BUDICreateClassicPlayer(stream, progress, silent);
        }
        if (!player)
            return nullptr;
        auto* handle = new BUDIINTERFACE;
        handle->tag = reinterpret_cast<uintptr_t>(&BUDI_TermPlayer);
        handle->player = player.release();
        return handle;
    });
}

void BUDI_TermPlayer(BUDIINTERFACE* handle) {
    if (!IsValid(handle))
        return;
    delete handle->player;
    handle->tag = 0;
    delete handle;
}

UDI_RC BUDI_PlayFile(BUDIINTERFACE* handle, void* port) {
    if (!IsValid(handle))
        return UDIRC_FAILED;
    return PlayInMode(*handle->player, IBUDIPlayer::kModePlayingFile, [&] { return handle->player->PlayFile(port); });
}

UDI_RC BUDI_PlayPage(BUDIINTERFACE* handle, int page, void* port) {
    if (!IsValid(handle))
        return UDIRC_FAILED;
    return PlayInMode(*handle->player, IBUDIPlayer::kModePlayingPage,
                      [&] { return handle->player->PlayPage(page, port); });
}

// What a player throws from a query is answered as the call answers an invalid handle, or as a read failure.

int BUDI_GetPageCount(BUDIINTERFACE* handle) {
    return IsValid(handle) ? Guarded(-1, [&] { return handle->player->GetPageCount(); }) : -1;
}

int BUDI_GetSkippedTagCount(BUDIINTERFACE* handle) {
    return IsValid(handle) ? Guarded(-1, [&] { return handle->player->GetSkippedTagCount(); }) : -1;
}

UDI_RC BUDI_GetExtents(BUDIINTERFACE* handle, int page, tagRECT* extent) {
    if (!IsValid(handle))
        return UDIRC_FAILED;
    return Guarded(UDIRC_IOERROR, [&] { return handle->player->GetExtents(page, extent); });
}

UDI_RC BUDI_GetTruePageSize(BUDIINTERFACE* handle, int page, tagRECT* size) {
    if (!IsValid(handle))
        return UDIRC_FAILED;
    return Guarded(UDIRC_IOERROR, [&] { return handle->player->GetTruePageSize(page, size); });
}

UDI_RC BUDI_GetPreviewExtent(BUDIINTERFACE* handle, tagRECT* extent) {
    if (!IsValid(handle))
        return UDIRC_FAILED;
    return Guarded(UDIRC_IOERROR, [&] { return handle->player->GetPreviewExtent(extent); });
}

UDI_RC BUDI_GetColorContext(BUDIINTERFACE* handle, ColorSystem::ColorContext& context) {
    if (!IsValid(handle))
        return UDIRC_BADPARAM;
    return Guarded(UDIRC_IOERROR, [&] { return handle->player->GetColorContext(context); });
}

UDI_RC BUDI_CheckTextInZUL(BUDIINTERFACE* handle, int* hasText, int* hasGraphics) {
    if (!hasText)
        return UDIRC_FAILED;
    *hasText = 0;
    if (!IsValid(handle))
        return UDIRC_FAILED;
    return Guarded(UDIRC_FAILED, [&] {
        return handle->player->CheckTextInZUL(hasText, hasGraphics) == UDIRC_OK ? UDIRC_OK : UDIRC_FAILED;
    });
}

namespace {

int PlayItem(void* player, int16_t item, uint32_t kind, void* port) {
    if (!player)
        return 0;
    return Guarded(
        0, [&] { return static_cast<IBUDIPlayer*>(player)->PlayStoredItem(item, 0, kind, port) == UDIRC_OK ? 1 : 0; });
}

}  // namespace

int BUDI_DrawBelowItemCallback(IUDI* port, HMEM__* item, void* player) {
    return PlayItem(player, static_cast<int16_t>(reinterpret_cast<uintptr_t>(item)), IBUDIPlayer::kItemBelow, port);
}

int BUDI_DrawVectorCallback(void* port, void* item, void* player) {
    return PlayItem(player, static_cast<int16_t>(reinterpret_cast<uintptr_t>(item)), IBUDIPlayer::kItemVector, port);
}

int BUDI_DrawItemCallback(IUDI* port, HMEM__* item, void* player) {
    // A block holds the item's number. A handle is no address, so a value that names no block is taken as the number
    // itself, which is how the classic player keeps it in a lens.
    auto number = static_cast<int16_t>(reinterpret_cast<uintptr_t>(item));
    if (const vek::LockedBlock block(item); block) {
        if (block.bytes().size() < sizeof(number))
            return 0;
        std::memcpy(&number, block.bytes().data(), sizeof(number));
    }
    return PlayItem(player, number, IBUDIPlayer::kItemSelf, port);
}

bool BUDI_GetKeywordsAndNotes(TamUtils::Stream stream, std::u16string& keywords, std::u16string& notes) {
    keywords.clear();
    notes.clear();
    const PositionKeeper keeper(stream);
    return Guarded(false, [&] {
        if (!BUDI_IsBUDI64(stream))
            return ReadClassicKeywordsAndNotes(stream, keywords, notes);
        const std::unique_ptr<CBUDIPlayer64> player = OpenTagged(stream);
        if (!player)
            return false;
        keywords = player->Keywords();
        notes = player->Notes();
        return true;
    });
}

bool BUDI_GetBBox(TamUtils::Stream stream, tagRECT& box) {
    box = {};
    const PositionKeeper keeper(stream);
    return Guarded(false, [&] {
        if (!BUDI_IsBUDI64(stream))
            return ReadClassicBox(stream, box);
        const std::unique_ptr<CBUDIPlayer64> player = OpenTagged(stream);
        if (!player)
            return false;
        player->GetPreviewExtent(&box);
        return true;
    });
}

bool BUDI_GetThumbnail(TamUtils::Stream stream, std::vector<unsigned char>& image) {
    const PositionKeeper keeper(stream);
    return Guarded(false, [&] {
        if (!BUDI_IsBUDI64(stream))
            return ReadClassicThumbnail(stream, image);
        const std::unique_ptr<CBUDIPlayer64> player = OpenTagged(stream);
        return player && player->ReadThumbnail(image);
    });
}

const TamClr::ColorStyleSheet* BUDI_GetColorStyleSheet(TamUtils::Stream stream) {
    const PositionKeeper keeper(stream);
    return Guarded<const TamClr::ColorStyleSheet*>(nullptr, [&]() -> const TamClr::ColorStyleSheet* {
        const std::unique_ptr<CBUDIPlayer64> player = OpenTagged(stream);
        return player ? player->ReadStyleSheet().release() : nullptr;
    });
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the interface takes the stream by value
UDI_RC UDIPlayBUDIFile(void* port, TamUtils::Stream stream, TamUtl::ITaskProgress* progress, int* skippedTags,
                       ColorSystem::ColorContext* colorContext, const TamClr::ColorStyleSheet* styleSheet,
                       const BUDIMapFontsMode* fontsMode) {
    if (!port || !stream)
        return UDIRC_BADPARAM;
    const VekGfx::PlaybackNesting nesting(port);
    BUDIINTERFACE* handle = BUDI_StartPlayer(stream, progress, styleSheet, fontsMode);
    if (!handle)
        return UDIRC_IOERROR;
    UDI_RC result = BUDI_PlayFile(handle, port);
    if (result == UDIRC_OK) {
        if (skippedTags)
            *skippedTags = BUDI_GetSkippedTagCount(handle);
        if (colorContext)
            BUDI_GetColorContext(handle, *colorContext);
    }
    BUDI_TermPlayer(handle);
    return result;
}
