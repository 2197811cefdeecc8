// The compressed archive streams, used as the display list uses them, against zlib on the same bytes in one call.
#include <zlib.h>

#include <random>

#include "core/compress_io.h"
#include "harness.h"
#include "vekplatform/io/archive.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kRecords = 20'000;
// Of these 24 nodes the first 4 go into the nested block and the other 20 into the outer one.
// `Write` and `Read` must split them alike.
constexpr uint32_t kNodesPerRecord = 24;
constexpr uint32_t kResourceNodes = 4;

struct Node {
    int32_t x;
    int32_t y;
    uint16_t flags;
    uint8_t type;

    // Compares member by member, which lets the final check match whole vectors of nodes.
    bool operator==(const Node&) const = default;
};

std::vector<Node> RandomWalk() {
    std::minstd_rand random(1);
    std::vector<Node> nodes(kRecords * kNodesPerRecord);
    // The walk carries on from node to node. A step is at most 16 * 254 = 4064 in each direction,
    // so even 480000 steps one way come to 1950720000, which still fits in 32 bits.
    Node node{};
    for (Node& next : nodes) {
        node.x += (static_cast<int32_t>(random() % 33) - 16) * 254;
        node.y += (static_cast<int32_t>(random() % 33) - 16) * 254;
        // The remainder is taken before the shift, so the type is 0, 64, 128 or 192. The flags
        // stay zero throughout.
        node.type = random() % 4 << 6;
        next = node;
    }
    return nodes;
}

/// Each record is a block, and its first nodes go into a block nested in it.
void Write(std::span<const Node> nodes, bool compressed, Bytes& file) {
    udi::CompressIO io(TamUtils::MemStream::CreateOnRef(file));
    io.SetCompression(compressed);
    TamUtils::Serialization::OutputArchive archive(io);
    const auto writeNodes = [&](std::span<const Node> some) {
        for (const Node& node : some)
            archive.Write(node.x, node.y, node.flags, node.type);
    };
    // Takes 24 nodes per turn, so the span's length must be a multiple of 24; a shorter rest would
    // make `subspan` run past the end.
    for (; !nodes.empty(); nodes = nodes.subspan(kNodesPerRecord)) {
        io.BeginBlock();
        archive.BeginTag(0);
        // The nested block is opened inside the outer tag and closed before the remaining nodes
        // are written. The calls must stay paired in this order.
        io.BeginBlock();
        archive.WriteBlock(0, [&] { writeNodes(nodes.first(kResourceNodes)); });
        io.EndBlock();
        writeNodes(nodes.subspan(kResourceNodes, kNodesPerRecord - kResourceNodes));
        archive.EndTag();
        io.EndBlock();
    }
}

void Read(const Bytes& file, std::span<Node> nodes) {
    udi::DecompressIO io(TamUtils::MemStream::OpenOnRef(file));
    io.SetCompression(true);
    TamUtils::Serialization::InputArchive archive(io);
    for (size_t i = 0; i < nodes.size(); ++i) {
        // A tag is opened before node 0 and again before node 4 of a record: the reader counts on
        // the nested block with its own tag coming ahead of the rest of the record.
        if (i % kNodesPerRecord == 0 || i % kNodesPerRecord == kResourceNodes)
            archive.BeginTag(0);
        archive.Read(nodes[i].x, nodes[i].y, nodes[i].flags, nodes[i].type);
    }
}

void RoundTripWithZlib(Bytes& plain, Bytes& packed, Bytes& unpacked) {
    constexpr VekCpr::UDeflateParams kParams;
    z_stream zlib{};
    // One stream structure serves both directions in turn, so `end` must release the state of the
    // first before the second is initialised. The caller sizes the output buffers.
    const auto run = [&](Bytes& from, Bytes& to, int (*step)(z_stream*, int), int (*end)(z_stream*)) {
        zlib.next_in = from.data();
        zlib.avail_in = from.size();
        zlib.next_out = to.data();
        zlib.avail_out = to.size();
        // With Z_FINISH a single call has to reach the end of the stream; any other answer, such
        // as one for a full output buffer, counts as failure.
        bench::Require(step(&zlib, Z_FINISH) == Z_STREAM_END, "zlib failed");
        end(&zlib);
    };
    // The negative window size selects raw deflate data, without zlib's header and checksum.
    // Level, window and memory are taken from our own parameters.
    deflateInit2(&zlib, kParams.level, Z_DEFLATED, -kParams.windowBits, kParams.memoryLevel, Z_DEFAULT_STRATEGY);
    run(plain, packed, deflate, deflateEnd);
    inflateInit2(&zlib, -kParams.windowBits);
    // All of `packed` is offered, including what lies behind the compressed data; inflate stops at
    // the end marker, so the packed length need not be kept.
    run(packed, unpacked, inflate, inflateEnd);
}

const bench::Registration kDeflate("core/deflate", [] {
    const std::vector<Node> nodes = RandomWalk();
    Bytes plain;
    // Our writer without compression supplies the bytes that zlib is to pack.
    Write(nodes, false, plain);

    Bytes file;
    std::vector<Node> readBack(nodes.size());
    Bytes packed(compressBound(plain.size()));
    Bytes unpacked(plain.size());
    const auto ours = [&] {
        Write(nodes, true, file);
        Read(file, readBack);
    };
    const bench::Times times = bench::Compare(ours, [&] { RoundTripWithZlib(plain, packed, unpacked); });
    bench::Require(readBack == nodes && unpacked == plain, "the data did not come back");
    // The round trip would succeed even if compression were left off, so the size is checked
    // separately.
    bench::Require(file.size() < plain.size() / 2, "the file is not compressed");
    return times;
});

}  // namespace
