// Reading rich text beside unrtf's plain-text output of the same document.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "harness.h"
#include "vekgfx/core/payload/rich_text.h"
#include "vekgfx/port/factory.h"
#include "vekgfx/port/glue.h"
#include "vekgfx/port/message_id.h"
#include "vekgfx/rtf.h"
#include "vekplatform/io/archive_creator.h"

namespace {

/// Takes the stream as a layout host would, and counts the characters.
class CountingPort final : public CUDIGlue {
public:
    // Adds to the caller's counter without resetting it. The counter must start at zero and
    // outlive the port.
    explicit CountingPort(size_t& characters) : m_characters(characters) {}
    UDIPORT_TYPE GetFilterType() const override { return UDIPORT_GENERIC; }
    int CanDoEffect(uint32_t, void*) override { return 1; }
    // Every message is answered with success and none reaches the base class, so the reader is
    // timed with next to no work behind it.
    UDI_RC ObjectConductor(UDIMSG_TYPE id, void* payload) override {
        if (id == UDIMSG_CHARACTERS)
            m_characters += static_cast<size_t>(static_cast<UDI_CHARACTERS*>(payload)->count);
        return UDIRC_OK;
    }

private:
    // A reference, so that the total can be read without keeping a pointer to the port.
    size_t& m_characters;
};

/// Paragraphs of formatted text, in several fonts and colours, with escaped and Unicode characters.
std::string Document(size_t bytes) {
    std::string document =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fswiss\\fcharset0 Arial;}"
        "{\\f2\\fmodern\\fcharset204 Courier New Cyr;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 Heading;}}\n";
    const std::string paragraph =
        "\\pard\\s0\\qj\\li720\\fi-360\\sb120\\sa120 The {\\b quick} brown {\\i\\cf1 fox} jumps over the "
        "{\\f1\\fs28 lazy} dog; caf\\'e9 {\\f2 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2} \\u8364? and {\\ul under} text.\\par\n";
    // Adds whole paragraphs only, so the text with its closing brace never exceeds the size asked
    // for, unless that is smaller than the header; then the document has no paragraphs.
    while (document.size() + paragraph.size() < bytes)
        document += paragraph;
    return document + "}";
}

size_t PlayOurs(const std::string& document) {
    size_t characters = 0;
    // A new port and counter for each play, so repeated runs do not add up.
    const udi::PortPtr port(UDICreatePort(new CountingPort(characters), {}));
    // Given the document's own memory and length, so the string must stay alive and unchanged
    // during the play.
    ArchiveCreator archive(document.data(), document.size());
    RTF_PLAYPARAMS params;
    params.port = port.get();
    params.stream = archive.GetStreamObject();
    bench::Require(RTF2UDI_PlayRTFFromFile(&params) == kRtfPlayed, "the reader failed");
    return characters;
}

const bench::Registration kText("rtf/text", [] {
    const std::string document = Document(20 << 20);
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the
    // X's.
    char path[] = "/tmp/vekgfx-rtf-XXXXXX";
    const int descriptor = mkstemp(path);
    bench::Require(descriptor >= 0, "no temporary file");
    // Only the name is needed from here on; the file itself stays.
    close(descriptor);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // unrtf opens the file.
    std::ofstream(path, std::ios::binary) << document;
    const std::string command = std::string("unrtf --text --nopict ") + path + " >/dev/null 2>&1";
    size_t characters = 0;
    int peerStatus = 0;
    const bench::Times times =
        bench::Compare([&] { characters = PlayOurs(document); }, [&] { peerStatus = std::system(command.c_str()); }, 3);
    // Removed before the checks, so that a failing one does not leave the file behind.
    std::remove(path);
    // Much of the document is markup, so a third of its size is a floor for the characters, not an
    // estimate.
    bench::Require(characters > document.size() / 3, "the reader wrote too little");
    bench::Require(peerStatus == 0, "unrtf failed");
    return times;
});

const bench::Registration kGrowth("rtf/growth", [] {
    const std::string large = Document(20 << 20);
    const std::string small = Document(2 << 20);
    size_t largeCharacters = 0;
    size_t smallCharacters = 0;
    const bench::Times times =
        bench::Compare([&] { largeCharacters = PlayOurs(large); }, [&] { smallCharacters = PlayOurs(small); });
    // The sizes differ tenfold, but the fixed header and whole paragraphs keep the ratio of
    // characters from being exactly ten; nine leaves room for that.
    bench::Require(largeCharacters > 9 * smallCharacters, "the documents are not of the sizes compared");
    return times;
});

/// A table of three-cell rows, each row defined before its cells or, late, after them.
std::string TableDocument(int rows, bool late) {
    // Three cells, their right edges at 2000, 4000 and 6000, to match the three texts below.
    const std::string definition =
        "\\trowd\\trgaph108\\clbrdrt\\brdrs\\clcbpat1\\cellx2000\\clbrdrb\\brdrs\\cellx4000\\cellx6000";
    const std::string cells = "\\pard\\intbl one\\cell {\\b two}\\cell three\\cell";
    std::string document =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}\n";
    for (int row = 0; row < rows; ++row)
        document += (late ? cells + definition : definition + cells) + "\\row\n";
    return document + "\\pard after\\par}";
}

// The cost of cells whose definitions come after their text, against the same table defined first.
const bench::Registration kLateCells("rtf/late-cells", [] {
    const std::string late = TableDocument(300, true);
    const std::string early = TableDocument(300, false);
    size_t lateCharacters = 0;
    size_t earlyCharacters = 0;
    const bench::Times times =
        bench::Compare([&] { lateCharacters = PlayOurs(late); }, [&] { earlyCharacters = PlayOurs(early); });
    // A row holds "one", "two" and "three", 11 characters, so 300 rows give 3300, and the "after"
    // behind the table takes the count above that.
    bench::Require(lateCharacters == earlyCharacters && lateCharacters > 300 * 11, "the tables differ");
    return times;
});

}  // namespace
