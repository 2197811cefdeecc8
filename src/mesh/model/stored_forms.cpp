// The two stored forms of a mesh: the stream record of the classic display lists, whose parts each begin with the
// version, and the nested archive blocks of the 64-bit ones. Both hold the same fields.
#include <algorithm>
#include <memory>
#include <utility>

#include "port/guarded.h"
#include "vekgfx/mesh/patch_mesh.h"
#include "vekplatform/color/color_archive.h"
#include "vekplatform/color/convert.h"
#include "vekplatform/curve/subpaths.h"
#include "vekplatform/io/archive_creator.h"
#include "vekplatform/io/byte_reader.h"

using TamClr::ColorArchiveContext;
using TamUtils::MemStream;
using TamUtils::Serialization::InputArchive;
using TamUtils::Serialization::OutputArchive;
using TamUtils::Serialization::StreamIO;

namespace {

/// Before these versions a record has twelve-byte colours, and no interpolation settings.
constexpr int32_t kArchivedColorsVersion = 130;
constexpr int32_t kSettingsVersion = 150;

// Each block in this file opens with this same tag, so a reader tells blocks apart by their order
// and nesting alone.
constexpr uint32_t kBlockTag = 0;

/// An archive over a stream, which shares the stream's position.
template <typename Archive>
struct ArchiveOver {
    ArchiveOver(TamUtils::Stream stream, const ColorArchiveContext& context)
        : io(std::move(stream)), archive(io, context) {}

    // Must stay declared before `archive`: members are built in this order, and the archive is
    // built over `io`.
    StreamIO io;
    Archive archive;
};
using Reader = ArchiveOver<TamClr::InputArchive>;
using Writer = ArchiveOver<TamClr::OutputArchive>;

/// Saves through `save`. A part that throws is left out, so it fails the archive, lest the record pass for whole.
template <class Save>
bool SavedWhole(OutputArchive& archive, Save&& save) {
    // A save that answers false ends in `Fail` just as one that throws does.
    return VekGfx::GuardedOr(false, std::forward<Save>(save)) || archive.Fail();
}

// Here a missing block goes through `Check`. `WCoonsPatchMesh::LoadFrom` calls `BeginTag` itself
// instead, because there the block may be absent.
bool EnterBlock(InputArchive& archive) {
    return archive.Check(archive.BeginTag(kBlockTag));
}

// Only versions that are too old are refused; there is no upper limit. `version` may already hold
// the refused number when this answers false.
bool ReadVersion(InputArchive& record, int32_t& version) {
    return record.Read(version) && version >= WMesh::kOldestVersion;
}

// Old colours have a fixed size and no length in front. Later ones are a 32-bit byte count
// followed by that many bytes of colour archive. `ReadColorRecord` must take the same branch, so
// both need the version of the record itself.
bool WriteColorRecord(TamClr::OutputArchive& record, const CLR_COLORSPEC& color, int version) {
    if (version < kArchivedColorsVersion) {
        CLR_COLORSPEC_125X legacy;
        color.SaveIn12(legacy, record.GetColorContext());
        return record.WriteArray(legacy.ToBytes());
    }
    // The colour is archived into a buffer first, because its length has to be written before its
    // bytes.
    std::vector<uint8_t> bytes;
    Writer writer(MemStream::CreateOnRef(bytes), record);
    return color.SaveIn(writer.archive) && record.Write(static_cast<uint32_t>(bytes.size())) &&
           record.WriteArray(bytes);
}

/// A colour that cannot be understood stays invalid, which does not fail the record.
bool ReadColorRecord(TamClr::InputArchive& record, CLR_COLORSPEC& color, int version) {
    if (version < kArchivedColorsVersion) {
        CLR_COLORSPEC_125X::Bytes bytes{};
        // The result is not tested here; the `IsOK` at the end answers for both branches.
        record.ReadBytes(bytes.data(), bytes.size());
        color = CLR_COLORSPEC_125X::FromBytes(bytes);
    } else if (std::vector<uint8_t> bytes; record.ReadArray(bytes, record.ReadValue<uint32_t>())) {
        Reader reader(MemStream::OpenOnRef(bytes), record);
        // The colour's bytes have already been taken from the record, so a load that fails or
        // stops early cannot shift where the next colour begins. That is why its answer can be
        // dropped.
        color.LoadFrom(reader.archive);
    }
    // Only the stream record converts plain CMYK colours on reading; `WMeshColors::LoadFrom` keeps
    // what the archive gives.
    if (color.GetType() == ClrColorType::Cmyk)
        WClrConvert::ConvertColorSpec(color, ClrColorType::Cmyk255Alt, record.GetColorContext());
    return record.IsOK();
}

}  // namespace

// Curves.

bool WMeshCurve::WriteNodes(OutputArchive& archive) const {
    // One count serves all four arrays, so they must be equally long. `ReadNodes` relies on this
    // order.
    return archive.Write<int32_t>(GetNumPoints()) && archive.WriteArray(m_path.points()) &&
           archive.WriteArray(m_path.types()) && archive.WriteArray(m_coords) && archive.WriteArray(m_parameters) &&
           archive.Write(m_position, m_horizontal);
}

bool WMeshCurve::ReadNodes(InputArchive& archive) {
    // The count is checked to be positive before it is used as the length of an array. Each array
    // goes into a local, so a short or invalid record leaves the curve's present nodes alone.
    const auto count = archive.ReadValue<int32_t>();
    std::vector<tagPOINT> points;
    std::vector<NODETYPE> types;
    std::vector<WMeshCoord> coords;
    std::vector<double> parameters;
    if (!archive.Check(count > 0) || !archive.ReadArray(points, count) || !archive.ReadArray(types, count) ||
        !archive.ReadArray(coords, count) || !archive.ReadArray(parameters, count) ||
        !archive.Read(m_position, m_horizontal))
        return false;

    // Only nodes on the curve may carry a valid coordinate. In a path of one cubic (start,
    // control, control, end) that means nodes 0 and 3; a valid coordinate at node 1 or 2 fails the
    // archive. A node on the curve may still lack one.
    const bool crossesAtNodes = std::ranges::equal(
        coords, types, [](const WMeshCoord& coord, NODETYPE type) { return !coord.IsValid() || vek::IsOnCurve(type); });
    // The types must form a valid curve before their subpaths are counted, and a mesh curve is
    // exactly one subpath.
    if (!archive.Check(crossesAtNodes && VekCrv::IsValidCurve(types) && CRV_NumSubpaths(types) == 1))
        return false;
    // The nodes change together, or not at all.
    VekCrv::Polycurve path({points, types});
    // Everything that has to be allocated for the nodes exists by now. After the swaps the locals
    // hold the old nodes, ready for the way back.
    std::swap(m_path, path);
    std::swap(m_coords, coords);
    std::swap(m_parameters, parameters);
    try {
        return RebuildDisplayCurve();
    } catch (...) {
        // Swapping again restores the old nodes before the exception travels on to the guard in
        // `Read` or `LoadFrom`. A rebuild that merely answers false does not come here and keeps
        // the new nodes.
        std::swap(m_path, path);
        std::swap(m_coords, coords);
        std::swap(m_parameters, parameters);
        throw;
    }
}

bool WMeshCurve::Write(OutputArchive& record, int version) const {
    // An empty path is refused before anything is written, since `ReadNodes` would reject a count
    // of zero.
    return VekGfx::GuardedOr(false,
                             [&] { return !m_path.empty() && record.Write<int32_t>(version) && WriteNodes(record); });
}

bool WMeshCurve::Read(InputArchive& record) {
    return VekGfx::GuardedOr(false, [&] {
        int32_t version = 0;
        return ReadVersion(record, version) && ReadNodes(record);
    });
}

// The archive form has no version: inside the block the nodes follow at once, and `LoadFrom`
// expects just that.
bool WMeshCurve::SaveIn(OutputArchive& archive) const {
    return SavedWhole(archive, [&] { return archive.WriteBlock(kBlockTag, [&] { WriteNodes(archive); }); });
}

bool WMeshCurve::LoadFrom(InputArchive& archive) {
    return VekGfx::GuardedOr(false, [&] { return EnterBlock(archive) && ReadNodes(archive); });
}

// The grid. Horizontal curves come first.

tagSIZE WMesh::ReadGridSize(const unsigned char* record) {
    // Without a record the answer is a grid of a single cell.
    if (!record)
        return {1, 1};
    // Skips the length that `WriteMesh` puts in front and the version, four bytes each. The counts
    // lie in the next eight bytes, so the record must have at least sixteen.
    vek::ByteReader counts(record + 8, 8);
    const int64_t horizontal = counts.I32();
    const int64_t vertical = counts.I32();
    // Cells are one fewer than curves, and the vertical curves give the width: 4 horizontal and 6
    // vertical curves make a size of 5 by 3. The 64-bit values keep the subtraction from
    // overflowing on the lowest count.
    return {vek::Saturate(vertical - 1), vek::Saturate(horizontal - 1)};
}

bool WMesh::Write(AbstractFileStream* stream, int version, const ColorArchiveContext& context) const {
    return VekGfx::GuardedOr(false, [&] {
        // A mesh that lacks curves in either direction writes nothing at all.
        if (m_curves[true].empty() || m_curves[false].empty())
            return false;
        Writer writer(stream->GetStream(), context);
        OutputArchive& record = writer.archive;
        record.Write<int32_t, int32_t, int32_t>(version, GetHorizontalGridSize(), GetVerticalGridSize());
        // All horizontal curves go before the vertical ones, in the order of the two counts. Each
        // curve repeats the version in front of its nodes.
        for (const bool horizontal : {true, false}) {
            for (const WMeshCurve& curve : m_curves[horizontal])
                record.Check(curve.Write(record, version));
        }
        return record.Write(m_matrix);
    });
}

bool WMesh::Read(AbstractFileStream* stream, const ColorArchiveContext& context) {
    return VekGfx::GuardedOr(false, [&] {
        // The old curves go before anything is read, so a failed read does not bring them back.
        // The method is reset as well, because this part of the record holds none.
        DeleteAllCurves();
        m_method = InterpolationMethod::Linear;
        Reader reader(stream->GetStream(), context);
        InputArchive& record = reader.archive;
        // Indexed by direction, so the horizontal count is element 1 although it is read first.
        std::array<int32_t, 2> counts{};
        if (!ReadVersion(record, m_version) || !record.Read(counts[true], counts[false]))
            return false;
        for (const bool horizontal : {true, false}) {
            record.Check(counts[horizontal] >= 0);
            // Curves are added one by one and nothing is reserved from the stored count. A count
            // larger than the record really holds ends the loop at the first curve that fails to
            // read.
            for (int32_t i = 0; i < counts[horizontal] && record.IsOK(); ++i)
                record.Check(m_curves[horizontal].emplace_back().Read(record));
        }
        return record.Read(m_matrix) && IsComplete() && SetTransformationMatrix(m_matrix);
    });
}

bool WMesh::SaveIn(OutputArchive& archive) const {
    return SavedWhole(archive, [&] {
        return archive.WriteBlock(kBlockTag, [&] {
            for (const bool horizontal : {true, false}) {
                archive.Write(static_cast<uint32_t>(m_curves[horizontal].size()));
                for (const WMeshCurve& curve : m_curves[horizontal]) {
                    archive.Write(true);  // The curve is present.
                    // The curve's own `SaveIn` opens a second block within this one. `LoadFrom`
                    // enters the outer block itself and leaves the inner one to
                    // `WMeshCurve::LoadFrom`.
                    archive.WriteBlock(kBlockTag, [&] { curve.SaveIn(archive); });
                }
            }
            archive.Write(m_matrix);
        });
    });
}

bool WMesh::LoadFrom(InputArchive& archive) {
    return VekGfx::GuardedOr(false, [&] {
        DeleteAllCurves();
        // The answer is not tested here; a failed archive keeps the loops below from running,
        // through `IsOK`.
        EnterBlock(archive);
        for (const bool horizontal : {true, false}) {
            for (auto left = archive.ReadValue<uint32_t>(); left > 0 && archive.IsOK(); --left) {
                // A curve marked as absent fails the archive; it is not skipped.
                if (archive.Check(archive.ReadValue<bool>()) && EnterBlock(archive))
                    m_curves[horizontal].emplace_back().LoadFrom(archive);
            }
        }
        return archive.Read(m_matrix) && archive.Check(IsComplete()) && SetTransformationMatrix(m_matrix);
    });
}

// Colours.

template <typename ReadColor>
bool WMeshColors::ReadGrid(TamClr::InputArchive& archive, ReadColor readColor) {
    // The grid is reset first, and the new colours and size are put in together once every colour
    // has been read.
    Create({});
    tagSIZE size{};
    if (!archive.Read(size.cx, size.cy) || !archive.Check(size.cx >= 0 && size.cy >= 0))
        return false;
    std::vector<CLR_COLORSPEC> colors;
    // The product is taken in 64 bits: 65536 by 65536 would not fit in 32. The vector grows with
    // the colours actually read, not with the size the record claims. If either side is zero the
    // loop does not run and the grid is empty, which `Read` refuses but `LoadFrom` accepts.
    while (std::ssize(colors) < int64_t{size.cx} * size.cy) {
        if (!archive.Check(readColor(colors.emplace_back())))
            return false;
    }
    m_colors = std::move(colors);
    m_size = size;
    return true;
}

bool WMeshColors::Write(TamClr::OutputArchive& record, int version) const {
    return VekGfx::GuardedOr(false, [&] {
        return !m_colors.empty() && record.Write<int32_t>(version, m_size.cx, m_size.cy) &&
               std::ranges::all_of(
                   m_colors, [&](const CLR_COLORSPEC& color) { return WriteColorRecord(record, color, version); });
    });
}

bool WMeshColors::Read(TamClr::InputArchive& record) {
    return VekGfx::GuardedOr(false, [&] {
        int32_t version = 0;
        return ReadVersion(record, version) &&
               ReadGrid(record, [&](CLR_COLORSPEC& color) { return ReadColorRecord(record, color, version); }) &&
               !m_colors.empty();
    });
}

bool WMeshColors::SaveIn(TamClr::OutputArchive& archive) const {
    return SavedWhole(archive, [&] {
        return archive.WriteBlock(kBlockTag, [&] {
            archive.Write(m_size.cx, m_size.cy);
            for (const CLR_COLORSPEC& color : m_colors)
                archive.Check(color.SaveIn(archive));
        });
    });
}

bool WMeshColors::LoadFrom(TamClr::InputArchive& archive) {
    return VekGfx::GuardedOr(false, [&] {
        // Unlike in `ReadColorRecord`, a colour that answers false ends the whole grid: it is read
        // from the shared archive, with no length that would lead past it.
        return EnterBlock(archive) && ReadGrid(archive, [&](CLR_COLORSPEC& color) { return color.LoadFrom(archive); });
    });
}

// The coloured mesh.

bool WColoredMesh::WriteSettings(OutputArchive& archive) const {
    return archive.Write(static_cast<int32_t>(GetInterpolationMethod()), int32_t{GetInterpolationAccuracy()},
                         static_cast<int32_t>(GetInterpolationColorModel()));
}

bool WColoredMesh::ReadSettings(InputArchive& archive) {
    // What a record that ends early is taken to hold.
    int32_t method = 0;
    int32_t accuracy = 9;
    auto model = static_cast<int32_t>(kCmyk);
    // Whatever was read is applied below even when the settings are incomplete. `Read` ignores the
    // answer and lives with the defaults, while `LoadFrom` insists on a complete set.
    const bool complete = archive.Read(method, accuracy, model);
    SetInterpolationMethod(static_cast<InterpolationMethod>(method));
    SetInterpolationAccuracy(accuracy);
    m_colors.SetBlendCMYK(model == static_cast<int32_t>(kCmyk));
    return complete;
}

bool WColoredMesh::Write(AbstractFileStream* stream, int version, const ColorArchiveContext& context) const {
    return VekGfx::GuardedOr(false, [&] {
        Writer writer(stream->GetStream(), context);
        // `WMesh::Write` makes its own archive over the same stream, and the shared position lets
        // this one go on where it ended. Version 140, for example, gets archived colours but no
        // settings.
        return WMesh::Write(stream, version, context) && m_colors.Write(writer.archive, version) &&
               (version < kSettingsVersion || WriteSettings(writer.archive));
    });
}

bool WColoredMesh::Read(AbstractFileStream* stream, const ColorArchiveContext& context) {
    return VekGfx::GuardedOr(false, [&] {
        Reader reader(stream->GetStream(), context);
        if (!WMesh::Read(stream, context) || !m_colors.Read(reader.archive) || !IsFullyColored())
            return false;
        // Holds for records before version 150, which store no model. It must come before
        // `ReadSettings`, which replaces it; a later record that ends before its model gets CMYK.
        SetInterpolationColorModel(kRgb);
        if (GetVersion() >= kSettingsVersion)
            ReadSettings(reader.archive);
        return true;
    });
}

bool WColoredMesh::SaveIn(TamClr::OutputArchive& archive) const {
    return SavedWhole(archive, [&] {
        return archive.WriteBlock(kBlockTag, [&] {
            WMesh::SaveIn(archive);
            m_colors.SaveIn(archive);
            WriteSettings(archive);
        });
    });
}

bool WColoredMesh::LoadFrom(TamClr::InputArchive& archive) {
    return VekGfx::GuardedOr(false, [&] {
        // The parts are read in the order in which `SaveIn` writes them, each stopping at the
        // first failure. Whether the colours cover the grid can be judged only once both are
        // loaded.
        return EnterBlock(archive) && WMesh::LoadFrom(archive) && m_colors.LoadFrom(archive) && ReadSettings(archive) &&
               archive.Check(IsFullyColored());
    });
}

bool WCoonsPatchMesh::SaveIn(TamClr::OutputArchive& archive) const {
    return SavedWhole(archive, [&] { return archive.WriteBlock(kBlockTag, [&] { WColoredMesh::SaveIn(archive); }); });
}

bool WCoonsPatchMesh::LoadFrom(TamClr::InputArchive& archive) {
    // Without its block the mesh stays as it is, empty when new, and the archive reads on.
    return VekGfx::GuardedOr(false, [&] {
        if (!archive.BeginTag(kBlockTag))
            return archive.IsOK();
        return archive.Check(WColoredMesh::LoadFrom(archive));
    });
}

int WriteMesh(const WCoonsPatchMesh* mesh, unsigned char*& buffer, int version, const ColorArchiveContext& context) {
    buffer = nullptr;
    return VekGfx::GuardedOr(0, [&] {
        ArchiveCreator memory(ArchiveCreator::Preset::WriteMemory);
        AbstractFileStream* stream = memory.GetStreamObject();
        int32_t length = 0;
        // The zero length only holds the place, since the real one is known after the mesh is
        // written. The limit is tested before the length is narrowed to 32 bits.
        if (!mesh || !stream || !stream->Write(&length, sizeof length) || !mesh->Write(stream, version, context) ||
            stream->GetLength() > INT32_MAX)
            return 0;
        // The length counts its own four bytes: a mesh of 96 bytes gives 100. `ReadMesh` takes it
        // as the size of the whole record.
        length = static_cast<int32_t>(stream->GetLength());
        stream->Seek(0);
        stream->Write(&length, sizeof length);
        // The buffer passes to the caller. On every failure before this, `buffer` stays null and
        // the answer is 0.
        buffer = stream->DetachBuffer();
        return buffer ? length : 0;
    });
}

WCoonsPatchMesh* ReadMesh(const unsigned char* record, const ColorArchiveContext& context) {
    if (!record)
        return nullptr;
    return VekGfx::GuardedOr<WCoonsPatchMesh*>(nullptr, [&] {
        auto mesh = std::make_unique<WCoonsPatchMesh>(context.GetColorContext());
        // A length of zero or less stands for an empty mesh, which is not the same as the null
        // given for a null record or a failed read. A positive length is taken at its word, so the
        // caller must supply that many bytes. The caller owns the mesh.
        const int32_t length = vek::ByteReader(record, sizeof length).I32();
        if (length <= 0)
            return mesh.release();
        AbstractFileStream stream(MemStream::OpenOnRef({record, static_cast<size_t>(length)}));
        stream.Seek(sizeof length);
        return mesh->Read(&stream, context) ? mesh.release() : nullptr;
    });
}
