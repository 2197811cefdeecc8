// The command loop of the classic player: each command of a page, procedure or stored stretch becomes port messages.
//
// After a command has been handled the loop goes on at that command's end, whatever its reader left unread, unless
// the command moved the position itself (a jump) or left the page. A command that fails is skipped and counted; a
// port's stop ends the run at once, and a port that merely does not handle a message costs nothing.
#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "displaylist/classic/format.h"
#include "displaylist/play/player.h"
#include "port/app_port.h"
#include "vekgfx/core/clipping_region.h"
#include "vekgfx/core/payload/drawing_state.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/core/payload/text.h"
#include "vekgfx/image/handle.h"
#include "vekgfx/mesh/coons_mesh.h"
#include "vekgfx/mesh/mesh_drawing.h"
#include "vekgfx/mesh/patch_mesh.h"
#include "vekgfx/port/callback_data.h"
#include "vekgfx/port/drawing_calls.h"
#include "vekgfx/port/lens_calls.h"
#include "vekgfx/port/udi.h"
#include "vekplatform/font/font_manager.h"
#include "vekplatform/host/scope_exit.h"
#include "vekplatform/io/wire.h"
#include "vekplatform/raster/image.h"

namespace {

/// What a command makes of a port's answer to its message: a stop and a refusal pass, anything else is a failure.
UDI_RC Outcome(UDI_RC answer) {
    if (answer == UDIRC_OK || answer == UDIRC_STOPPED || answer == UDIRC_NOTHANDLED)
        return answer;
    // Running out of memory is folded into this code as well, so m_outOfMemory, not the answer, is
    // what carries that news up to RunCommands.
    return UDIRC_IOERROR;
}

/// Whether two rectangles run the same way along an axis, neither being empty on it.
bool SameDirection(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
    // Edges 0 to 100 against 10 to 50 run the same way, as do 100 to 0 against 50 to 10. Edges 0
    // to 100 against 50 to 10 do not, and two equal edges give false whatever the other pair is.
    return (a0 < a1 && b0 < b1) || (a0 > a1 && b0 > b1);
}

/// Conditions under which the fallback mark jumps and the native mark does not.
bool IsFallbackCondition(uint32_t condition) {
    // For 0 and for 4 and above it is the other way round: there PlayJump lets the native mark
    // jump and the fallback mark pass.
    return condition >= 1 && condition <= 3;
}

// The kinds of stored stretch that a "plns" record names.
constexpr int32_t kStretchPage = 2;
constexpr int32_t kStretchBelow = 9;

}  // namespace

// Pages are numbered from 1 and played in order on one port. The first page that answers anything
// but UDIRC_OK ends the file with that answer, a port's stop included.
UDI_RC CBUDIPlayer::PlayFile(void* port) {
    if (!m_open || !port)
        return UDIRC_IOERROR;
    for (int32_t page = 1; page <= GetPageCount(); ++page) {
        if (const UDI_RC result = PlayPage(page, port); result != UDIRC_OK)
            return result;
    }
    return UDIRC_OK;
}

// Enters the page's chunk and plays up to its end-page record. The chunk is left here, unless
// PlayBeginPage has left it already for a page that cannot be seen.
UDI_RC CBUDIPlayer::PlayPage(int32_t page, void* port) {
    // The page number is tested before the cast below, which would turn -1 into 4294967295.
    if (!m_open || !port || page < 1)
        return UDIRC_IOERROR;
    const BUDIPageEntry* entry = m_tables->pages.GetNumbered(static_cast<uint32_t>(page));
    if (!entry || m_input->EnterChunk(budi::kChunkPage, entry->pageOffset) != UDIRC_OK)
        return UDIRC_IOERROR;
    m_pageLeft = false;
    const UDI_RC result = PlayCommands(budi::BUDICMD_ENDPAGE, *static_cast<IUDI*>(port));
    // m_pageLeft is set by PlayBeginPage once it has left the chunk itself. Leaving it a second
    // time here would unbalance the enter and leave calls.
    if (!m_pageLeft)
        m_input->LeaveChunk(budi::kChunkPage);
    m_pageLeft = false;
    return result;
}

// Draws one stored item in the middle of whatever is playing. For kItemSelf the table's stored
// value is the offset of a "plns" record and PlayLensItem takes over; for the other kinds it is
// the offset of a procedure chunk. The input goes back to where it stood, since the command that
// caused the call is still being played.
UDI_RC CBUDIPlayer::PlayStoredItem(int16_t item, uint16_t secondItem, uint32_t kind, void* port) {
    if (!m_open || !port)
        return UDIRC_IOERROR;
    // The signed number keeps its bits, so an item passed as -2 is looked up as 65534.
    const auto number = static_cast<uint16_t>(item);
    // An item that names itself, directly or through others, would otherwise draw for ever.
    if (std::find(m_itemsPlaying.begin(), m_itemsPlaying.end(), number) != m_itemsPlaying.end())
        return UDIRC_IOERROR;
    const BUDIProcEntry* first = m_tables->procedures.GetNumbered(number);
    const BUDIProcEntry* second = secondItem != 0 ? m_tables->procedures.GetNumbered(secondItem) : nullptr;
    const int64_t position = m_input->GetPosition();
    // Both lookups and the position are settled before the item is put on m_itemsPlaying, so these
    // early returns have nothing to take off again. A second item of 0 means there is none; a
    // second item that is named but not in the table is a failure.
    if (!first || (secondItem != 0 && !second) || position < 0)
        return UDIRC_IOERROR;

    try {
        m_itemsPlaying.push_back(number);
    } catch (const std::bad_alloc&) {
        // The flag set by OutOfMemory ends the outer run too, even if the port that asked for the
        // item does not pass this answer on.
        return OutOfMemory();
    }
    IUDI& target = *static_cast<IUDI*>(port);
    UDI_RC result = UDIRC_OK;
    if (kind == kItemSelf) {
        result = PlayLensItem(first->storedValue, second ? second->storedValue : 0, target);
    } else {
        BUDIProcedureHeader header;
        header.chunkOffset = first->storedValue;
        if (m_reader->ReadProcedureHeader(header) != UDIRC_OK) {
            result = UDIRC_IOERROR;
        } else {
            result = PlayCommands(budi::BUDICMD_ENDPROCEDURE, target);
            m_reader->CloseProcedure();
        }
    }
    // The number must come off again, or a later and quite proper use of the same item would be
    // taken for an item that names itself.
    m_itemsPlaying.pop_back();
    m_input->SeekTo(position);
    return result;
}

// Enters the stored block at the offset, reads its record and leaves the block. The block is left
// before either answer is judged, so a record that cannot be read does not leave the input inside
// the chunk. A failed leave fails the call even if the record was read.
UDI_RC CBUDIPlayer::ReadPlns(uint32_t offset, BUDIPlnsRecord& record) {
    if (m_input->EnterChunk(budi::kChunkStoredBlock, offset) != UDIRC_OK)
        return UDIRC_IOERROR;
    const UDI_RC result = m_reader->ReadPlnsRecord(record);
    const UDI_RC left = m_input->LeaveChunk(budi::kChunkStoredBlock);
    return result == UDIRC_OK && left == UDIRC_OK ? UDIRC_OK : UDIRC_IOERROR;
}

// Finds where the commands of a page stretch begin, or gives -1 if the input cannot be read there.
// The position is moved about on the way; the caller seeks to the result itself.
int64_t CBUDIPlayer::StretchStart(uint32_t offset) {
    // A stretch that covers a whole page names the page's chunk; its begin-page record has been played already.
    uint8_t id[4];
    if (!m_input->SeekTo(offset) || !m_input->Read(id, sizeof(id)))
        return -1;
    // Without a page chunk's mark the offset already points at a command and is used as it stands.
    if (vek::LoadField<uint32_t>(id) != budi::ChunkNumberToFourCC(budi::kChunkPage))
        return offset;
    constexpr int64_t kChunkHeader = 8;
    BUDICommand command;
    if (!m_input->SeekTo(offset + kChunkHeader) || m_reader->ReadCommand(command) != UDIRC_OK || command.atEnd)
        return -1;
    const bool beginsPage = command.code == budi::BUDICMD_BEGINPAGE;
    // The command has to be ended before the position is asked for, since that is what brings the
    // input to the end of the record.
    if (m_reader->EndCommand() != UDIRC_OK)
        return -1;
    // With a page chunk at 1000 the first command is at 1008. If that is a begin-page record
    // ending at 1060 the stretch starts at 1060, otherwise at 1008.
    return beginsPage ? m_input->GetPosition() : offset + kChunkHeader;
}

// Plays the stretch that one or two "plns" records describe. The first record gives the kind, the
// rectangle and the end offset; the second, if there is one, moves the start to its own end. The
// end offset, the mode and the lens flag are changed for the run and put back afterwards, because
// another lens item may be playing around this one.
UDI_RC CBUDIPlayer::PlayLensItem(uint32_t firstOffset, uint32_t secondOffset, IUDI& port) {
    BUDIPlnsRecord first;
    BUDIPlnsRecord second;
    if (ReadPlns(firstOffset, first) != UDIRC_OK || (secondOffset != 0 && ReadPlns(secondOffset, second) != UDIRC_OK))
        return UDIRC_IOERROR;
    const uint32_t start = first.start;
    // If the second record ends at 800 and the first at 1200, a stretch of kind kStretchBelow
    // plays the commands from 800 to 1200. Without a second record it begins at the first record's
    // own start.
    const uint32_t secondStart = secondOffset != 0 ? second.end : start;

    int64_t from = -1;
    bool procedure = false;
    switch (first.kind) {
        case kStretchPage: from = StretchStart(start); break;
        case kStretchBelow: from = secondStart; break;
        case budi::kKindProcedure:
        case budi::kKindPattern:
        case budi::kKindContainer:
        case budi::kKindLens:
            // The start of such an item is a procedure chunk with a header to be read. If the
            // second record moves the start elsewhere, the stretch begins among the commands and
            // is played without a header.
            procedure = secondStart == start;
            from = secondStart;
            break;
        default: return UDIRC_IOERROR;
    }
    // The offsets from the records are unsigned and cannot be negative here, so this catches the
    // -1 of StretchStart.
    if (from < 0)
        return UDIRC_IOERROR;

    const int64_t savedEnd = m_reader->GetEndOffset();
    const int32_t savedMode = m_mode;
    const bool savedPlaying = m_lensItemPlaying;
    m_lensItemRect = first.rect;
    m_lensItemPlaying = true;
    if (first.kind == kStretchPage || first.kind == kStretchBelow)
        SetMode(kModePlayingPage, 0);

    UDI_RC result = UDIRC_OK;
    if (procedure) {
        BUDIProcedureHeader header;
        header.chunkOffset = static_cast<uint32_t>(from);
        result = m_reader->ReadProcedureHeader(header);
        if (result == UDIRC_OK) {
            // The item's end offset bounds the commands alone: it is set after the header has been
            // read, and the saved one is back before the chunk is closed.
            m_reader->SetEndOffset(first.end);
            result = PlayCommands(budi::BUDICMD_ENDPROCEDURE, port);
            m_reader->SetEndOffset(savedEnd);
            // The procedure is closed whatever the commands answered. A failed close is reported
            // only if they went well, so that it does not hide a stop.
            if (m_reader->CloseProcedure() != UDIRC_OK && result == UDIRC_OK)
                result = UDIRC_IOERROR;
        }
    } else if (!m_input->SeekTo(from)) {
        result = UDIRC_IOERROR;
    } else {
        m_reader->SetEndOffset(first.end);
        // No end record is named for this stretch, so it is the end offset just set that bounds
        // the run, by way of atEnd in RunCommands.
        result = PlayCommands(0, port);
    }

    // This also covers the branches above that did not restore the end offset themselves; for the
    // procedure branch it repeats the same value.
    m_reader->SetEndOffset(savedEnd);
    m_lensItemPlaying = savedPlaying;
    m_mode = savedMode;
    if (result == UDIRC_OK || result == UDIRC_STOPPED)
        return result;
    // Exhausted memory and too many unknown commands both become a plain failure here. The first
    // is still known to the outer run through m_outOfMemory.
    return UDIRC_IOERROR;
}

// The answer alone can be lost on its way through a port or through Outcome. The flag stays set
// until the next outermost run begins, and RunCommands tests it after each command.
UDI_RC CBUDIPlayer::OutOfMemory() {
    m_outOfMemory = true;
    return UDIRC_NOMEMORY;
}

// Wraps one run: it bounds the nesting, lends the port this player's callbacks and turns the
// exceptions of failed allocations into an answer. It is entered again for stored items, lens
// items and the lens tracking pass, each with a Run of its own.
UDI_RC CBUDIPlayer::PlayCommands(uint32_t endCode, IUDI& port) {
    // The test comes before the count goes up, so a refused run leaves m_nesting as it was.
    if (m_nesting >= kMaxNesting)
        return UDIRC_IOERROR;
    // Only the outermost run clears the flag. If an inner run did so, it could wipe out the memory
    // failure of another stored item drawn earlier for the same command.
    if (m_nesting == 0)
        m_outOfMemory = false;
    ++m_nesting;
    // While the commands play, a filter that asks the application to draw a stored item reaches this player. The
    // port gets its own callback data back however the run ends.
    TOV_CALLBACK_DATA saved{};
    // Becomes true once the port's own callback data is in hand. If the request throws, the data
    // is not put back below, since that would overwrite the port's callbacks with zeros.
    bool asked = false;
    UDI_RC result = UDIRC_OK;
    try {
        port.Request(UDIREQ_GETCALLBACKDATA, &saved, nullptr);
        asked = true;
        TOV_CALLBACK_DATA own{};
        own.drawVector = &BUDI_DrawVectorCallback;
        own.drawBelowItem = &BUDI_DrawBelowItemCallback;
        own.drawItem = &BUDI_DrawItemCallback;
        own.drawContainerFill = &BUDI_DrawBelowItemCallback;
        // The address stored is that of the IBUDIPlayer part, which can differ from the address of
        // the whole object, so whoever reads userData has to take it back as that type.
        own.userData = static_cast<IBUDIPlayer*>(this);
        port.ObjectConductor(UDIMSG_SETCALLBACKDATA, &own);

        // The clips, the text stream flags, the sent colour context and the count of failures all
        // belong to this one run; a nested run starts them afresh.
        Run run;
        run.endCode = endCode;
        run.textStreamSkipAllowed =
            port.GetPortType() == UDIPORT_GENERIC && port.CanDoEffect(kEffectTextStream, nullptr) != 0;
        result = RunCommands(run, port);
    } catch (const std::bad_alloc&) {
        result = OutOfMemory();
    } catch (const std::length_error&) {
        // A container asked for more elements than it can ever hold throws length_error rather
        // than bad_alloc. Both are taken as memory having run out.
        result = OutOfMemory();
    }
    if (asked)
        port.ObjectConductor(UDIMSG_SETCALLBACKDATA, &saved);
    --m_nesting;
    return result;
}

// Reports the share of commands played and tells whether the play was cancelled. With a total of
// 5000, a step of 50 and the mark at 100, a counter of 150 reports nothing, while 151 reports 151
// * 100 / 5000 = 3 percent and moves the mark to 151.
bool CBUDIPlayer::ReportProgress() {
    // The counter is compared with the mark before the subtraction, which is unsigned and would
    // wrap round to a huge distance if the counter were the smaller one. A total of 0 would divide
    // by zero below.
    if (!m_progress || m_progressTotal == 0 || m_progressCounter < m_progressMark ||
        m_progressCounter - m_progressMark <= m_progressStep)
        return false;
    // The product is formed in 64 bits: 50 million commands times 100 is 5000000000, more than 32
    // bits can hold.
    m_progress->ReportProgress(static_cast<uint32_t>(uint64_t{m_progressCounter} * 100 / m_progressTotal));
    if (m_progress->IsCancelled())
        return true;
    m_progressMark = m_progressCounter;
    return false;
}

// Plays one command after another, with the next one read at the foot of the loop. DropCommand
// gives up a command without going to its end and is used where the position has been moved or the
// run is over; EndCommand goes on to the command's end.
UDI_RC CBUDIPlayer::RunCommands(Run& run, IUDI& port) {
    BUDICommand command;
    if (m_reader->ReadCommand(command) != UDIRC_OK)
        return UDIRC_IOERROR;
    for (;;) {
        // Reaching the end of the readable stretch is a proper end of the run, even if the end
        // record was not met.
        if (command.atEnd)
            return UDIRC_OK;
        ++m_progressCounter;

        // The colour context goes out once in each run, before the first command that may draw.
        if (!run.colorContextSent && command.code != budi::BUDICMD_BEGINPAGE &&
            command.code != budi::BUDICMD_COLORCONTEXT) {
            // Only a stop matters here. After any other answer the context counts as sent and is
            // not offered again in this run.
            if (port.ObjectConductor(UDIMSG_SETSOURCECOLORCONTEXT, &m_colorContext) == UDIRC_STOPPED) {
                m_reader->DropCommand();
                return UDIRC_STOPPED;
            }
            run.colorContextSent = true;
        }

        // A port that draws text from its stream does not need the positioned characters that repeat it, apart
        // from those stored negated.
        if (run.skippingTextObject || (run.textStreamEnded && command.code == budi::BUDICMD_BEGINTEXTOBJECT))
            run.skippingTextObject = true;
        Flow flow = Flow::kNext;
        UDI_RC result = UDIRC_OK;
        bool dispatched = true;
        // A port's OK to the end of a text stream arms the skipping, the next text object starts
        // it, and that object's end record clears both flags, so one object is passed over for
        // each such stream. If the skipping is not allowed, or the command is stored negated, the
        // command is played as usual.
        if (run.skippingTextObject && !command.negated && run.textStreamSkipAllowed) {
            // A command passed over was not given to the port, so it must not count as a failed
            // one further down.
            dispatched = false;
            if (command.code == budi::BUDICMD_ENDTEXTOBJECT) {
                run.skippingTextObject = false;
                run.textStreamEnded = false;
            } else if (command.code == budi::BUDICMD_NATIVEMARK || command.code == budi::BUDICMD_FALLBACKMARK) {
                --m_progressCounter;
                // Jumps are followed even inside a skipped text object, since they choose which of
                // two alternative stretches is read. A mark that cannot be followed is passed like
                // any other skipped command.
                if (PlayJump(command.code, flow) != UDIRC_OK)
                    flow = Flow::kNext;
            }
        } else {
            try {
                // The exceptions are caught around the single command, and not just in
                // PlayCommands, so that the command is still ended properly before the run gives
                // up.
                result = PlayCommand(command, run, port, flow);
            } catch (const std::bad_alloc&) {
                result = OutOfMemory();
            } catch (const std::length_error&) {
                result = OutOfMemory();
            }
        }

        if (result == UDIRC_STOPPED) {
            m_reader->DropCommand();
            return UDIRC_STOPPED;
        }
        // After a jump the input already stands at the target, and ending the command would pull
        // it back to the command's own end. If the command failed, its flow is disregarded and it
        // is ended in the usual way.
        if (result == UDIRC_OK && flow != Flow::kNext) {
            m_reader->DropCommand();
            if (flow == Flow::kLeftPage && run.endCode == budi::BUDICMD_ENDPAGE)
                return UDIRC_OK;
        } else if (m_reader->EndCommand() != UDIRC_OK) {
            return UDIRC_IOERROR;
        }
        // Once memory has run out, here or in a stored item that a port asked for, the play is not whole.
        if (m_outOfMemory)
            return UDIRC_NOMEMORY;
        // The failures are added up over the whole run and not reset by a command that goes well.
        // Refusals by the port, skipped commands and code 3 stay out of the count, because the
        // increment is reached only when the tests before it hold.
        if (dispatched && result != UDIRC_OK && result != UDIRC_NOTHANDLED && command.code != 3 &&
            ++run.unknownCommands >= kMaxUnknownCommands)
            return UDIRC_TOOMANYUNKNOWN;

        // A cancelled play ends as a successful one; the caller learns of the cancelling from the
        // progress object, not from the answer.
        if (ReportProgress())
            return UDIRC_OK;
        // Tested after the command has been played, so the end record itself still reaches the
        // port, and it ends the run even if handling it failed.
        if (command.code == run.endCode)
            return UDIRC_OK;
        if (m_reader->ReadCommand(command) != UDIRC_OK)
            return UDIRC_IOERROR;
    }
}

// Goes by the numeric order of the codes, both ends included, so a code placed between these two
// counts as 32-bit only as well.
bool CBUDIPlayer::Is32BitOnly(uint32_t code) const {
    return code >= budi::BUDICMD_ENDTABLE && code <= budi::BUDICMD_MESSAGE87;
}

// Reads one command's record and sends it to the port. The payloads are local and mostly borrow
// from the record, so they hold only for the length of the call. A record that cannot be read is a
// failure, which the loop skips. Some answers go through Outcome and others are returned as they
// are.
UDI_RC CBUDIPlayer::PlayCommand(const BUDICommand& command, Run& run, IUDI& port, Flow& flow) {
    const auto send = [&](UDIMSG_TYPE id, void* payload = nullptr) { return port.ObjectConductor(id, payload); };
    // In a 16-bit file these codes are handled like unknown ones: skipped, and counted towards the
    // limit.
    if (m_sixteenBit && Is32BitOnly(command.code))
        return UDIRC_IOERROR;

    switch (command.code) {
        case budi::BUDICMD_BEGINPAGE: return PlayBeginPage(run, port, flow);
        case budi::BUDICMD_ENDPAGE: return PlayEndPage(port);
        // The text is read to find out whether the record is sound; nothing goes to the port.
        case budi::BUDICMD_COMMENT: {
            std::u16string text;
            return m_reader->ReadStringRecord(text);
        }
        case budi::BUDICMD_BEGINLAYER: return PlayBeginLayer(port);
        case budi::BUDICMD_BEGINGROUP: {
            BUDIObjectProperties properties;
            if (m_reader->ReadBeginGroup(properties) != UDIRC_OK)
                return UDIRC_IOERROR;
            // A group without properties is still announced, with a null payload, so that its
            // end-group message has a partner.
            return Outcome(send(UDIMSG_BEGINGROUP, properties.present ? &properties.prop : nullptr));
        }
        case budi::BUDICMD_BEGINOBJECT: {
            // Without its properties a begin-object record sends nothing.
            BUDIObjectProperties properties;
            if (m_reader->ReadBeginObject(properties) != UDIRC_OK)
                return UDIRC_IOERROR;
            return properties.present ? Outcome(send(UDIMSG_BEGINOBJECT, &properties.prop)) : UDIRC_OK;
        }
        case budi::BUDICMD_ADDCLIPREGION: {
            BUDIClipRecord record;
            if (m_reader->ReadClipRegion(record) != UDIRC_OK) {
                // An unreadable clip is noted too, because its removal record is still to come. If
                // a first clip went in and a second could not be read, the list is true, false:
                // the first removal takes off the false and sends nothing, and the second one
                // removes the real clip.
                run.clipsAdded.push_back(false);
                return UDIRC_IOERROR;
            }
            UDI_CLIPPINGREGION clip;
            clip.region = &record.region;
            clip.mode = record.mode;
            clip.allowEmulation = 1;
            clip.aliasing = kClipAliasingPortDefault;
            const UDI_RC answer = send(UDIMSG_ADDCLIPPINGREGION, &clip);
            // A clip that the port did not handle counts as not added, just like one that failed.
            run.clipsAdded.push_back(answer == UDIRC_OK);
            return answer;
        }
        case budi::BUDICMD_SETDRAWMODE:
        case budi::BUDICMD_SETFILLMODE: {
            const bool draw = command.code == budi::BUDICMD_SETDRAWMODE;
            uint32_t mode = 0;
            if ((draw ? m_reader->ReadDrawMode(mode) : m_reader->ReadFillMode(mode)) != UDIRC_OK)
                return UDIRC_IOERROR;
            port.Request(draw ? UDIREQ_GETDRAWMODE : UDIREQ_GETFILLMODE, nullptr, nullptr);
            const UDI_RC answer =
                port.ObjectConductor(draw ? UDIMSG_SETDRAWMODE : UDIMSG_SETFILLMODE, static_cast<int32_t>(mode));
            // Whether the port took the mode is of no account to the play; only a stop is passed
            // on.
            return answer == UDIRC_STOPPED ? answer : UDIRC_OK;
        }
        case budi::BUDICMD_ENDLAYER: {
            const UDI_RC answer = send(UDIMSG_ENDLAYER);
            if (answer != UDIRC_NOTHANDLED)
                return Outcome(answer);
            // An end of layer that was not handled is sent a second time. If that brings neither
            // an OK nor a stop, the command counts as not handled, which costs nothing.
            const UDI_RC again = send(UDIMSG_ENDLAYER);
            return again == UDIRC_OK || again == UDIRC_STOPPED ? again : UDIRC_NOTHANDLED;
        }
        case budi::BUDICMD_ENDGROUP: return Outcome(send(UDIMSG_ENDGROUP));
        // These need no message. For an end-procedure record the run is ended by RunCommands,
        // which compares the code after this return.
        case budi::BUDICMD_ENDPROCEDURE:
        case budi::BUDICMD_BEGINKEYEDBLOCK:
        case budi::BUDICMD_ENDKEYEDBLOCK:
        case budi::BUDICMD_DOCUMENTLAYOUT: return UDIRC_OK;
        case budi::BUDICMD_ENDTEXTSTREAM: {
            UDI_TEXTSTREAM stream;
            const UDI_RC answer = send(UDIMSG_ENDTEXTSTREAM, &stream);
            // Only a port that took the stream has drawn its text; otherwise the text object that
            // follows must be played.
            if (answer == UDIRC_OK)
                run.textStreamEnded = true;
            return answer;
        }
        case budi::BUDICMD_ENDOBJECT: return Outcome(send(UDIMSG_ENDOBJECT));
        case budi::BUDICMD_ENDTEXTOBJECT: return Outcome(send(UDIMSG_ENDTEXTOBJECT));
        case budi::BUDICMD_ENDTEXTGROUP: {
            const UDI_RC answer = send(UDIMSG_ENDTEXTGROUP);
            // The group's bundles live until the ports are done with the group.
            if (answer == UDIRC_OK && !m_textGroups.empty())
                m_textGroups.pop_back();
            return answer;
        }
        case budi::BUDICMD_BEGINTEXTSTREAM:
        case budi::BUDICMD_BEGINTEXTOBJECT:
        case budi::BUDICMD_BEGINTEXTGROUP:
        case budi::BUDICMD_TEXTSTYLE:
        case budi::BUDICMD_SETTEXTSTYLE:
        case budi::BUDICMD_DRAWCHARS:
        case budi::BUDICMD_SIMPLETEXT: return PlayText(command.code, port);
        case budi::BUDICMD_BEGINPARAGRAPH: {
            BUDIParagraphRecord record;
            if (m_reader->ReadBeginParagraph(record) != UDIRC_OK)
                return UDIRC_IOERROR;
            record.attributes.verticalFont = CFMIsVerticalFont(record.attributes.fonts.fontIds[udi::FontSet::kLatin]);
            return Outcome(send(UDIMSG_BEGINPARAGRAPH, &record.attributes));
        }
        // The code pages are reset before the message goes out, so this happens whatever the port
        // answers.
        case budi::BUDICMD_ENDPARAGRAPH: m_reader->ResetCodePages(); return Outcome(send(UDIMSG_ENDPARAGRAPH));
        case budi::BUDICMD_TEXTFRAME: {
            BUDITextFrameRecord record;
            if (m_reader->ReadTextFrame(record) != UDIRC_OK)
                return UDIRC_IOERROR;
            UDI_TEXTFRAME frame;
            frame.columns = record.columns;
            frame.matrix = &record.transform;
            frame.height = record.firstSize;
            frame.width = record.secondSize;
            // Without a path or attributes these members of the frame stay as its constructor left
            // them.
            if (record.hasPath)
                frame.path = {static_cast<uint32_t>(record.points.size()), record.points.data(),
                              record.nodeTypes.data()};
            if (record.attributes) {
                frame.fill = record.attributes->fill.get();
                frame.outline = record.attributes->outline.get();
            }
            frame.verticalJustify = record.verticalJustify;
            frame.hostFlag = record.secondKind;
            for (size_t i = 0; i < record.texts.size(); ++i)
                frame.hostTexts[i] = record.texts[i].c_str();
            return Outcome(send(UDIMSG_TEXTFRAME, &frame));
        }
        case budi::BUDICMD_CHARINFO: {
            BUDICharInfoRecord record;
            if (m_reader->ReadCharInfo(record) != UDIRC_OK)
                return UDIRC_IOERROR;
            return Outcome(send(UDIMSG_CHARINFO, &record.info));
        }
        case budi::BUDICMD_CHARACTERS: {
            BUDICharactersRecord record;
            if (m_reader->ReadCharacters(record) != UDIRC_OK)
                return UDIRC_IOERROR;
            UDI_CHARACTERS run;
            run.count = static_cast<int32_t>(record.characters.size());
            run.characters = record.characters.data();
            run.charInfoIndices = record.charInfoIndices.data();
            // A null pointer tells the port that the record held no shifts, which is not the same
            // as shifts of zero.
            run.fitShifts = record.hasFitShifts ? record.fitShifts.data() : nullptr;
            return Outcome(send(UDIMSG_CHARACTERS, &run));
        }
        case budi::BUDICMD_IMAGE: return PlayImage(port);
        case budi::BUDICMD_BEGINTABLE: {
            BUDITableRecord record;
            if (m_reader->ReadBeginTable(record) != UDIRC_OK)
                return UDIRC_IOERROR;
            return Outcome(send(UDIMSG_BEGINTABLE, &record.table));
        }
        case budi::BUDICMD_BEGINTABLECELL: {
            BUDITableCellRecord record;
            if (m_reader->ReadBeginTableCell(record) != UDIRC_OK)
                return UDIRC_IOERROR;
            return Outcome(send(UDIMSG_BEGINTABLECELL, &record.cell));
        }
        case budi::BUDICMD_MESHOBJECT: {
            BUDIMeshRecord record;
            if (m_reader->ReadMeshObject(record) != UDIRC_OK)
                return UDIRC_IOERROR;
            // Ports draw the render form; the drawing only borrows both forms.
            const std::unique_ptr<WCoonsMesh, void (*)(WCoonsMesh*)> render(record.mesh->CreateCoonsMesh(false),
                                                                            &WCoonsPatchMesh::DeleteCoonsMesh);
            // Declared after the render form, so it is destroyed before the form that it borrows.
            CMeshDrawing drawing(&record.attributes->bundle, render.get(), record.mesh.get(),
                                 vek::PathView(record.points.data(), record.nodeTypes.data(), record.points.size()),
                                 &record.box);
            // The payload travels as an untyped pointer and is read back as UDI_MESHOBJECTDATA, so
            // it has to be converted to that base first; the address of the derived object might
            // differ.
            return Outcome(send(UDIMSG_MESHOBJECT, static_cast<UDI_MESHOBJECTDATA*>(&drawing)));
        }
        case budi::BUDICMD_EXTRUDE: {
            BUDIExtrudeRecord record;
            if (m_reader->ReadExtrude(record) != UDIRC_OK)
                return UDIRC_IOERROR;
            return Outcome(send(UDIMSG_EXTRUDE, &record.extrude));
        }
        case budi::BUDICMD_BEGINTABLECELLTEXT: {
            UDI_TABLECELLTEXT text;
            if (m_reader->ReadBeginTableCellText(text) != UDIRC_OK)
                return UDIRC_IOERROR;
            return Outcome(send(UDIMSG_BEGINTABLECELLTEXT, &text));
        }
        case budi::BUDICMD_REMOVELASTCLIPREGION:
            // The removal of a clip that never went in would take away a clip of the caller's instead.
            if (!run.clipsAdded.empty()) {
                const bool added = run.clipsAdded.back();
                run.clipsAdded.pop_back();
                if (!added)
                    return UDIRC_OK;
            }
            return send(UDIMSG_REMOVELASTCLIPPINGREGION);
        case budi::BUDICMD_CLEARCLIPPING: return send(UDIMSG_CLEARCLIPPING);
        case budi::BUDICMD_PUSHMAPPINGMODE: return PlayMappingMode(port);
        case budi::BUDICMD_POPMAPPINGMODE:
            // A pop without a push would take off a mapping of the caller's. The mapping that
            // PlayBeginPage pushes is not counted either, so a stray pop cannot remove it;
            // PlayEndPage does that.
            if (m_mappingPushes == 0)
                return UDIRC_OK;
            --m_mappingPushes;
            return send(UDIMSG_POPMAPPINGMODE);
        case budi::BUDICMD_PUSHGLOBALTRANSFO: {
            MATRIX matrix;
            // The matrix is read and not passed to the port; only the add record below sends one.
            return m_reader->ReadGlobalTransform(matrix, 1);
        }
        case budi::BUDICMD_ADDGLOBALTRANSFO: {
            MATRIX matrix;
            if (m_reader->ReadGlobalTransform(matrix, 0) != UDIRC_OK)
                return UDIRC_IOERROR;
            return Outcome(send(UDIMSG_ADDGLOBALTRANSFO, &matrix));
        }
        case budi::BUDICMD_RESTOREGLOBALTRANSFO: return send(UDIMSG_RESTORELASTGLOBALTRANSFO);
        case budi::BUDICMD_PUSHTINT: {
            TINT tint;
            if (m_reader->ReadTint(tint) != UDIRC_OK)
                return UDIRC_IOERROR;
            const UDI_RC answer = send(UDIMSG_PUSHTINT, &tint);
            // Counted whatever the port answered, so the matching pop record is sent to it as
            // well.
            ++m_tintPushes;
            return answer;
        }
        case budi::BUDICMD_POPTINT:
            if (m_tintPushes == 0)
                return UDIRC_OK;
            --m_tintPushes;
            return send(UDIMSG_POPTINT);
        case budi::BUDICMD_NATIVEMARK:
        // Marks steer the reading and draw nothing, so the count that the loop made for them is
        // taken back, as it is for marks in a skipped text object.
        case budi::BUDICMD_FALLBACKMARK: --m_progressCounter; return PlayJump(command.code, flow);
        case budi::BUDICMD_ENDTABLE: return Outcome(send(UDIMSG_ENDTABLE));
        case budi::BUDICMD_BEGINTABLEROW: return Outcome(send(UDIMSG_BEGINTABLEROW));
        case budi::BUDICMD_ENDTABLEROW: return Outcome(send(UDIMSG_ENDTABLEROW));
        case budi::BUDICMD_ENDTABLECELL: return Outcome(send(UDIMSG_ENDTABLECELL));
        case budi::BUDICMD_ENDTABLECELLTEXT: return Outcome(send(UDIMSG_ENDTABLECELLTEXT));
        case budi::BUDICMD_MESSAGE64: return Outcome(send(UDIMSG_ID64));
        case budi::BUDICMD_POPSNAPMODE: return Outcome(send(UDIMSG_POPSNAPMODE));
        case budi::BUDICMD_MESSAGE87: return Outcome(send(UDIMSG_ID87));
        case budi::BUDICMD_ELLIPSE:
        case budi::BUDICMD_POLYCURVE:
        case budi::BUDICMD_RECTANGLE: return PlayShape(command.code, port);
        case budi::BUDICMD_PUSHSNAPMODE: {
            uint32_t value = 0;
            if (m_reader->ReadSnapMode(value) != UDIRC_OK)
                return UDIRC_IOERROR;
            // The value itself is the payload here, not a pointer to it, so it goes straight to
            // the port and not through send.
            return Outcome(port.ObjectConductor(UDIMSG_PUSHSNAPMODE, static_cast<int32_t>(value)));
        }
        case budi::BUDICMD_COLORCONTEXT:
            // Read into the context in force, which keeps what a damaged record held before it broke off; the next
            // level that draws sends it.
            return m_reader->ReadColorContext(m_colorContext) == UDIRC_OK ? UDIRC_OK : UDIRC_IOERROR;
        case budi::BUDICMD_MESSAGE86: {
            uint32_t value = 0;
            if (m_reader->ReadMessage86Value(value) != UDIRC_OK)
                return UDIRC_IOERROR;
            return Outcome(port.ObjectConductor(UDIMSG_ID86, static_cast<int32_t>(value)));
        }
        // A code not known here is a failure: the loop skips its record, and enough of them end
        // the run.
        default: return UDIRC_IOERROR;
    }
}

// Tells whether a box can be left out. With m_cullX set, a box with left 50 and right 20 is culled
// without asking the port, and with m_cullY set so is one whose bottom lies above its top. If the
// mapping mirrors an axis such a box may be a proper one, so then the port alone decides.
bool CBUDIPlayer::IsCulled(const tagRECT& box, IUDI& port) {
    if ((m_cullX && box.left > box.right) || (m_cullY && box.bottom > box.top))
        return true;
    // The request takes a pointer that may be written through, so it gets a copy and not the
    // caller's box.
    tagRECT visible = box;
    return port.Request(UDIREQ_RECTVISIBLE, &visible, nullptr) == 0;
}

// Reads an ellipse, a rectangle or a poly-curve record, drops it if it cannot be seen, and sends
// it with pointers into the record, which outlives the call.
UDI_RC CBUDIPlayer::PlayShape(uint32_t code, IUDI& port) {
    BUDIShapeRecord record;
    // The outline of a mesh that was drawn already is read and not drawn; the mark goes with the next poly-curve
    // record, also when that cannot be read.
    const bool standIn = code == budi::BUDICMD_POLYCURVE && m_reader->TakeSkipNextPolyCurve();
    UDI_RC read = UDIRC_IOERROR;
    switch (code) {
        case budi::BUDICMD_ELLIPSE: read = m_reader->ReadEllipse(record); break;
        case budi::BUDICMD_POLYCURVE: read = m_reader->ReadPolyCurve(record); break;
        default: read = m_reader->ReadRectangle(record); break;
    }
    if (read != UDIRC_OK)
        return UDIRC_IOERROR;
    // A shape that cannot be seen is drawn by leaving it out.
    if (IsCulled(record.box, port))
        return UDIRC_OK;
    DISPATTRIB* bundle = &record.attributes->bundle;
    tagRECT* box = &record.box;
    switch (code) {
        case budi::BUDICMD_ELLIPSE: {
            const UDI_ELLIPSEDATA& e = record.ellipse;
            UDI_ELLIPSE ellipse(bundle, e.centerX, e.centerY, e.width, e.height, e.startAngle, e.endAngle, e.pie,
                                e.rotation, box);
            return Outcome(port.ObjectConductor(UDIMSG_ELLIPSE, &ellipse));
        }
        case budi::BUDICMD_RECTANGLE: {
            const UDI_RECTANGLEDATA& r = record.rectangle;
            UDI_RECTANGLE rectangle(bundle, r.centerX, r.centerY, r.width, r.height, r.cornerRadius, r.rotation, box);
            return Outcome(port.ObjectConductor(UDIMSG_RECTANGLE, &rectangle));
        }
        default: break;
    }
    // A record that carries spline points goes out as a B-spline, and its plain curve is not sent.
    if (!record.splinePoints.empty()) {
        // The bit 0x08 in the last node type marks a closed curve: 0x48 gives closed, 0x44 gives
        // open. The test for an empty list comes first because back() has no meaning on one.
        const bool closed = !record.nodeTypes.empty() && (record.nodeTypes.back() & 0x08) != 0;
        UDI_BSPLINE spline(bundle, static_cast<uint32_t>(record.splinePoints.size()), record.splinePoints.data(),
                           closed ? 1 : 0, record.splineFlags.data(), box);
        return Outcome(port.ObjectConductor(UDIMSG_BSPLINE, &spline));
    }
    if (standIn)
        return UDIRC_OK;
    UDI_POLYCURVE curve(bundle, static_cast<uint32_t>(record.points.size()), record.points.data(),
                        record.nodeTypes.data(), box);
    return Outcome(port.ObjectConductor(UDIMSG_POLYCURVE, &curve));
}

// Offers the layer with all its values first, and by its name alone if that message is not
// handled. An answer to the first message that is neither a stop nor a refusal passes as OK, so a
// layer that the port failed to begin does not count as a failed command.
UDI_RC CBUDIPlayer::PlayBeginLayer(IUDI& port) {
    BUDILayerRecord record;
    if (m_reader->ReadBeginLayer(record) != UDIRC_OK)
        return UDIRC_IOERROR;
    UDIBeginLayerStruct layer;
    layer.name = record.name.c_str();
    layer.visible = record.visible;
    layer.printable = record.printable;
    layer.locked = record.locked;
    layer.color = &record.color;
    layer.hostValues = record.hostValues;
    const UDI_RC answer = port.ObjectConductor(UDIMSG_BEGINLAYER, &layer);
    if (answer == UDIRC_STOPPED)
        return answer;
    if (answer != UDIRC_NOTHANDLED)
        return UDIRC_OK;
    // A chain that does not take the payload still gets the layer by its name.
    const UDI_RC named = UDIBeginLayer(&port, layer.name);
    return named == UDIRC_OK || named == UDIRC_STOPPED ? named : UDIRC_NOTHANDLED;
}

// Begins the page on the port, pushes its mapping if it has one, and may then run the lens
// tracking pass over the page. An answer other than OK ends the work at that point, so the steps
// after it are left out.
UDI_RC CBUDIPlayer::PlayBeginPage(Run& run, IUDI& port, Flow& flow) {
    BUDIPageRecord record;
    if (m_reader->ReadBeginPage(record) != UDIRC_OK)
        return UDIRC_IOERROR;
    // Kept for PlayEndPage, which undoes just what these flags say was done here.
    m_pageFlags = record.flags;
    tagRECT box = record.box;
    if (port.Request(UDIREQ_RECTVISIBLE, &box, nullptr) == 0) {
        // A page that cannot be seen is passed over whole, when it is the page being played.
        if (run.endCode != budi::BUDICMD_ENDPAGE || m_input->LeaveChunk(budi::kChunkPage) != UDIRC_OK)
            return UDIRC_OK;
        // Two parties have to know: the flag tells PlayPage not to leave the chunk again, and the
        // flow tells RunCommands to end the run without touching the position.
        m_pageLeft = true;
        flow = Flow::kLeftPage;
        return UDIRC_OK;
    }
    if ((record.flags & BUDIPageRecord::kFlagNoBeginPage) == 0) {
        if (const UDI_RC answer = Outcome(port.ObjectConductor(UDIMSG_BEGINPAGE, record.payload.get()));
            answer != UDIRC_OK)
            return answer;
    }
    if ((record.flags & BUDIPageRecord::kFlagMapping) != 0) {
        UDI_MAPPINGMODE mapping{&record.mappingSource, &record.mappingTarget};
        if (const UDI_RC answer = Outcome(port.ObjectConductor(UDIMSG_PUSHMAPPINGMODE, &mapping)); answer != UDIRC_OK)
            return answer;
    }
    // A lens item is itself drawn on behalf of a lens, so a page begun inside one starts no
    // tracking pass of its own.
    if (m_lensItemPlaying || port.Request(UDIREQ_MUSTPREPROCESSLENS, nullptr, nullptr) == 0)
        return UDIRC_OK;
    return PlayLensPrePass(record, port);
}

// Plays the rest of the page into the lens tracker and brings input and port back to where they
// stood just after the page began, so that the outer loop can draw it.
UDI_RC CBUDIPlayer::PlayLensPrePass(const BUDIPageRecord& record, IUDI& port) {
    // The lenses of the page are told what lies below them: the page goes once to the lens tracker, which draws
    // nothing, and is then played again for drawing.
    constexpr double kIdentityTolerance = 2.220446049250313e-16;
    SetMode(1, 1);
    // This guard is declared before the one that abandons the tracker, so it runs last: the
    // tracker is gone before the mode goes back.
    const vek::ScopeExit idle([&] { SetMode(1, 0); });
    const UDI_RC begun = UDIBeginLensTracker(&port, nullptr, nullptr);
    // Kept apart from other failures, because a plain failure would merely skip the begin-page
    // command and let the page play on.
    if (begun == UDIRC_NOMEMORY)
        return OutOfMemory();
    if (begun != UDIRC_OK)
        return UDIRC_IOERROR;
    // A pass that does not come to its end takes the tracker out of the caller's chain again, engaging nothing.
    vek::ScopeExit abandon([&] {
        if (udi::CAppPort* top = udi::CAppPort::From(&port))
            top->AbandonLensTracker();
    });
    const int64_t position = m_input->GetPosition();
    const UDI_RC tracked = PlayCommands(budi::BUDICMD_ENDPAGE, port);
    // The position is put back before the answer of the pass is looked at, so it is restored after
    // a failed or stopped pass too.
    if (position < 0 || !m_input->SeekTo(position))
        return UDIRC_IOERROR;
    if (tracked != UDIRC_OK)
        return tracked;
    // A transform that is the identity to within the tolerance counts as none, and no restore is
    // sent for it.
    if ((record.flags & BUDIPageRecord::kFlagTransformed) != 0 && !record.transform.IsIdentity(kIdentityTolerance))
        port.ObjectConductor(UDIMSG_RESTORELASTGLOBALTRANSFO, nullptr);
    // Has to come before the proper end of the tracker; otherwise the guard would try to abandon
    // it once more on return.
    abandon.dismiss();
    UDIEndLensTrackerAndEngageLenses(&port, 0, nullptr);
    // The tracked pass ended the page and took its mapping off; the page is drawn with it again.
    if ((record.flags & BUDIPageRecord::kFlagMapping) == 0)
        return UDIRC_OK;
    // The mapping payload holds pointers that can be written through and the record is const here,
    // so it points to copies.
    tagRECT source = record.mappingSource;
    tagRECT target = record.mappingTarget;
    UDI_MAPPINGMODE mapping{&source, &target};
    return Outcome(port.ObjectConductor(UDIMSG_PUSHMAPPINGMODE, &mapping));
}

// Takes off in reverse order what PlayBeginPage put on: the mapping first, then the page.
UDI_RC CBUDIPlayer::PlayEndPage(IUDI& port) {
    // The page ends even when its mapping cannot be popped; the command then fails all the same.
    UDI_RC result = UDIRC_OK;
    if ((m_pageFlags & BUDIPageRecord::kFlagMapping) != 0)
        result = Outcome(port.ObjectConductor(UDIMSG_POPMAPPINGMODE, nullptr));
    // A page that was not announced to the port is not ended there either, and after a stop
    // nothing more is sent.
    if (result == UDIRC_STOPPED || (m_pageFlags & BUDIPageRecord::kFlagNoBeginPage) != 0)
        return result;
    const UDI_RC ended = Outcome(port.ObjectConductor(UDIMSG_ENDPAGE, nullptr));
    // If the pop failed and the end went well, the failure is returned; if the end was stopped,
    // the stop wins over it. After a good pop the answer to the end message counts.
    return result == UDIRC_OK || ended == UDIRC_STOPPED ? ended : result;
}

// For any condition just one of the two marks jumps: with 2 the fallback mark does and the native
// mark is passed, with 0 the native mark does. The flow is changed only once the input stands at
// the target, so a failed jump leaves the loop to go on at the command's end.
UDI_RC CBUDIPlayer::PlayJump(uint32_t code, Flow& flow) {
    BUDIJumpRecord record;
    if (m_reader->ReadJump(record) != UDIRC_OK)
        return UDIRC_IOERROR;
    const bool fallback = IsFallbackCondition(record.condition);
    const bool jumps = code == budi::BUDICMD_FALLBACKMARK ? fallback : !fallback;
    if (!jumps)
        return UDIRC_OK;
    // Only forward: a jump back would play the same commands for ever.
    if (int64_t{record.target} < m_reader->GetCommandEnd() || !m_input->SeekTo(record.target))
        return UDIRC_IOERROR;
    flow = Flow::kJumped;
    return UDIRC_OK;
}

// Pushes the record's mapping and works out for IsCulled whether boxes may be judged by the order
// of their edges. That holds on an axis only where source and target run the same way, since a
// mirrored axis swaps the edges.
UDI_RC CBUDIPlayer::PlayMappingMode(IUDI& port) {
    BUDIMappingRecord record;
    if (m_reader->ReadMappingMode(record) != UDIRC_OK)
        return UDIRC_IOERROR;
    UDI_MAPPINGMODE mapping{&record.source, &record.target};
    const UDI_RC answer = port.ObjectConductor(UDIMSG_PUSHMAPPINGMODE, &mapping);
    // Counted even if the port did not take the mapping, so that the matching pop record is sent
    // as well.
    ++m_mappingPushes;
    const tagRECT& a = record.source;
    const tagRECT& b = record.target;
    m_cullX = SameDirection(a.left, a.right, b.left, b.right);
    m_cullY = SameDirection(a.bottom, a.top, b.bottom, b.top);
    return answer;
}

// Handles the text commands that carry a record. Groups and styles keep their attributes in
// m_textGroups, because the ports go on using the bundles after the call returns; the other
// records live only as long as their message.
UDI_RC CBUDIPlayer::PlayText(uint32_t code, IUDI& port) {
    switch (code) {
        case budi::BUDICMD_BEGINTEXTSTREAM: {
            BUDITextStreamRecord record;
            if (m_reader->ReadBeginTextStream(record) != UDIRC_OK)
                return UDIRC_IOERROR;
            UDI_TEXTSTREAM stream;
            stream.streamKind = static_cast<int32_t>(record.kind);
            return port.ObjectConductor(UDIMSG_BEGINTEXTSTREAM, &stream);
        }
        case budi::BUDICMD_BEGINTEXTOBJECT: {
            UDITEXTINFO info;
            if (m_reader->ReadBeginTextObject(info.textKind) != UDIRC_OK)
                return UDIRC_IOERROR;
            return Outcome(port.ObjectConductor(UDIMSG_BEGINTEXTOBJECT, &info));
        }
        case budi::BUDICMD_BEGINTEXTGROUP: {
            BUDITextGroupRecord record;
            if (m_reader->ReadBeginTextGroup(record) != UDIRC_OK)
                return UDIRC_IOERROR;
            // Taken before the attributes are moved away. The move changes their owner and not
            // their address, so the pointer stays good, whereas record.attributes is empty
            // afterwards.
            DISPATTRIB* bundle = &record.attributes->bundle;
            m_textGroups.push_back({std::move(record.attributes), nullptr});
            UDI_TEXTGROUP group(bundle, &record.transform, &record.box);
            return Outcome(port.ObjectConductor(UDIMSG_BEGINTEXTGROUP, &group));
        }
        case budi::BUDICMD_TEXTSTYLE:
        case budi::BUDICMD_SETTEXTSTYLE: {
            BUDITextStyleRecord record;
            // A style needs an open group to hold its bundle. Without one the record is not even
            // read, and the loop passes over it.
            if (m_textGroups.empty() || m_reader->ReadTextStyle(record) != UDIRC_OK)
                return UDIRC_IOERROR;
            // The style's bundle replaces an earlier style's; the group's own stays until the group ends.
            m_textGroups.back().style = std::move(record.attributes);
            UDI_TEXTSTYLE style;
            // Points into the group's entry, as the record has given its attributes away.
            style.attrib = &m_textGroups.back().style->bundle;
            style.fontId = static_cast<int32_t>(record.font.fontId);
            style.fontStyle = record.font.style;
            style.size = record.font.size;
            style.angle = record.font.angle;
            return Outcome(port.ObjectConductor(UDIMSG_SETTEXTSTYLE, &style));
        }
        case budi::BUDICMD_DRAWCHARS: {
            BUDIDrawCharsRecord record;
            if (m_reader->ReadDrawChars(record) != UDIRC_OK)
                return UDIRC_IOERROR;
            return Outcome(UDIDrawChars(&port, static_cast<int32_t>(record.characters.size()), record.characters.data(),
                                        record.positions.data(), nullptr));
        }
        case budi::BUDICMD_SIMPLETEXT: {
            BUDISimpleTextRecord record;
            if (m_reader->ReadSimpleText(record) != UDIRC_OK)
                return UDIRC_IOERROR;
            // Text stored without a box cannot be judged and is sent in any case, with a null box.
            if (record.hasBox && IsCulled(record.box, port))
                return UDIRC_OK;
            return Outcome(UDISimpleWideText(
                &port, &record.attributes->bundle, static_cast<int32_t>(record.font.fontId), record.font.style,
                record.font.size, record.font.angle, &record.transform,
                record.positions.empty() ? nullptr : record.positions.data(),
                record.characters.empty() ? nullptr : record.characters.data(),
                static_cast<int32_t>(record.characters.size()), record.hasBox ? &record.box : nullptr));
        }
        default: return UDIRC_IOERROR;
    }
}

UDI_RC CBUDIPlayer::PlayImage(IUDI& port) {
    // The image that stands in for a mesh drawn already; as with poly-curves, the next image record takes the mark.
    const bool standIn = m_reader->TakeSkipNextImage();
    BUDIImageRecord record;
    if (m_reader->ReadDrawImage(record) != UDIRC_OK)
        return UDIRC_IOERROR;
    // The place just behind the record, restored after the drawing so that whatever moved the
    // input meanwhile does not show.
    const int64_t position = m_input->GetPosition();
    // An image without a resolution gets the one at which the record places it.
    if (UDIIMG_LEVEL* level = record.image->baseLevel(); level && level->image()) {
        _RIMAGE* raster = level->image();
        const tagRECT& rect = record.first;
        // The rectangle's two corners, left-top and right-bottom, as placed.
        const TamMath::Vector2d leftTop =
            record.transform.TransformPoint(TamMath::Vector2d{double(rect.left), double(rect.top)});
        const TamMath::Vector2d rightBottom =
            record.transform.TransformPoint(TamMath::Vector2d{double(rect.right), double(rect.bottom)});
        // Converted to double before the subtraction, since the difference of two 32-bit edges may
        // not fit into 32 bits.
        const double width = double(rect.right) - rect.left;
        const double height = double(rect.top) - rect.bottom;
        const double placedWidth = rightBottom.x - leftTop.x;
        const double placedHeight = leftTop.y - rightBottom.y;
        const auto resolution = [](double stored, double placed) {
            // A stored width of 300 placed over 1000000 gives 300 * 1e10 / 1000000 = 3000000, and
            // the same for a mirrored -1000000. A stored 1000 placed over 2000 would give
            // 5000000000 and is capped at 4294967295, because converting a larger double to 32
            // bits is undefined.
            return static_cast<uint32_t>(std::min(std::abs(std::trunc(stored * 1e10 / placed)), 4294967295.0));
        };
        // With nothing to divide by, or a placement without bounds, the resolution stays as it is.
        const auto divides = [](double placed) { return std::isfinite(placed) && placed != 0; };
        // Each axis is filled in by itself, and a resolution already there is kept. As the raster
        // is shared, the first placement that yields one settles it for later records.
        if (RIPGetHRes(raster) == 0 && divides(placedWidth))
            RIPSetHRes(raster, resolution(width, placedWidth));
        if (RIPGetVRes(raster) == 0 && divides(placedHeight))
            RIPSetVRes(raster, resolution(height, placedHeight));
    }
    if (standIn)
        return UDIRC_OK;
    // The handle is shared with the table and with every other record that places the image, so the record's
    // overprint holds for its own drawing only.
    UDIIMG& image = *record.image;
    // Only the overprint bit is saved and put back, so a change that the drawing makes to the
    // other flags survives.
    const uint32_t overprintBefore = image.flags & kImageOverprint;
    if (record.overprint)
        image.flags = *record.overprint != 0 ? image.flags | kImageOverprint : image.flags & ~kImageOverprint;
    const UDI_RC answer = UDIDrawImage(&port, &record.attributes->bundle, &image, record.firstValue, &record.first,
                                       &record.transform, &record.second, nullptr, record.secondValue, nullptr);
    image.flags = (image.flags & ~kImageOverprint) | overprintBefore;
    if (position >= 0)
        m_input->SeekTo(position);
    return Outcome(answer);
}
