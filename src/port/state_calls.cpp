// The flat calls that change the state of a chain and ask it questions.
#include "vekgfx/port/state_calls.h"

#include "port/app_port.h"
#include "port/guarded.h"
#include "port/handle_calls.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/payload/color_context.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/port/glue.h"

using namespace VekGfx;

namespace {

// Goes through UDIRequest, which falls back to 0, so a question that failed and one answered with
// 0 look the same here. The 64-bit answer is cut to an int, so a wider answer has to be fetched
// with UDIRequest itself.
int Ask(void* handle, UDI_REQUEST_TYPE id, void* argument = nullptr) {
    return static_cast<int>(UDIRequest(handle, id, argument, nullptr));
}

/// For the calls that have no result to report a failure with.
template <typename Work>
void Quietly(Work work) {
    // The code that Guarded gives back is dropped, so a caller of these functions cannot tell
    // whether the work was finished.
    Guarded([&] {
        work();
        return UDIRC_OK;
    });
}

// `work` takes the port by reference and runs at most once, which is what lets
// UDISetColorConverter move its argument away inside it.
template <typename Work>
void WithAppPort(void* handle, Work work) {
    // When `From` gives no port, `work` is skipped and the caller's variables keep their first
    // values. UDIGetPortLong then returns the 0 it started with.
    if (udi::CAppPort* port = udi::CAppPort::From(static_cast<IUDI*>(handle)))
        Quietly([&] { work(*port); });
}

/// Makes every port of the chain derive its colour conversions anew.
void ResendSourceColorContext(IUDI& port) {
    // The bottom port remembers the original source context, and sending that same context again
    // from `port` leaves the colours' meaning alone while the conversions are rebuilt. If the
    // bottom port is not a CUDIGlue, nothing is sent and the conversions stay as they are.
    if (const auto* glue = dynamic_cast<const CUDIGlue*>(port.GetBottomPort()))
        Send<UDIMSG_SETSOURCECOLORCONTEXT>(port, UDI_COLORCONTEXT{glue->GetOriginalSourceColorContext()});
}

}  // namespace

UDI_RC UDIAddClippingRegion(void* handle, UDIRGN* region, UDICLIPMODE mode, int32_t allowEmulation,
                            UDICLIPALIASING aliasing) {
    // The record lives on this stack frame and carries the caller's region by pointer, so both
    // need to last just for the send. Members not named here take their defaults.
    const UDI_CLIPPINGREGION clip{
        .region = region, .mode = mode, .allowEmulation = allowEmulation, .aliasing = aliasing};
    return SendToHandle<UDIMSG_ADDCLIPPINGREGION>(handle, clip);
}

UDI_RC UDIRemoveLastClippingRegion(void* handle) {
    return SendToHandle<UDIMSG_REMOVELASTCLIPPINGREGION>(handle);
}

UDI_RC UDIClearClipping(void* handle) {
    return SendToHandle<UDIMSG_CLEARCLIPPING>(handle);
}

UDI_RC UDISetGlobalTransfo(void* handle, MATRIX* matrix) {
    return SendToHandle<UDIMSG_SETGLOBALTRANSFO>(handle, matrix);
}

UDI_RC UDIAddGlobalTransfo(void* handle, MATRIX* matrix) {
    return SendToHandle<UDIMSG_ADDGLOBALTRANSFO>(handle, matrix);
}

UDI_RC UDIRestoreLastGlobalTransfo(void* handle) {
    return SendToHandle<UDIMSG_RESTORELASTGLOBALTRANSFO>(handle);
}

UDI_RC UDIPushTint(void* handle, TINT* tint) {
    return SendToHandle<UDIMSG_PUSHTINT>(handle, tint);
}

UDI_RC UDIPopTint(void* handle) {
    return SendToHandle<UDIMSG_POPTINT>(handle);
}

UDI_RC UDIPushMappingMode(void* handle, tagRECT* logical, tagRECT* target) {
    // The record holds the two pointers, not copies of the rectangles. The temporary itself lives
    // until the send returns.
    return SendToHandle<UDIMSG_PUSHMAPPINGMODE>(handle, UDI_MAPPINGMODE{logical, target});
}

UDI_RC UDIPopMappingMode(void* handle) {
    return SendToHandle<UDIMSG_POPMAPPINGMODE>(handle);
}

UDI_RC UDIAddFilteringToTilePort(void* handle, void* tilePort) {
    // With either argument null nothing is sent, and that counts as success. The test has to come
    // before PortOf, which makes a reference of the tile port's handle.
    return handle && tilePort ? SendToHandle<UDIMSG_ADDFILTERINGTOTILEPORT>(handle, PortOf(tilePort)) : UDIRC_OK;
}

void UDISetColorContexts(void* handle, const ColorSystem::ColorContext& source,
                         const ColorSystem::ColorContext& output) {
    WithAppPort(handle, [&](udi::CAppPort& port) {
        // The output context goes in first, because the source message is what makes the ports
        // derive their conversions. In the other order they would be derived for the old output.
        port.SetOutputColorContext(output);
        Send<UDIMSG_SETSOURCECOLORCONTEXT>(port, UDI_COLORCONTEXT{source});
    });
}

void UDISetProofColorSettings(void* handle, const ColorSystem::ProofColorSettings* settings) {
    WithAppPort(handle, [&](udi::CAppPort& port) {
        // Stored before the resend, so that the conversions derived by the resend already see the
        // new settings. A null `settings` is passed on as it is.
        port.SetProofColorSettings(settings);
        ResendSourceColorContext(port);
    });
}

void UDISetColorConverter(void* handle, std::shared_ptr<ColorSystem::ColorConverter> converter) {
    WithAppPort(handle, [&](udi::CAppPort& port) {
        // A null converter leaves the present one in place, but the conversions are still derived
        // anew below.
        if (converter)
            port.SetColorConverter(std::move(converter));
        ResendSourceColorContext(port);
    });
}

const ColorSystem::ColorContext* UDIGetColorContext(void* handle) {
    const ColorSystem::ColorContext* context = nullptr;
    // The answer comes back through the pointer's address and the numeric result is ignored. If no
    // port fills it in, the caller gets null.
    Ask(handle, UDIREQ_GETCOLORCONTEXT, static_cast<void*>(&context));
    return context;
}

UDI_RC UDISetCallbackData(void* handle, const TOV_CALLBACK_DATA* callbacks, TOV_CALLBACK_DATA* previous) {
    // A copy, since a caller may exchange the callbacks through one record.
    const TOV_CALLBACK_DATA replacement = callbacks ? *callbacks : TOV_CALLBACK_DATA{};
    // Read before the send, which would otherwise make this return the new callbacks. If both
    // arguments are the same record, this read overwrites `*callbacks` with the old set, while
    // `replacement` already holds the new one.
    if (previous)
        UDIGetCallbackData(handle, previous);
    // Null is sent on as null and not as an empty record, so the ports can tell the two apart. The
    // pointer to `replacement` is good only until this function returns.
    return SendToHandle<UDIMSG_SETCALLBACKDATA>(handle, callbacks ? &replacement : nullptr);
}

int UDIGetCallbackData(void* handle, TOV_CALLBACK_DATA* callbacks) {
    return Ask(handle, UDIREQ_GETCALLBACKDATA, callbacks);
}

UDIDRAWMODE UDISetDrawMode(void* handle, UDIDRAWMODE mode) {
    // Has to be asked before the new mode is sent. It is returned even if the send fails, since
    // that result is dropped.
    const UDIDRAWMODE previous = UDIGetDrawMode(handle);
    SendToHandle<UDIMSG_SETDRAWMODE>(handle, mode);
    return previous;
}

UDIFILLMODE UDISetFillMode(void* handle, UDIFILLMODE mode) {
    const UDIFILLMODE previous = UDIGetFillMode(handle);
    SendToHandle<UDIMSG_SETFILLMODE>(handle, mode);
    return previous;
}

UDIDRAWMODE UDIGetDrawMode(void* handle) {
    return static_cast<UDIDRAWMODE>(Ask(handle, UDIREQ_GETDRAWMODE));
}

UDIFILLMODE UDIGetFillMode(void* handle) {
    return static_cast<UDIFILLMODE>(Ask(handle, UDIREQ_GETFILLMODE));
}

tagSIZE UDIGetBitmapDevSize(void* handle, tagRECT* rect) {
    // Zeroed first, so a request that fails or goes unanswered gives a size of 0 by 0. The size
    // travels as the first argument of the request and the rectangle as the second.
    tagSIZE size{};
    UDIRequest(handle, UDIREQ_BITMAPDEVSIZE, &size, rect);
    return size;
}

int UDIQueryRectVisible(void* handle, tagRECT* rect) {
    return Ask(handle, UDIREQ_RECTVISIBLE, rect);
}

int UDIGetClipBox(void* handle, tagRECT* box) {
    return Ask(handle, UDIREQ_GETCLIPBOX, box);
}

int UDIMustPreprocessLens(void* handle) {
    return Ask(handle, UDIREQ_MUSTPREPROCESSLENS);
}

bool UDIIsPreprocessingLenses(void* handle) {
    return handle && IsTrackingLenses(PortOf(handle));
}

UDIPORT_TYPE UDIGetPortType(void* handle) {
    return PortOf(handle).GetPortType();
}

void UDILogToDev(void* handle, int count, const tagPOINT* from, tagPOINT* to) {
    // For a count of zero or less the port is not asked and `to` is left untouched.
    if (count > 0)
        Quietly([&] { PortOf(handle).LogToDev(count, from, to); });
}

void UDIDevToLog(void* handle, int count, const tagPOINT* from, tagPOINT* to) {
    if (count > 0)
        Quietly([&] { PortOf(handle).DevToLog(count, from, to); });
}

void UDILogToDev(void* handle, int count, const TamMath::Vector2d* from, TamMath::Vector2d* to) {
    // The test also protects the cast: a count of -1 would become the largest size_t.
    if (count > 0)
        Quietly([&] { PortOf(handle).LogToDev(static_cast<size_t>(count), from, to); });
}

void UDIDevToLog(void* handle, int count, const TamMath::Vector2d* from, TamMath::Vector2d* to) {
    if (count > 0)
        Quietly([&] { PortOf(handle).DevToLog(static_cast<size_t>(count), from, to); });
}

int64_t UDIGetPortLong(void* handle, UDIGPL index) {
    int64_t value = 0;
    WithAppPort(handle, [&](udi::CAppPort& port) { value = port.GetPortLong(index); });
    return value;
}

void UDISetPortLong(void* handle, UDIGPL index, int64_t value) {
    WithAppPort(handle, [&](udi::CAppPort& port) { port.SetPortLong(index, value); });
}

UDI_RC UDIObjectConductor(void* handle, UDIMSG_TYPE id, void* payload) {
    return Guarded([&] { return PortOf(handle).ObjectConductor(id, payload); });
}

int64_t UDIRequest(void* handle, UDI_REQUEST_TYPE id, void* a, void* b) {
    // A failure gives 0, the same value that many ports give for a request they have no answer to,
    // so a caller that must tell them apart needs an output argument set beforehand.
    return GuardedOr(int64_t{0}, [&] { return PortOf(handle).Request(id, a, b); });
}

int UDICanDoEffect(void* handle, uint32_t effect, void* argument) {
    return GuardedOr(0, [&] { return PortOf(handle).CanDoEffect(effect, argument); });
}
