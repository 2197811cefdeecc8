// The PostScript page of a fill. Its procedure finds its parameters on the stack, the box as the current path and in
// Bbllx, Bblly, Bburx and Bbury, and a user space in thousandths of an inch.
#include "render/fill/postscript/fill_page.h"

#include <algorithm>

#include "vekgfx/core/fill.h"
#include "vekgfx/fill/user_functions.h"
#include "vekplatform/host/environment.h"
#include "vekplatform/memory/block.h"
#include "vekplatform/text/encoding.h"
#include "vekplatform/text/numbers.h"

namespace VekGfx {
namespace {

constexpr std::string_view kTitle =
    "%!PS-Adobe-3.0\r"
    "%%Creator: Pexor UDX complex object filter\r"
    "%%Title: PostScript fill\r";

// @E pops its four numbers in reverse order, and @P keeps the values in $Prm and the procedure's
// name in $Psn. DoPSFill scales by 72/1000, so 72 points become 1000 units, rounds the box outward
// in those units, pushes the values and runs the procedure by name.
constexpr std::string_view kProlog =
    "%%BeginResource: procset PSFillDict\r"
    "/PSFillDict 50 dict def PSFillDict begin\r"
    "/@E {/Bbury exch def /Bburx exch def /Bblly exch def /Bbllx exch def} bind def\r"
    "/@P {/$Psn exch def array astore /$Prm exch def} bind def\r"
    "/@MN {2 copy le {pop} {exch pop} ifelse} bind def\r"
    "/@MX {2 copy ge {pop} {exch pop} ifelse} bind def\r"
    "/InRange {3 -1 roll @MN @MX} bind def\r"
    "/wDstChck {2 1 roll dup 3 -1 roll eq {1 add} if} bind def\r"
    "/DoPSFill {save 72 1000 div dup matrix scale dup concat dup Bburx exch\r"
    "           Bbury exch itransform ceiling cvi /Bbury exch def ceiling cvi\r"
    "\t\t\t\t\t /Bburx exch def Bbllx exch Bblly exch itransform floor cvi\r"
    "\t\t\t\t\t /Bblly exch def floor cvi /Bbllx exch def $Prm aload pop\r"
    "           $Psn load exec restore newpath} bind def\r"
    "end\r"
    "%%EndResource\r"
    "%%BeginPage\r"
    "PSFillDict begin save\r"
    "0 setgray 0 setlinecap 0 setlinejoin 1 setlinewidth\r\n"
    "[] 0 setdash 10 setmiterlimit newpath\r\n";

// After the fill has run, restore and end undo the prolog's begin and save in reverse order.
constexpr std::string_view kEpilog = "DoPSFill\rrestore\rend\r%%EndPage\r%%Trailer\r";

// The table holds the name "Line width" without its blank. Wider lines are drawn wider still.
constexpr std::u16string_view kLineWidthName = u"Linewidth";
constexpr int kLineWidthAllowance = 8;

// In whole points, with one to spare on each side.
tagRECT PageBox(const tagRECT& box) {
    constexpr int64_t kPointsPerInch = 72;
    constexpr int64_t kUnitsPerInch = 254000;
    // A left edge of 0 gives 1079500 * 72 / 254000 = 306 points, and 305 after the margin. The
    // product is formed in 64 bits because it can exceed 32. Division drops the fraction, which
    // the margin of one point makes up for.
    const auto points = [](int64_t units, int64_t center) {
        return static_cast<int32_t>((units + center) * kPointsPerInch / kUnitsPerInch);
    };
    const auto [x, y] = kPostScriptPageCenter;
    // Top gets the added point and bottom the subtracted one because y runs upward, so the box
    // must come with its top above its bottom.
    return {points(box.left, x) - 1, points(box.top, y) + 1, points(box.right, x) + 1, points(box.bottom, y) - 1};
}

std::optional<std::string> CodeOf(uint16_t id) {
    const vek::OwnedBlock block(UFNGetPostScriptCode(id));
    const vek::LockedBlock locked(block.get());
    if (!locked)
        return std::nullopt;
    // The text follows a 16-bit field and has to end with a zero byte. The returned string is a
    // copy, made before the lock and the block are destroyed.
    return reinterpret_cast<const char*>(locked.bytes().data() + sizeof(uint16_t));
}

// The name that the code defines, without its slash.
std::string ProcedureName(uint16_t id) {
    char16_t key[kUserFunctionKeySize];
    const int length = UFNGetStringFromID(id, key);
    std::u16string_view name = length > 0 ? key + 1 : key;
    // ParameterLine writes its own slash, and two in a row would make PostScript look the name up
    // at once instead of pushing it.
    if (name.starts_with(u'/'))
        name.remove_prefix(1);
    return TamUtils::DataEncoding::AnsiEncode(name, IGLB_UILanguage().GetCodePage());
}

std::string ParameterLine(const TOV_PSFILL& fill) {
    // Zeroed, so a name that is not filled in stays empty and cannot match the line width.
    char16_t names[kUserFunctionMaxParameters][kUserFunctionNameSize]{};
    UFNGetParms(fill.functionId, nullptr, names);
    // The same clamped count goes out in front of the name, so that @P gathers exactly the values
    // pushed before it.
    const int count = std::clamp<int>(fill.parameterCount, 0, TOV_PSFILL::kMaxParameters);
    std::string line;
    for (int i = 0; i < count; ++i) {
        const int value = fill.parameters[i];
        // A line width of 3 is written as 11, while 1 and anything below it stay as they are.
        line += vek::Printf("%d ", names[i] == kLineWidthName && value > 1 ? value + kLineWidthAllowance : value);
    }
    return line + vek::Printf("%d /%s @P\r", count, ProcedureName(fill.functionId).c_str());
}

std::string PathOf(const tagRECT& box) {
    return vek::Printf("%d %d moveto\r%d %d lineto\r%d %d lineto\r%d %d lineto\r%d %d lineto\rclosepath\r", box.left,
                       box.top, box.right, box.top, box.right, box.bottom, box.left, box.bottom, box.left, box.top);
}

// What runs the procedure over the box, and whether the procedure was found. Without it, the program ends after the
// box.
std::pair<std::string, bool> ProgramOf(const TOV_PSFILL& fill, const tagRECT& pageBox) {
    // Left, bottom, right, top is the order that @E expects on the stack.
    std::string program = vek::Printf("%d %d %d %d @E\r", pageBox.left, pageBox.bottom, pageBox.right, pageBox.top);
    const std::optional<std::string> code = CodeOf(fill.functionId);
    // The line break after the code keeps the parameters from running into its last line, which
    // may be a comment.
    if (code)
        program += *code + "\r\n" + ParameterLine(fill) + PathOf(pageBox);
    return {std::move(program), code.has_value()};
}

}  // namespace

bool WritePostScriptFillProgram(const TOV_PSFILL& fill, const tagRECT& box, const TamUtils::Stream& stream) {
    const auto [program, known] = ProgramOf(fill, PageBox(box));
    // The write stands first so that the box goes out even when the procedure is unknown.
    return stream.Write(program) && known;
}

vek::ScopedTempFile WritePostScriptFillFile(const TOV_PSFILL& fill, const tagRECT& box) {
    TMPFILEID id = 0;
    const TamUtils::Stream stream = TMPCreateTmpFile(id);
    // Takes over the id as soon as it is set, so a failed write or an exception while the page is
    // built leaves the file to this object's destructor.
    vek::ScopedTempFile file(id);
    const tagRECT pageBox = PageBox(box);
    std::string page(kTitle);
    // Printf turns each doubled percent sign into one, so the line starts with two. It has to come
    // between the title and the prolog to stay among the header comments.
    page += vek::Printf("%%%%BoundingBox: %d %d %d %d\r", pageBox.left, pageBox.bottom, pageBox.right, pageBox.top);
    page += kProlog;
    page += ProgramOf(fill, pageBox).first;
    page += kEpilog;
    return stream.Write(page) ? std::move(file) : vek::ScopedTempFile();
}

}  // namespace VekGfx
