// The table of message records.
#include "displaylist/tagged/message_forms.h"

#include "displaylist/tagged/color_forms.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekgfx/mesh/patch_mesh.h"

#include <algorithm>
#include <array>

namespace udi::tagged {

namespace {

// The table holds payloads as untyped pointers, so the cast is right only when the caller passes
// the struct that the id's row names. The forms take a mutable reference because loading shares
// them, and Fields supplies one from the const payload.
template <class Payload>
void SavePayload(FormWriter& io, const void* payload) {
    io.WritePresence(payload);
    // A null payload is a valid record: the presence mark is then all that is written.
    if (payload)
        PayloadForm(io, Fields(*static_cast<const Payload*>(payload)));
}

// Null here means that no payload was marked present. A form that fails part-way still returns its
// payload, so a caller has to ask the archive, not the pointer, whether the load worked.
template <class Payload>
void* LoadPayload(FormReader& io) {
    if (!io.ReadPresence())
        return nullptr;
    // The archive owns the payload before any field is read, so a failure in the form cannot leak
    // it. The empty parentheses give fields that a form does not store, such as the bundle of
    // UDITEXTINFO, a zero or default value.
    auto* payload = io.Archive().AddResource(new Payload());
    PayloadForm(io, *payload);
    return payload;
}

/// The optional fields that stand for whole payloads: a bundle and a matrix.
void SaveBundle(FormWriter& io, const void* payload) {
    // The optional field writes its own presence byte, so calling WritePresence here as well would
    // shift everything after it. The same holds for the matrix and the double below.
    io.OptionalBundle(static_cast<DISPATTRIB*>(const_cast<void*>(payload)));
}
void* LoadBundle(FormReader& io) {
    DISPATTRIB* bundle = nullptr;
    io.OptionalBundle(bundle);
    return bundle;
}
void SaveMatrix(FormWriter& io, const void* payload) {
    io.Optional(static_cast<MATRIX*>(const_cast<void*>(payload)));
}
void* LoadMatrix(FormReader& io) {
    MATRIX* matrix = nullptr;
    io.Optional(matrix);
    return matrix;
}
// The payload argument points at the double, so id 85 is framed as a payload and not as one of the
// numbers held in the argument itself.
void SaveDouble(FormWriter& io, const void* payload) {
    io.Optional(static_cast<double*>(const_cast<void*>(payload)));
}
void* LoadDouble(FormReader& io) {
    double* value = nullptr;
    io.Optional(value);
    return value;
}

// Colours have a separate function for each direction instead of one shared form, so a change to
// the layout has to be made in both.
void SaveColors(FormWriter& io, const void* payload) {
    io.WritePresence(payload);
    if (payload)
        SaveColorContext(io, *static_cast<const UDI_COLORCONTEXT*>(payload));
}
void* LoadColors(FormReader& io) {
    if (!io.ReadPresence())
        return nullptr;
    auto* record = io.Archive().AddResource(new UDI_COLORCONTEXT());
    LoadColorContext(io, *record);
    return record;
}

/// Only a mesh drawing carries a mesh; its model is written in the mesh's own form, and the render form is made
/// again from it on loading.
void SaveMesh(FormWriter& io, const void* payload) {
    // The void pointer must have been made from a UDI_MESHOBJECTDATA pointer, as LoadMesh does. An
    // object of another class gives null here and is stored as absent.
    const auto* drawing =
        payload ? dynamic_cast<const CMeshDrawing*>(static_cast<const UDI_MESHOBJECTDATA*>(payload)) : nullptr;
    io.WritePresence(drawing);
    if (!drawing)
        return;
    auto& mesh = Fields(static_cast<const UDI_MESHOBJECTDATA&>(*drawing));
    // LoadMesh reads in this same order: shape attributes, curve data, then the model.
    io.Tag(0, [&] {
        ShapeAttribForm(io, mesh);
        DataForm(io, static_cast<UDI_POLYCURVEDATA&>(mesh));
        mesh.model->SaveIn(io.Archive());
    });
}
void* LoadMesh(FormReader& io) {
    if (!io.ReadPresence())
        return nullptr;
    BUDIInputArchive& in = io.Archive();
    auto* drawing = in.AddResource(new CMeshDrawing());
    io.Tag(0, [&] {
        ShapeAttribForm(io, *drawing);
        DataForm(io, static_cast<UDI_POLYCURVEDATA&>(*drawing));
        // The drawing only borrows its model and render form, so the frame holds them.
        auto* model = in.AddResource(new WCoonsPatchMesh(in.GetColorContext()));
        // The model reports failure by its return value, which is passed on to the archive here.
        // After an earlier failure it is not read at all.
        if (in.IsOK() && !model->LoadFrom(in))
            in.Fail();
        drawing->model = model;
        // The render form is built from the model, so it waits for a good load. It carries its own
        // deleter because it has to be released through DeleteCoonsMesh.
        if (in.IsOK())
            drawing->renderMesh = in.AddResource(std::unique_ptr<WCoonsMesh, void (*)(WCoonsMesh*)>(
                model->CreateCoonsMesh(false), &WCoonsPatchMesh::DeleteCoonsMesh));
    });
    // The model is set inside the tag's body, so it is still null if that body did not run; a mesh
    // without a model fails the load.
    if (!drawing->model)
        in.Fail();
    // Converting to the base first matters: the pointer loses its type on return, and SaveMesh
    // casts it back to exactly this base.
    return static_cast<UDI_MESHOBJECTDATA*>(drawing);
}

// One type argument fills both function pointers, so a row cannot save one struct and load
// another.
template <class Payload>
constexpr MessageForm Carrying(uint32_t id) {
    return {id, Framing::Payload, &SavePayload<Payload>, &LoadPayload<Payload>};
}
constexpr MessageForm Bare(uint32_t id) {
    return {id, Framing::None};
}
// The framing decides how the stored 32 bits widen: 0xFFFFFFFF comes back as -1 under Value and as
// 4294967295 under Count.
constexpr MessageForm Numbered(uint32_t id, Framing framing = Framing::Value) {
    return {id, framing};
}

// Rows stand in ascending id order, and ids without a row, such as 16 to 18, have no record of
// their own. Some structs serve several ids, as UDIBEGINTWEEN does for 6 and 8, so changing such a
// form changes the records of them all.
constexpr auto kForms = std::to_array<MessageForm>({
    Carrying<UDIBEGINSYMBOL>(1),
    Bare(2),
    Carrying<UDIBEGINREFSYMBOL>(3),
    Bare(4),
    Carrying<UDIACTION>(5),
    Carrying<UDIBEGINTWEEN>(6),
    Bare(7),
    Carrying<UDIBEGINTWEEN>(8),
    Bare(9),
    Carrying<UDIBUTTONSOUND>(10),
    Carrying<UDIBeginPageStruct>(11),
    Bare(12),
    Carrying<UDIOLEObjectStruct>(13),
    Carrying<UDIBeginLayerStruct>(14),
    Bare(15),
    Carrying<UDIGuidelineStruct>(19),
    Carrying<UDIStartBlendGroupStruct>(20),
    Bare(21),
    Carrying<UDIBeginBlendEntityStruct>(22),
    Bare(23),
    Carrying<UDIBlendPath>(24),
    Carrying<UDIODMDATA>(25),
    Carrying<UDIRANGEKERNING>(26),
    Carrying<UDI_TABLE>(27),
    Carrying<UDI_ENDTABLE>(28),
    Bare(29),
    Bare(30),
    Carrying<UDI_TABLECELL>(31),
    Bare(32),
    Carrying<UDIBEGINTEXTONAPATH>(33),
    Bare(34),
    Bare(35),
    Carrying<UDIENDCALLOUT>(36),
    Bare(37),
    Carrying<UDIEndDimensionStruct>(38),
    Carrying<UDIFILTERDATA>(39),
    Bare(40),
    Carrying<UDIFILTERDATA>(41),
    Carrying<UDICONTROLOBJDATA>(42),
    Carrying<UDICONTROLOBJDATA>(43),
    Carrying<UDILINKGROUPOBJDATA>(44),
    Carrying<UDILINKGROUPOBJDATA>(45),
    {49, Framing::Payload, &SaveBundle, &LoadBundle},
    Numbered(50),
    Bare(52),
    Bare(53),
    Carrying<UDI_DOC_PROPERTY>(56),
    Carrying<UDI_TABLECELLTEXT>(58),
    Bare(59),
    Carrying<UDI_TEXTFRAME>(62),
    Carrying<UDI_EXTRUDE>(63),
    Bare(64),
    Carrying<UDI_WRAPTEXT>(67),
    Bare(68),
    Carrying<OBJECT_PROP>(69),
    Bare(70),
    Carrying<OBJECT_PROP>(71),
    Bare(72),
    Carrying<UDI_CONNECTOR>(73),
    Carrying<UDI_CONNECTOR>(74),
    Carrying<UDI_CONNECTORLABEL>(75),
    Carrying<UDI_CONNECTORLABEL>(76),
    Carrying<UDI_PAGE_HEADERFOOTER>(77),
    Bare(78),
    Carrying<UDI_PAGE_HEADERFOOTER>(79),
    Bare(80),
    Carrying<UDI_FILL>(81),
    Bare(82),
    Numbered(83),
    Bare(84),
    {85, Framing::Payload, &SaveDouble, &LoadDouble},
    Numbered(86, Framing::Count),
    Bare(87),
    {88, Framing::Payload, &SaveColors, &LoadColors},
    Carrying<UDI_IMAGE>(92),
    Carrying<UDI_POLYCURVEIMAGE>(93),
    {94, Framing::Payload, &SaveMesh, &LoadMesh},
    Numbered(95),
    Numbered(96),
    Carrying<UDI_COMPOBJECT>(97),
    Carrying<UDI_CLIP_SHAPE>(98),
    Carrying<UDIACTIVEPAGEDATA>(99),
    Carrying<UDIDocLayoutInfo>(100),
    Carrying<UDI_TEXTGROUP>(101),
    Bare(102),
    Carrying<UDITEXTINFO>(103),
    Bare(104),
    Carrying<UDI_CLIPPINGREGION>(105),
    Bare(106),
    Bare(107),
    Carrying<UDI_MAPPINGMODE>(108),
    Bare(109),
    Carrying<UDX_MAP_MODE>(110),
    Carrying<UDI_OUTLINE>(111),
    Carrying<UDI_OUTLINE>(112),
    Carrying<UDI_TEXTSTYLE>(113),
    Carrying<UDI_DRAWCHARS>(114),
    Carrying<UDI_SIMPLETEXT>(115),
    Carrying<UDI_TEXTSTREAM>(116),
    Carrying<UDI_TEXTSTREAM>(117),
    Carrying<TOV_TXT_Attributes>(118),
    Bare(119),
    Carrying<TOV_TXT_CharInfo>(120),
    Carrying<UDI_CHARACTERS>(121),
    {126, Framing::Payload, &SaveMatrix, &LoadMatrix},
    {127, Framing::Payload, &SaveMatrix, &LoadMatrix},
    Bare(128),
    Carrying<TINT>(129),
    Bare(131),
    Numbered(132),
    Numbered(134),
    Numbered(135),
    Carrying<UDIFORMOBJECT>(136),
    Carrying<UDI_WATERMARKENTITY>(142),
    Carrying<UDIGROUPLENS>(144),
    Carrying<UDI_MODEL3D>(145),
    Carrying<UDIDIMENSIONOBJECT>(146),
});

// The binary search in FindMessageForm relies on this order, so a misplaced row stops the build.
// Give an id one row only: equal neighbours pass this check, and the search finds just the first.
static_assert(std::ranges::is_sorted(kForms, {}, &MessageForm::id));

}  // namespace

std::optional<MessageForm> FindMessageForm(uint32_t id) {
    // The search gives the first row whose id is not below the one asked for. Id 16 lands on the
    // row for 19, so the ids must be compared; id 200 lands past the last row, so the end is
    // tested first.
    const auto* found = std::ranges::lower_bound(kForms, id, {}, &MessageForm::id);
    if (found == kForms.end() || found->id != id)
        return std::nullopt;
    return *found;
}

}  // namespace udi::tagged
