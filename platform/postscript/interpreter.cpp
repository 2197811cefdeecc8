// The page runs under a prolog whose painting operators print what they receive, one record a line:
//
//     @m x y   @l x y   @c x y x y x y   @h        the path, in document units
//     @g gray  @r r g b  @k c m y k                the colour, 0 to 1
//     @f  @e  @s width cap join miter              fill it, by either rule, or stroke it
//     @w  @x  @i                                   clip to it, by either rule; drop all clips
//     @q  @Q  @v level  @V level                   gsave, grestore, save, restore
//
// The page can print too, so the records are read as untrusted text.
#include "vekplatform/postscript/interpreter.h"

#include <algorithm>

#include "postscript/child_process.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/text/numbers.h"

namespace vek::postscript {
namespace {

// The device draws nothing; its resolution sets the precision of paths. -K limits the memory, in kilobytes.
constexpr const char* kArguments[] = {"gs",    "-q",    "-dSAFER",  "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage",
                                      "-r720", "-g8x8", "-K524288", "-"};
// Even a safe interpreter may use its temporary folder, where other programs keep the user's files. It gets none.
constexpr const char* kEnvironment[] = {"TMPDIR=/dev/null"};

constexpr std::string_view kProlog = R"(
32 dict begin
/digits 32 string def
/units 72 254000 div dup matrix scale matrix defaultmatrix matrix concatmatrix def
% numbers count (tag) record -
/record {print -1 1 {-1 roll ( ) print //digits cvs print} for (\n) print} bind def
% Reals print with six digits, too few for coordinates.
/points {print -1 1 {-1 roll ( ) print round cvi //digits cvs print} for (\n) print} bind def
/tell {0 exch //record exec} bind def
/path {
  gsave //units setmatrix
  {2 (\n@m) //points exec} {2 (@l) //points exec} {6 (@c) //points exec} {(@h) //tell exec} pathforall
  grestore
} bind def
/color {
  currentcolorspace 0 get
  dup /Pattern eq {unsupported} if
  dup /DeviceGray eq {pop currentgray 1 (@g)} {
    /DeviceCMYK eq {currentcmykcolor 4 (@k)} {currentrgbcolor 3 (@r)} ifelse
  } ifelse //record exec
} bind def
/paint {//path exec //color exec //record exec newpath} bind def
% Whether the pen is round on the page: the matrix only turns, mirrors and scales evenly.
/roundPen {
  1 0 dtransform 0 1 dtransform
  4 copy 3 -1 roll mul 3 1 roll mul add abs 5 1 roll
  dup mul exch dup mul add 3 1 roll dup mul exch dup mul add
  2 copy sub abs 3 1 roll add 1e-4 mul 3 1 roll add ge
} bind def
/pen {
  currentdash pop length 0 eq //roundPen exec and {
    currentlinewidth 0 dtransform //units idtransform dup mul exch dup mul add sqrt
    currentlinecap currentlinejoin currentmiterlimit 4 (@s)
  } {strokepath 0 (@f)} ifelse //paint exec
} bind def
/rectangle {4 2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath} bind def
/rectangles {
  newpath dup type /arraytype eq {
    0 4 2 index length 4 sub {1 index exch 4 getinterval aload pop //rectangle exec} for pop
  } {//rectangle exec} ifelse
} bind def
% (text) extraX extraY code everyX everyY glyphs -
/glyphs {
  6 array astore gsave
  dup 0 get {
    dup 1 string dup 0 4 -1 roll put currentpoint newpath moveto true charpath currentpoint
    0 (@f) //paint exec moveto
    1 index 3 get eq {dup 1 2 getinterval aload pop rmoveto} if
    dup 4 2 getinterval aload pop rmoveto
  } forall pop currentpoint grestore moveto
} bind def

userdict <<
  /fill {0 (@f) //paint exec} bind
  /eofill {0 (@e) //paint exec} bind
  /stroke //pen
  /rectfill {gsave //rectangles exec 0 (@f) //paint exec grestore} bind
  /rectstroke {gsave //rectangles exec //pen exec grestore} bind
  /show {0 0 -1 0 0 //glyphs exec} bind
  /ashow {0 0 -1 6 -2 roll //glyphs exec} bind
  /widthshow {4 1 roll 0 0 //glyphs exec} bind
  /awidthshow {6 1 roll //glyphs exec} bind
  /clip {//path exec (@w) //tell exec} bind
  /eoclip {//path exec (@x) //tell exec} bind
  /rectclip {//rectangles exec //path exec (@w) //tell exec newpath} bind
  /initclip {(@i) //tell exec} bind
  /gsave {gsave (\n@q) //tell exec} bind
  /grestore {grestore (\n@Q) //tell exec} bind
  /save {vmstatus pop pop 1 (\n@v) //record exec save} bind
  /restore {restore vmstatus pop pop 1 (\n@V) //record exec} bind
  [/image /imagemask /colorimage /shfill /kshow /xshow /yshow /xyshow /glyphshow /ufill /ueofill /ustroke]
    {{unsupported}} forall
>> end {2 index 3 1 roll put} forall pop
0.5 setflat
)";

class RecordReader {
public:
    Page Read(std::string_view text);

private:
    struct SavedState {
        int clip;
        std::optional<int32_t> saveLevel;  ///< Nothing for a gsave.
    };

    void Apply(char tag);
    double Number() { return ConsumeDouble(m_operands).value_or(0); }
    tagPOINT Point() { return {Round(Number()), Round(Number())}; }
    uint8_t Level(double full) { return Round<uint8_t>(std::clamp(Number(), 0.0, 1.0) * full); }
    int Style() { return std::clamp(Round(Number()), 0, 2); }
    void ReadColor(char tag);
    void ReadCubic();
    VekCrv::Polycurve TakePath(bool close);
    void AddMark(std::optional<Pen> pen, bool evenOdd);
    void AddClip(bool evenOdd);
    void GRestore();
    void Restore(int32_t level);

    Page m_page;
    std::string_view m_operands;
    VekCrv::Polycurve m_path;
    CLR_COLORSPEC m_color = CLR_COLORSPEC::MakeGRAY(0);
    int m_clip = kUnclipped;
    std::vector<SavedState> m_saved;
};

Page RecordReader::Read(std::string_view text) {
    while (!text.empty()) {
        const std::string_view line = text.substr(0, text.find('\n'));
        text.remove_prefix(std::min(line.size() + 1, text.size()));
        if (line.size() >= 2 && line[0] == '@') {
            m_operands = line.substr(2);
            Apply(line[1]);
        }
    }
    return std::move(m_page);
}

void RecordReader::Apply(char tag) {
    switch (tag) {
        case 'm': return m_path.MoveTo(Point());
        case 'l': return m_path.LineTo(Point());
        case 'c': return ReadCubic();
        case 'h': return m_path.CloseLastSubpathWithOptionalLine();
        case 'g':
        case 'r':
        case 'k': return ReadColor(tag);
        case 'f':
        case 'e': return AddMark(std::nullopt, tag == 'e');
        case 's': return AddMark(Pen{Round(Number()), Style(), Style(), Number()}, false);
        case 'w':
        case 'x': return AddClip(tag == 'x');
        case 'i': m_clip = kUnclipped; return;
        case 'q': return m_saved.push_back({m_clip, std::nullopt});
        case 'v': return m_saved.push_back({m_clip, Round(Number())});
        case 'Q': return GRestore();
        case 'V': return Restore(Round(Number()));
        default: return;  // Any other tag is skipped.
    }
}

void RecordReader::ReadColor(char tag) {
    constexpr double kFullLight = 255;
    constexpr double kFullInk = 100;
    const double full = tag == 'k' ? kFullInk : kFullLight;
    const uint8_t levels[] = {Level(full), Level(full), Level(full), Level(full)};
    if (tag == 'g')
        m_color = CLR_COLORSPEC::MakeGRAY(levels[0]);
    else if (tag == 'r')
        m_color = CLR_COLORSPEC::MakeRGB(levels[0], levels[1], levels[2]);
    else
        m_color = CLR_COLORSPEC::MakeCMYK(levels[0], levels[1], levels[2], levels[3]);
}

void RecordReader::ReadCubic() {
    const tagPOINT points[] = {Point(), Point(), Point()};
    m_path.CubicTo(points[0], points[1], points[2]);
}

// Without the moves that lead nowhere.
VekCrv::Polycurve RecordReader::TakePath(bool close) {
    VekCrv::Polycurve path;
    for (const Subpath& subpath : Subpaths(m_path)) {
        if (subpath.hasSegments())
            path.PushBack(subpath);
    }
    m_path.Clear();
    if (close)
        path.CloseOpenSubpaths();
    return path;
}

void RecordReader::AddMark(std::optional<Pen> pen, bool evenOdd) {
    if (VekCrv::Polycurve path = TakePath(!pen); !path.empty())
        m_page.marks.push_back({std::move(path), m_color, pen, evenOdd, m_clip});
}

void RecordReader::AddClip(bool evenOdd) {
    m_page.clips.push_back({TakePath(true), evenOdd, m_clip});
    m_clip = static_cast<int>(m_page.clips.size()) - 1;
}

// The state of a save is brought back, but stays on the stack.
void RecordReader::GRestore() {
    if (m_saved.empty())
        return;
    m_clip = m_saved.back().clip;
    if (!m_saved.back().saveLevel)
        m_saved.pop_back();
}

void RecordReader::Restore(int32_t level) {
    for (bool found = false; !found && !m_saved.empty(); m_saved.pop_back()) {
        m_clip = m_saved.back().clip;
        found = m_saved.back().saveLevel == level;
    }
}

}  // namespace

std::optional<Page> Interpret(std::u16string_view path, const Limits& limits) {
    const TamUtils::Stream file = TamUtils::FileStream::OpenForRead(path);
    std::vector<uint8_t> page;
    if (!file || !file.ReadToEnd(page))
        return std::nullopt;
    std::string program(kProlog);
    program.append(page.begin(), page.end());
    const std::optional<std::string> records = RunFilter(kArguments, kEnvironment, program, limits);
    return records ? std::optional(RecordReader().Read(*records)) : std::nullopt;
}

}  // namespace vek::postscript
