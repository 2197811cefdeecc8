// A port and a call that the tests of the classic player share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "displaylist/play/player.h"
#include "support/recording_port.h"
#include "vekgfx/displaylist/interface.h"
#include "vekgfx/displaylist/params.h"
#include "vekplatform/io/stream.h"

namespace classic_test {

/// Recorder parameters that write a classic list of the given coordinate form into `bytes`.
inline UDI_BUDI_PORT_PARAM ParamsFor(std::vector<uint8_t>& bytes, uint32_t form) {
    UDI_BUDI_PORT_PARAM params;
    params.stream = TamUtils::MemStream::CreateOnRef(bytes);
    params.coordinateForm = form;
    return params;
}

/// Records what it gets, sees every shape and wants no lens pre-pass. The player's own callbacks, which it installs
/// for each run of commands and takes away after it, are kept but not recorded.
class ViewerPort : public support::RecordingBackEnd {
public:
    ViewerPort() { script.Answer(UDIREQ_RECTVISIBLE, 1).Answer(UDIREQ_MUSTPREPROCESSLENS, 0); }

    using support::RecordingBackEnd::Request;
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override {
        if (id == UDIMSG_SETCALLBACKDATA)
            return CUDIGlue::ObjectConductor(id, payload);
        return support::RecordingBackEnd::ObjectConductor(id, payload);
    }
};

/// Opens `bytes` and plays them whole into `port`: the player's answer, or -1 when the file does not open.
inline int PlayWhole(const std::vector<uint8_t>& bytes, IUDI& port) {
    const auto player = BUDICreateClassicPlayer(TamUtils::MemStream::Create(bytes), nullptr, {});
    return player ? player->PlayFile(&port) : -1;
}

/// Plays a whole recording into `port`, which must open it, play it with answer 0 and take every tag of it.
inline void PlayBack(const std::vector<uint8_t>& bytes, IUDI& port) {
    BUDIINTERFACE* player = BUDI_StartPlayer(TamUtils::MemStream::Create(bytes), nullptr, nullptr, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(BUDI_PlayFile(player, &port), UDIRC_OK);
    EXPECT_EQ(BUDI_GetSkippedTagCount(player), 0);
    BUDI_TermPlayer(player);
}

/// A stream over memory that counts the bytes read from it.
class CountingStream final : public TamUtils::IStream {
public:
    explicit CountingStream(std::vector<uint8_t> bytes) : m_bytes(TamUtils::MemStream::Create(std::move(bytes))) {}

    size_t Read(void* data, size_t size) override {
        const size_t read = m_bytes.Read(data, size);
        bytesRead += read;
        largestRead = std::max<uint64_t>(largestRead, size);
        return read;
    }
    bool Write(const void*, size_t) override { return false; }
    bool SetPosition(uint64_t position) override { return m_bytes.SetPosition(position); }
    uint64_t GetPosition() const override { return m_bytes.GetPosition(); }
    uint64_t GetSize() const override { return m_bytes.GetSize(); }
    std::shared_ptr<IStream> Clone() override { return nullptr; }

    uint64_t bytesRead = 0;
    uint64_t largestRead = 0;  ///< the most bytes asked for in one read

private:
    TamUtils::Stream m_bytes;
};

/// Plays `bytes` whole into `port` and answers how many bytes were read from the file.
inline uint64_t BytesReadPlaying(const std::vector<uint8_t>& bytes, IUDI& port) {
    const auto stream = std::make_shared<CountingStream>(bytes);
    const auto player = BUDICreateClassicPlayer(TamUtils::Stream(stream), nullptr, {});
    EXPECT_TRUE(player);
    if (player)
        player->PlayFile(&port);
    return stream->bytesRead;
}

/// Plays `rounds` damaged copies of `good` whole, each with one to three bytes after the first 200 changed and, when
/// `cutEvery` is not 0, every `cutEvery`-th one also cut short. Only what the sanitizers see counts.
inline void PlayDamagedCopies(const std::vector<uint8_t>& good, uint32_t seed, int rounds, int cutEvery = 0) {
    std::mt19937 random(seed);
    for (int round = 0; round < rounds; ++round) {
        std::vector<uint8_t> bytes = good;
        const int flips = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < flips; ++i)
            bytes[200 + random() % (bytes.size() - 200)] = static_cast<uint8_t>(random());
        if (cutEvery != 0 && round % cutEvery == 0)
            bytes.resize(200 + random() % (bytes.size() - 200));
        ViewerPort port;
        PlayWhole(bytes, port);
    }
}

}  // namespace classic_test
