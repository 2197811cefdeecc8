// The page runs under a prolog whose painting operators print what they receive, one record a line:
//
//     @m x y   @l x y   @c x y x y x y   @h        the path, in document units
//     @g gray  @r r g b  @k c m y k                the colour, 0 to 1
//     @f  @e  @s width cap join miter              fill it, by either rule, or stroke it
//     @w  @x  @i                                   clip to it, by either rule; drop all clips
//     @q  @Q  @v level  @V level                   gsave, grestore, save, restore
//     @p n count colour...                         the palette of the next image: colours of n components, 0 to 255
//     @N count (name c m y k)...                   the spot inks of the next image: names in hex, inks 0 to 255
//     @I samples width height interpolate mask a b c d e f       an image, and the matrix that places it
//     @B bytes                                     that many bytes of its next rows follow the line
//     @J                                           the image is whole
//     @F radial n count x0 y0 x1 y1 x2 y2 (at colour)...    a blend between colours of n components: along a line
//                                                  from the first point to the second, or round the first
//
// An image is drawn by the interpreter itself, a band of rows at a time, into a raster of the image's own grid, and
// the rows of that raster are printed: so every kind of source, sample depth, decoding and colour space comes out as
// grey, RGB, CMYK inks, amounts of spot inks, indices into a palette or a stencil. The inks come as two rasters of
// each band, the first three inks as RGB and then black as grey; spot inks as a grey raster for each. Shadings, shading
// patterns, tiling patterns of too many cells, images with a mask of their own on another grid than their samples, and
// image masks in a pattern colour are drawn the same way at the page's resolution; other tiling patterns paint as the
// marks of their cells. Images that leave a masking colour unpainted, or whose mask lies on their own grid, are drawn
// on that grid, as grey or RGB. Which pixels they painted follows either from a second picture over black, where the
// pixels that differ are those that were not painted (mask 1), or, for a shading of a function, from a one-bit picture
// of the same shading in black (mask 2).
//
// The page can print too, so the records are read as untrusted text, and no claimed size is believed before the
// bytes for it have come.
#include "vekplatform/postscript/interpreter.h"

#include <algorithm>
#include <charconv>

#include "postscript/child_process.h"
#include "vekplatform/color/fountain_colors.h"
#include "vekplatform/io/stream.h"
#include "vekplatform/math/rounding.h"
#include "vekplatform/text/numbers.h"

namespace vek::postscript {
namespace {

// The device draws nothing; its resolution sets the precision of paths, and its size, a letter page, that of the
// clip that a page starts with. -K limits the memory, in kilobytes. The program is named as a file, which is read in
// blocks, where "-" would be read a byte at a time.
constexpr const char* kArguments[] = {"gs",    "-q",          "-dSAFER",  "-dBATCH",   "-dNOPAUSE", "-sDEVICE=nullpage",
                                      "-r720", "-g6120x7920", "-K524288", "/dev/stdin"};

// The rows of an image travel in bands of about this size.
constexpr size_t kBandBytes = size_t{1} << 20;
// A record's line is never longer than this.
constexpr size_t kLongestLine = size_t{1} << 16;
// A band is never larger than this: the one the child sends for a row of the widest image it may draw.
constexpr size_t kMaxBandBytes = size_t{64} << 20;
// Even a safe interpreter may use its temporary folder, where other programs keep the user's files. It gets none.
constexpr const char* kEnvironment[] = {"TMPDIR=/dev/null"};

// Order matters in this text. A name written with two slashes is replaced by its value while it is
// scanned, so a helper must be defined above its first use, and a page that later defines the same
// name does not change what the helpers call. A procedure that calls itself cannot be written so,
// which is why functionChecks keeps one in a dictionary. The last lines copy the interpreter's own
// operators into plain before userdict receives the replacements, so that what is painted inside a
// raster paints there and prints no records.
constexpr std::string_view kProlog = R"(
/digits 32 string def
/units 72 254000 div dup matrix scale matrix defaultmatrix matrix concatmatrix def
/toDocument //units matrix invertmatrix def
/realFill /fill load def
/realEofill /eofill load def
/realStroke /stroke load def
/realImage /image load def
/realImagemask /imagemask load def
/imageOperators [/image load /imagemask load] def
/realShfill /shfill load def
/realMakepattern /makepattern load def
/patterns 16 dict def
% The operators themselves, for what runs inside a picture of its own.
/plain 48 dict def
/min {2 copy gt {exch} if pop} bind def
/max {2 copy lt {exch} if pop} bind def
% numbers count (tag) record -
/record {print -1 1 {-1 roll ( ) print //digits cvs print} for (\n) print} bind def
% Reals print with six digits, too few for coordinates.
/points {print -1 1 {-1 roll ( ) print round cvi //digits cvs print} for (\n) print} bind def
% x -> -, as " x" with six decimals
/exact {
  ( ) print dup 0 lt {(-) print neg} if 2e9 //min exec
  dup floor exch 1 index sub 1e6 mul round cvi
  dup 1000000 ge {pop 1 add 0} if
  exch cvi //digits cvs print (.) print 1000000 add //digits cvs 1 6 getinterval print
} bind def
/tell {0 exch //record exec} bind def
/path {
  gsave //units setmatrix
  {2 (\n@m) //points exec} {2 (@l) //points exec} {6 (@c) //points exec} {(@h) //tell exec} pathforall
  grestore
} bind def
/patterned {currentcolorspace 0 get /Pattern eq} bind def
/color {
  currentcolorspace 0 get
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
/header {
  (\n@I) print {( ) print //digits cvs print} forall {//exact exec} forall (\n) print
} bind def
/band {(\n@B ) print dup //digits cvs print (\n) print} bind def
% The pixels of a device. device firstRow rowCount rowBytes -
/scanlines {
  string 3 1 roll 1 index add 1 sub 1 exch {3 copy exch copyscanlines print pop} for pop pop
} bind def
/pathBox {gsave //units setmatrix pathbbox grestore} bind def
% A cell starts in the graphics state of `makepattern` but for its matrix, clip and path; an uncoloured one keeps the
% colour given with the pattern.  state coloured -
/cellState {
  12 dict begin /@colored exch def
  gsave setgstate
  /@width currentlinewidth def /@cap currentlinecap def /@join currentlinejoin def /@miter currentmiterlimit def
  /@dash [currentdash] def /@flat currentflat def /@adjust currentstrokeadjust def /@font currentfont def
  /@space currentcolorspace def /@color [currentcolor] def
  grestore
  @width setlinewidth @cap setlinecap @join setlinejoin @miter setmiterlimit @dash aload pop setdash @flat setflat
  @adjust setstrokeadjust /@font load type /dicttype eq {@font setfont} if
  @colored {@space setcolorspace @color aload pop setcolor} if
  end
} bind def
% Paints what `op` paints as an image at the device's resolution over the area that it may reach. Which pixels it
% paints comes from `coverage` when that is a procedure, which paints them black; otherwise from a second picture over
% black, the pixels that differ being those that were not painted.  op usesPath area(proc or false) coverage -
/rasterize {
  28 dict begin
  /@coverage exch def /@area exch def /@usesPath exch def /@op exch def
  /@onPage matrix currentmatrix //toDocument matrix concatmatrix def
  /@box [gsave clippath //units setmatrix pathbbox grestore] def
  /@narrow {
    aload pop 4 array astore /@more exch def
    [@box 0 get @more 0 get //max exec @box 1 get @more 1 get //max exec
     @box 2 get @more 2 get //min exec @box 3 get @more 3 get //min exec] /@box exch def
  } bind def
  //vekArea @narrow
  /@area load type /booleantype ne {[/@area load stopped {0 0 0 0} if] @narrow} if
  gsave clippath //units setmatrix {false upath} stopped {[]} if /@clipPath exch def grestore
  @usesPath {gsave //units setmatrix {false upath} stopped {[]} if grestore} {[]} ifelse /@pagePath exch def
  //patterned exec {
    [currentcolor] dup length 1 sub get //patterns exch get aload pop
    /@cellState exch def /@cellMatrix exch def /@cell exch def
  } if
  % Pixels are counted from the corner of the area, as those of the port are.
  /@x //vekArea 0 get def /@y //vekArea 1 get def
  @box aload pop
  @y sub //vekDotsPerUnit mul ceiling cvi /@top exch def @x sub //vekDotsPerUnit mul ceiling cvi /@right exch def
  @y sub //vekDotsPerUnit mul floor cvi /@bottom exch def @x sub //vekDotsPerUnit mul floor cvi /@left exch def
  /@width @right @left sub def /@height @top @bottom sub def
  /@covers /@coverage load type /booleantype ne def
  /@whole /@coverage load true eq def
  /@maskBytes @whole {0} {@covers {@width 7 add 8 idiv} {@width 3 mul} ifelse} ifelse def
  % device background op -
  /@pass {
    /@paint exch def
    gsave exch setdevice
    gsave setgray 0 0 @width @rows rectfill grestore
    @toBand setmatrix newpath /@clipPath load length 0 gt {/@clipPath load uappend clip} if newpath
    //patterned exec {
      [currentcolor] dup dup length 1 sub @cell
      gsave @cellState @cell /PaintType 2 copy known {get 1 eq} {pop pop false} ifelse //cellState exec
      @cellMatrix //plain begin //realMakepattern exec end grestore put aload pop setcolor
    } if
    /@pagePath load length 0 gt {/@pagePath load uappend} if
    @onPage @toBand matrix concatmatrix setmatrix
    /@paint load currentdict end //plain begin exch exec end begin
    grestore
  } bind def
  @width 0 gt @height 0 gt and {
    @width 3 mul @maskBytes add @height mul //vekMaxBytes gt {/rasterize cvx /limitcheck signalerror} if
    /@rows //vekBandBytes @width 3 mul @maskBytes add idiv 1 //max exec @height //min exec def
    /@pixels matrix @width @rows null makeimagedevice def
    /@mask @whole {null} {matrix @width @rows @covers {<ff00>} {null} ifelse makeimagedevice} ifelse def
    [1 //vekDotsPerUnit div 0 0 1 //vekDotsPerUnit div @left //vekDotsPerUnit div @x add
     @bottom //vekDotsPerUnit div @y add]
    [3 @width @height 0 @whole {0} {@covers {2} {1} ifelse} ifelse] //header exec
    0 @rows @height 1 sub {
      /@first exch def
      /@span @rows @height @first sub //min exec def
      /@toBand [//vekDotsPerUnit 0 0 //vekDotsPerUnit @x //vekDotsPerUnit mul @left add neg
                @y //vekDotsPerUnit mul @bottom add @first add neg] def
      @pixels 1 /@op load @pass
      @whole not {@mask @covers {1 /@coverage load} {0 /@op load} ifelse @pass} if
      @span @width 3 mul @maskBytes add mul //band exec pop
      @pixels 0 @span @width 3 mul //scanlines exec
      @whole not {@mask 0 @span @maskBytes //scanlines exec} if
    } for
    (\n@J\n) print
  } if
  end
} bind def
% A tiling pattern paints as the marks of its cells while the area holds no more cells than this; beyond, as pixels.
/mostCells 100000 def
% Paints the current path, by either rule, with the current tiling pattern: the marks of each cell that meets the
% area, under the clip of the path and of the cell's box. False, having painted nothing, for a pattern of another kind
% or of too many cells.  evenOdd - bool
/tiles {
  40 dict begin
  /@evenOdd exch def
  /@color [currentcolor] def
  //patterns @color dup length 1 sub get get aload pop /@state exch def /@toDocument exch def /@cell exch def
  /@ok @cell /PatternType get 1 eq def
  /@empty true def
  @ok {
    /@narrow {
      aload pop 4 array astore /@more exch def
      /@box [@box 0 get @more 0 get //max exec @box 1 get @more 1 get //max exec
             @box 2 get @more 2 get //min exec @box 3 get @more 3 get //min exec] def
    } def
    gsave //units setmatrix [{pathbbox} stopped {0 0 0 0} if] grestore dup length 4 sub 4 getinterval /@box exch def
    [gsave clippath //units setmatrix pathbbox grestore] @narrow
    //vekArea @narrow
    /@empty @box 0 get @box 2 get ge @box 1 get @box 3 get ge or def
    % The area in the cell's space.
    /@toCell @toDocument matrix invertmatrix def
    /@x0 1e30 def /@y0 1e30 def /@x1 -1e30 def /@y1 -1e30 def
    [0 1 0 3 2 1 2 3] /@corners exch def
    0 2 6 {
      @corners exch 2 getinterval {@box exch get} forall @toCell transform
      dup @y0 //min exec /@y0 exch def @y1 //max exec /@y1 exch def
      dup @x0 //min exec /@x0 exch def @x1 //max exec /@x1 exch def
    } for
    @cell /BBox get aload pop /@t exch def /@r exch def /@b exch def /@l exch def
    /@bl @l @r //min exec def /@br @l @r //max exec def /@bb @b @t //min exec def /@bt @b @t //max exec def
    % The cells lie a step apart whichever way the steps point.
    /@xs @cell /XStep get abs def /@ys @cell /YStep get abs def
    /@ok @xs 0 gt @ys 0 gt and @cell /PaintType get 2 eq {currentcolorspace length 1 gt and} if def
  } if
  @ok @empty not and {
    /@i0 @x0 @br sub @xs div floor 1 add def /@i1 @x1 @bl sub @xs div ceiling 1 sub def
    /@j0 @y0 @bt sub @ys div floor 1 add def /@j1 @y1 @bb sub @ys div ceiling 1 sub def
    /@ok @i1 @i0 sub 1 add 0 //max exec @j1 @j0 sub 1 add 0 //max exec mul //mostCells le def
  } if
  @ok @empty not and {
    /@uncolored @cell /PaintType get 2 eq def
    @uncolored {/@under currentcolorspace 1 get def /@components @color 0 @color length 1 sub getinterval def} if
    /@cellToDevice @toDocument //units matrix concatmatrix def
    gsave (\n@q) //tell exec
    //path exec @evenOdd {(@x)} {(@w)} ifelse //tell exec @evenOdd {eoclip} {clip} ifelse newpath
    @j0 cvi 1 @j1 cvi {
      /@j exch def
      @i0 cvi 1 @i1 cvi {
        /@i exch def
        gsave (\n@q) //tell exec
        @cellToDevice setmatrix @i @xs mul @j @ys mul translate
        newpath @bl @bb moveto @br @bb lineto @br @bt lineto @bl @bt lineto closepath
        //path exec (@w) //tell exec clip newpath
        @state @uncolored not //cellState exec
        @uncolored {@under setcolorspace @components aload pop setcolor} if
        @cell currentdict end exch dup /PaintProc get exec begin
        grestore (\n@Q) //tell exec
      } for
    } for
    grestore (\n@Q) //tell exec
  } if
  @ok end
} bind def
/paintFill {
  //patterned exec {
    false //tiles exec {newpath} {{//realFill exec} true //pathBox false //rasterize exec newpath} ifelse
  } {0 (@f) //paint exec} ifelse
} bind def
/paintEofill {
  //patterned exec {
    true //tiles exec {newpath} {{//realEofill exec} true //pathBox false //rasterize exec newpath} ifelse
  } {0 (@e) //paint exec} ifelse
} bind def
/pen {
  //patterned exec {
    gsave strokepath false //tiles exec grestore {newpath} {
      {//realStroke exec} true {gsave strokepath //units setmatrix pathbbox grestore} false //rasterize exec newpath
    } ifelse
  } {
    currentdash pop length 0 eq //roundPen exec and {
      currentlinewidth 0 dtransform //units idtransform dup mul exch dup mul add sqrt
      currentlinecap currentlinejoin currentmiterlimit 4 (@s)
    } {strokepath 0 (@f)} ifelse //paint exec
  } ifelse
} bind def
/rectangle {4 2 roll moveto 1 index 0 rlineto 0 exch rlineto neg 0 rlineto closepath} bind def
/rectangles {
  newpath dup type /arraytype eq {
    0 4 2 index length 4 sub {1 index exch 4 getinterval aload pop //rectangle exec} for pop
  } {//rectangle exec} ifelse
} bind def
/grays 256 string def 0 1 255 {//grays exch dup put} for
% A procedure that answers the source's data one row at a time, and fails when the data end first.  source bytes - proc
/rowReader {
  8 dict begin
  /@row exch string def /@source exch def /@buffer () def
  /@more /@source load type /stringtype eq {{/@source load}} {{/@source load currentdict end exch exec exch begin}} ifelse def
  currentdict
  /@source load type /filetype eq {
    {/@source load @row readstring not {/image cvx /rangecheck signalerror} if}
  } {
    {
      0 {
        dup @row length ge {exit} if
        @buffer length 0 eq {/@buffer @more def @buffer length 0 eq {/image cvx /rangecheck signalerror} if} if
        @buffer length @row length 2 index sub //min exec
        @row 2 index @buffer 0 4 index getinterval putinterval
        /@buffer @buffer 2 index @buffer length 1 index sub getinterval def add
      } loop pop @row
    }
  } ifelse
  end
  [3 1 roll /begin cvx exch /exec cvx /end cvx] cvx
} bind def
% The rows of a band from one source.  reader rows rowBytes - string
/bandOf {
  dup 3 -1 roll mul string
  0 2 index 2 index length 1 sub {1 index exch 4 index exec putinterval} for
  3 1 roll pop pop
} bind def
% The same from each of several sources.  readers rows rowBytes multiple - data
/bandsOf {
  {[4 1 roll 3 -1 roll {2 index 2 index //bandOf exec 3 1 roll} forall pop pop]} {//bandOf exec} ifelse
} bind def
% The inks of a CMYK image, as the components of an RGB or a grey raster: cyan, magenta and yellow, then black.
/threeInks [/DeviceN [/VekCyan /VekMagenta /VekYellow /VekBlack] /DeviceRGB {pop}] def
/blackInk [/DeviceN [/VekCyan /VekMagenta /VekYellow /VekBlack] /DeviceGray {4 1 roll pop pop pop}] def
/inkSlots << /Cyan 0 /Magenta 1 /Yellow 2 /Black 3 >> def
% Which of the four inks the components of a Separation or DeviceN space of process inks are: an array of 0 to 3, or
% null for another space.  space - slots
/processInks {
  dup 0 get dup /Separation eq {pop [exch 1 get]} {/DeviceN eq {1 get} {pop null} ifelse} ifelse
  dup null ne {
    [exch {//inkSlots exch 2 copy known {get} {pop pop -1} ifelse} forall]
    true 1 index {0 ge and} forall not {pop null} if
  } if
} bind def
% The four inks of such components.  components slots - c m y k
/spread {
  [0 0 0 0] 3 1 roll
  0 1 2 index length 1 sub {
    2 index 1 index get 2 index 2 index get exch 5 index 3 1 roll put pop
  } for
  pop pop aload pop
} bind def
% A space that draws the components of such a space as RGB of their first three inks, or as grey of their black.
% names slots black - space
/inksOf {
  4 dict begin
  /@black exch def /@slots exch def /@names exch def
  [/DeviceN @names @black {/DeviceGray} {/DeviceRGB} ifelse
   [@names length /array load /astore load @slots //spread /exec load
    @black {4 1 /roll load /pop load /pop load /pop load} {/pop load} ifelse] cvx]
  end
} bind def
% The spot inks of a Separation or DeviceN space whose tint transform prints them as CMYK as the port prints spot inks:
% a tint of an ink as that much of each process ink of its solid tint, and over each other so that of each process ink
% what the inks leave uncovered multiplies. The transform is tried at every level of each ink alone and at mixtures of
% them. An array of [name c m y k] for each ink, its inks from 0 to 1, or null for another space.  space - inks
/mostSpots 8 def
/spotInks {
  16 dict begin
  /@space exch def /@ok false def
  @space 0 get dup /Separation eq {pop [@space 1 get]} {/DeviceN eq {@space 1 get} {null} ifelse} ifelse
  /@names exch def
  @names null ne {
    /@n @names length def
    /@ok @space 2 get /DeviceCMYK eq @n 1 ge and @n //mostSpots le and def
    @names {
      dup type dup /nametype eq exch /stringtype eq or {
        dup length dup 1 lt exch 1024 gt or exch //inkSlots 1 index known exch dup /All eq exch /None eq or or or
      } {pop true} ifelse
      {/@ok false def} if
    } forall
  } if
  @ok {
    % amounts - cmyk, what the transform prints
    /@prints {
      mark exch aload pop @space 3 get stopped {cleartomark /@ok false def [0 0 0 0]} {
        counttomark 4 eq {4 array astore exch pop} {cleartomark /@ok false def [0 0 0 0]} ifelse
      } ifelse
      dup {
        dup type dup /realtype ne exch /integertype ne and {pop -1} if dup 0 lt exch 1 gt or {/@ok false def} if
      } forall
    } def
    /@solids [0 1 @n 1 sub {@n array 0 1 @n 1 sub {1 index exch 0 put} for dup 3 -1 roll 1 put @prints} for] def
    % amounts - cmyk, what the port prints
    /@model {
      /@amounts exch def
      [0 1 3 {
        /@c exch def
        1 0 1 @n 1 sub {dup @amounts exch get exch @solids exch get @c get mul 1 exch sub mul} for 1 exch sub
      } for]
    } def
    % Within half a level of 255.  amounts -
    /@try {
      dup @prints exch @model 0 1 3 {2 copy get 3 index 2 index get sub abs 0.0021 gt {/@ok false def} if pop} for
      pop pop
    } def
    0 1 @n 1 sub {
      /@i exch def
      1 1 254 {255 div @n array 0 1 @n 1 sub {1 index exch 0 put} for dup @i 4 -1 roll put @try} for
    } for
    @n 1 gt {
      1 1 1 @n bitshift 1 sub {
        /@mask exch def [0 1 @n 1 sub {1 exch bitshift @mask and 0 ne {1} {0} ifelse} for] @try
      } for
      [1 1 @n {@n 1 add div} for] @try
    } if
  } if
  @ok {[0 1 @n 1 sub {dup @names exch get exch @solids exch get aload pop 5 array astore} for]} {null} ifelse
  end
} bind def
% A space of such inks that draws the amount of one of them as grey.  names index - space
/spotSpace {
  2 dict begin
  /@i exch def /@names exch def
  [/DeviceN @names /DeviceGray [@names length /array load /astore load @i /get load] cvx]
  end
} bind def
% "\n@N count", then for each ink its name in hex and its inks from 0 to 255.  inks -
/printSpots {
  (\n@N ) print dup length //digits cvs print
  {
    aload pop 5 -1 roll dup type /nametype eq {dup length string cvs} if
    ( ) print {256 add 16 //digits cvrs 1 2 getinterval print} forall
    4 array astore {( ) print 255 mul round cvi //digits cvs print} forall
  } forall
  (\n) print
} bind def
% Draws an image of type 1 row band by row band in a device of its own size, and prints its pixels. An indexed image
% is drawn as its indices, after its palette in the colours of its base. A CMYK image, or one in a Separation or DeviceN
% space of process inks, is drawn twice from each band of its data, as its first three inks and as its black, and
% both rasters are printed.
% An image of spot inks is drawn once for each ink, as the amounts of that ink.
% dictionary samples(0 stencil, 1 gray, 2 indexed, 3 RGB, 4 CMYK, 5 spot inks) -
/sampled {
  24 dict begin
  /@samples exch def /@image exch dup length dict copy def
  @samples 5 eq {/@spots currentcolorspace //spotInks exec def} if
  /@channels @samples 2 eq {1} {@samples 5 eq {@spots length} {@samples} ifelse} ifelse def
  @image /ImageType get 1 ne {/image cvx /rangecheck signalerror} if
  /@width @image /Width get cvi def /@height @image /Height get cvi def
  /@bits @image /BitsPerComponent get cvi def
  /@components @samples 0 eq {1} {@image /Decode get length 2 idiv} ifelse def
  /@multiple @image /MultipleDataSources 2 copy known {get} {pop pop false} ifelse def
  @width 0 le @height 0 le or {/image cvx /rangecheck signalerror} if
  @width @height mul @samples 0 eq {8 div} {@channels mul} ifelse //vekMaxBytes gt {/image cvx /limitcheck signalerror} if
  @width @bits mul @multiple not {@components mul} if 8 div ceiling cvi /@rowBytes exch def
  /@pixelBytes @samples 0 eq {@width 7 add 8 idiv} {@width @channels mul} ifelse def
  /@toPage @image /ImageMatrix get matrix invertmatrix matrix currentmatrix matrix concatmatrix
    //toDocument matrix concatmatrix def
  /@interpolate @image /Interpolate 2 copy known {get} {pop pop false} ifelse {1} {0} ifelse def
  @image /DataSource 2 copy get
    @multiple {[exch {@rowBytes //rowReader exec} forall]} {@rowBytes //rowReader exec} ifelse put
  /@rows //vekBandBytes @pixelBytes idiv 1 //max exec @height //min exec def
  /@device matrix @width @rows @samples 0 eq {<ff00>} {@channels 1 eq @samples 5 eq or {//grays} {null} ifelse} ifelse
    makeimagedevice def
  @samples 5 eq {
    /@readers @image /DataSource get def
    /@names currentcolorspace dup 0 get /Separation eq {1 get 1 array astore} {1 get} ifelse def
    /@spotSpaces [0 1 @channels 1 sub {@names exch //spotSpace exec} for] def
    @spots //printSpots exec
  } if
  @samples 4 eq {
    /@readers @image /DataSource get def /@black matrix @width @rows //grays makeimagedevice def
    currentcolorspace //processInks exec dup null eq {pop /@threeSpace //threeInks def /@blackSpace //blackInk def} {
      currentcolorspace dup 0 get /Separation eq {[exch 1 get]} {1 get} ifelse exch
      2 copy false //inksOf exec /@threeSpace exch def true //inksOf exec /@blackSpace exch def
    } ifelse
  } if
  @samples 0 eq {//color exec} if
  @samples 2 eq {
    /@space currentcolorspace def /@last @space 2 get cvi def
    /@inks @space 1 get /DeviceCMYK eq def /@n @inks {4} {3} ifelse def
    (\n@p ) print @n //digits cvs print ( ) print @last 1 add //digits cvs print
    0 1 @last {
      gsave @space setcolorspace setcolor @inks {currentcmykcolor} {currentrgbcolor} ifelse grestore
      @n array astore {( ) print 255 mul round cvi //digits cvs print} forall
    } for
    (\n) print
    /@indices [/Indexed /DeviceGray @last //grays 0 @last 1 add getinterval] def
  } if
  @toPage [@samples @width @height @interpolate 0] //header exec
  0 @rows @height 1 sub {
    /@first exch def
    /@span @rows @height @first sub //min exec def
    @image /Height @span put @image /ImageMatrix [1 0 0 1 0 0] put
    @samples 5 eq {
      @image /DataSource /@readers load @span @rowBytes @multiple currentdict end 5 1 roll //bandsOf exec exch begin put
      @span @pixelBytes mul //band exec pop
      @spotSpaces {
        gsave @device setdevice erasepage setcolorspace
        @image //imageOperators 0 get currentdict end 3 1 roll exec begin grestore
        @device 0 @span @width //scanlines exec
      } forall
    } {
    @samples 4 eq {
      @image /DataSource /@readers load @span @rowBytes @multiple currentdict end 5 1 roll //bandsOf exec exch begin put
      gsave @device setdevice erasepage @threeSpace setcolorspace
      @image //imageOperators 0 get currentdict end 3 1 roll exec begin grestore
      gsave @black setdevice erasepage @blackSpace setcolorspace
      @image //imageOperators 0 get currentdict end 3 1 roll exec begin grestore
      @span @pixelBytes mul //band exec pop
      @device 0 @span @width 3 mul //scanlines exec
      @black 0 @span @width //scanlines exec
    } {
      gsave @device setdevice erasepage
      @samples 0 eq {0 setgray} if
      @samples 2 eq {@indices setcolorspace} if
      @image //imageOperators @samples 0 eq {1} {0} ifelse get currentdict end 3 1 roll exec begin
      grestore
      @span @pixelBytes mul //band exec pop
      @device 0 @span @pixelBytes //scanlines exec
    } ifelse
    } ifelse
  } for
  (\n@J\n) print
  end
} bind def
% The data of a source that is read whole, as an image that is drawn again for every band reads them.  source bytes -
% string
/wholeSource {//rowReader exec exec} bind def
% The bytes of a type 1 image's data in each of its sources; `extra` components (a mask's) go with each sample.
% dictionary extra - bytes
/sourceBytes {
  1 index /Decode get length 2 idiv add
  1 index /MultipleDataSources 2 copy known {get} {pop pop false} ifelse {pop 1} if
  1 index /Width get cvi mul 1 index /BitsPerComponent get cvi mul 8 div ceiling cvi exch /Height get cvi mul
} bind def
/checkSize {
  dup /Width get cvi 0 le exch /Height get cvi 0 le or {/image cvx /rangecheck signalerror} if
} bind def
% The page's box of what an image paints.  dictionary - area
/imageArea {
  gsave
  dup /ImageMatrix get matrix invertmatrix concat
  newpath 0 0 moveto dup /Width get 0 lineto dup /Width get 1 index /Height get lineto 0 exch /Height get lineto
  closepath //units setmatrix pathbbox 4 array astore cvx
  grestore
} bind def
% Replaces the sources of a type 1 image by their data, read whole.  dictionary extra -
/readWhole {
  4 dict begin
  /@extra exch def /@image exch def
  /@bytes @image @extra //sourceBytes exec def
  @image /DataSource
  @image /MultipleDataSources 2 copy known {get} {pop pop false} ifelse
    {[@image /DataSource get {@bytes //wholeSource exec} forall]} {@image /DataSource get @bytes //wholeSource exec} ifelse
  put
  end
} bind def
% An image that leaves the pixels of some of its colours unpainted (type 4), or that has a mask of its own (type 3),
% is drawn at the page's resolution, over white and over black to tell which pixels it painted.  dictionary -
/atPageResolution {
  dup /ImageType get 3 eq {dup /DataDict get} {dup} ifelse //imageArea exec
  exch [exch //imageOperators 0 get] cvx false 3 -1 roll false //rasterize exec newpath
} bind def
% Whether a mask lies on the grid of its image's samples.  data mask - bool
/sameGrid {
  2 copy /Width get cvi exch /Width get cvi eq 3 1 roll
  2 copy /Height get cvi exch /Height get cvi eq 3 1 roll
  /ImageMatrix get exch /ImageMatrix get
  true 0 1 5 {dup 3 index exch get exch 4 index exch get eq and} for 3 1 roll pop pop
  and and
} bind def
% An image that leaves some of its samples unpainted, on the grid of its samples: each band is drawn over white and
% over black, and the samples that come out the same are those that it painted. Grey stays grey, other spaces come as
% RGB. Its data have been read whole, as each band draws it again.  dictionary samples(1 gray, 3 RGB) -
/onOwnGrid {
  16 dict begin
  /@samples exch def /@image exch def
  /@data @image /ImageType get 3 eq {@image /DataDict get} {@image} ifelse def
  /@width @data /Width get cvi def /@height @data /Height get cvi def
  /@pixelBytes @width @samples mul def
  @pixelBytes @width 7 add 8 idiv add @height mul //vekMaxBytes gt {/image cvx /limitcheck signalerror} if
  /@toPage @data /ImageMatrix get matrix invertmatrix matrix currentmatrix matrix concatmatrix
    //toDocument matrix concatmatrix def
  /@interpolate @data /Interpolate 2 copy known {get} {pop pop false} ifelse {1} {0} ifelse def
  /@rows //vekBandBytes @pixelBytes 2 mul idiv 1 //max exec @height //min exec def
  /@device matrix @width @rows @samples 1 eq {//grays} {null} ifelse makeimagedevice def
  /@space currentcolorspace def
  % The device's pixels are the samples.
  @data /ImageMatrix [1 0 0 1 0 0] put
  @image /ImageType get 3 eq {@image /MaskDict get /ImageMatrix [1 0 0 1 0 0] put} if
  @toPage [@samples @width @height @interpolate 1] //header exec
  0 @rows @height 1 sub {
    /@first exch def
    /@span @rows @height @first sub //min exec def
    @span @pixelBytes 2 mul mul //band exec pop
    [1 0] {
      gsave @device setdevice setgray 0 0 @width @rows rectfill
      [1 0 0 1 0 @first neg] setmatrix @space setcolorspace
      @image //imageOperators 0 get currentdict end 3 1 roll exec begin
      grestore
      @device 0 @span @pixelBytes //scanlines exec
    } forall
  } for
  (\n@J\n) print
  end
} bind def
% A keyed image, or one whose mask lies on its own grid, arrives as its samples and a mask; another masked image as
% pixels at the page's resolution.  dictionary -
/unpainted {
  dup /ImageType get 3 eq {
    dup /InterleaveType get cvi 1 eq {true} {dup dup /DataDict get exch /MaskDict get //sameGrid exec} ifelse
  } {true} ifelse
  {currentcolorspace 0 get /DeviceGray eq {1} {3} ifelse //onOwnGrid exec} {//atPageResolution exec} ifelse
} bind def
% The data of all of an image's sources, which must fit the limit before any is read.  bytes... count -
/checkData {0 exch {add} repeat //vekMaxBytes gt {/image cvx /limitcheck signalerror} if} bind def
/keyed {
  dup length dict copy
  dup //checkSize exec
  dup 0 //sourceBytes exec 1 index /MultipleDataSources 2 copy known {get} {pop pop false} ifelse
    {1 index /Decode get length 2 idiv mul} if 1 //checkData exec
  dup 0 //readWhole exec
  //unpainted exec
} bind def
% The mask's samples come with the image's (1), its rows between the image's (2), or from a source of its own (3).
% dictionary -
/masked {
  4 dict begin
  dup length dict copy /@image exch def
  @image /DataDict get dup length dict copy /@data exch def
  @image /MaskDict get dup length dict copy /@mask exch def
  @image /DataDict @data put @image /MaskDict @mask put
  /@kind @image /InterleaveType get cvi def
  @kind 1 lt @kind 3 gt or {/image cvx /rangecheck signalerror} if
  @data //checkSize exec @mask //checkSize exec
  @kind 1 eq {
    @data 1 //sourceBytes exec 1 //checkData exec
    @data 1 //readWhole exec
  } {
    @data 0 //sourceBytes exec
    @data /MultipleDataSources 2 copy known {get} {pop pop false} ifelse {@data /Decode get length 2 idiv mul} if
    @mask /Width get cvi 7 add 8 idiv @mask /Height get cvi mul
    2 //checkData exec
    @kind 2 eq {
      % One source holds the rows of both.
      @data /DataSource 2 copy get @data 0 //sourceBytes exec
        @mask /Width get cvi 7 add 8 idiv @mask /Height get cvi mul add //wholeSource exec put
    } {@data 0 //readWhole exec @mask 0 //readWhole exec} ifelse
  } ifelse
  @image
  end
  //unpainted exec
} bind def
% width height bits matrix source -
/image {
  dup type /dicttype eq {dup /ImageType get dup 4 eq exch 3 eq or} {false} ifelse {
    dup /ImageType get 4 eq {//keyed exec} {//masked exec} ifelse
  } {
  dup type /dicttype eq {
    currentcolorspace //spotInks exec null ne {5} {
    currentcolorspace //processInks exec null ne {4} {
      currentcolorspace dup 0 get /Indexed eq {2 get 255 le {2} {3} ifelse} {
        0 get dup /DeviceGray eq {pop 1} {/DeviceCMYK eq {4} {3} ifelse} ifelse
      } ifelse
    } ifelse
    } ifelse
    //sampled exec
  } {
    8 dict begin
    /DataSource exch def /ImageMatrix exch def /BitsPerComponent exch def /Height exch def /Width exch def
    /ImageType 1 def /Decode [0 1] def
    currentdict end
    gsave /DeviceGray setcolorspace 1 //sampled exec grestore
  } ifelse
  } ifelse
} bind def
% width height polarity matrix source -
/imagemask {
  dup type /dicttype ne {
    8 dict begin
    /DataSource exch def /ImageMatrix exch def {[1 0]} {[0 1]} ifelse /Decode exch def /Height exch def
    /Width exch def /ImageType 1 def /BitsPerComponent 1 def
    currentdict end
  } if
  % In a pattern colour it is drawn at the page's resolution; its data are read whole, as every band draws it again.
  //patterned exec {
    dup length dict copy dup //checkSize exec dup 0 //sourceBytes exec 1 //checkData exec dup 0 //readWhole exec
    dup //imageArea exec exch [exch //imageOperators 1 get] cvx false 3 -1 roll false //rasterize exec
    newpath
  } {0 //sampled exec} ifelse
} bind def
% width height bits matrix source... multiple components -
/colorimage {
  8 dict begin
  /@components exch def /MultipleDataSources exch def
  MultipleDataSources {@components array astore} if /DataSource exch def
  /ImageMatrix exch def /BitsPerComponent exch def /Height exch def /Width exch def /ImageType 1 def
  /Decode [@components {0 1} repeat] def
  [/DeviceGray 0 /DeviceRGB /DeviceCMYK] @components 1 sub get @components
  currentdict end
  gsave 3 -1 roll setcolorspace exch //sampled exec grestore
} bind def
% A sampled function must hold the samples that its size claims, which must fit the limit, before any is made.
/functionChecks 1 dict def
//functionChecks /check {
  dup type /arraytype eq {{//functionChecks /check get exec} forall} {
    dup /FunctionType get dup 0 eq {
      pop 1 1 index /Size get {mul} forall 1 index /Range get length 2 idiv mul 1 index /BitsPerSample get mul
      8 div ceiling dup //vekMaxBytes gt {/shfill cvx /limitcheck signalerror} if
      1 index /DataSource get dup type /stringtype eq {length gt {/shfill cvx /rangecheck signalerror} if} {pop pop} ifelse
      pop
    } {3 eq {/Functions get //functionChecks /check get exec} {pop} ifelse} ifelse
  } ifelse
} bind put
/checkShading {dup /Function known {dup /Function get //functionChecks /check get exec} if} bind def
/makepattern {
  1 index /PatternType get 2 eq {1 index /Shading get //checkShading exec pop} if
  2 copy //plain begin //realMakepattern exec end 3 1 roll
  matrix currentmatrix matrix concatmatrix //toDocument matrix concatmatrix gstate
  3 array astore //patterns 2 index 3 -1 roll put
} bind def
% Whether an axial or radial shading paints all that the clip leaves, extended on both sides or from a circle that
% the other holds.  shading - bool
/wholeShading {
  6 dict begin
  dup /BBox known {pop false} {
    dup /Extend 2 copy known {get aload pop} {pop pop false false} ifelse /@after exch def /@before exch def
    dup /ShadingType get 2 eq {pop @before @after and} {
      /Coords get aload pop /@r1 exch def 2 array astore /@c1 exch def /@r0 exch def 2 array astore /@c0 exch def
      /@d @c0 aload pop @c1 aload pop 3 -1 roll sub dup mul 3 1 roll sub dup mul add sqrt def
      @d @r0 add @r1 le @after and @before @r0 0 eq or and
      @d @r1 add @r0 le @before and @after @r1 0 eq or and or
    } ifelse
  } ifelse
  end
} bind def
% What a shading paints, and where: all of the clip (true), as the same shading of black paints (a procedure), or
% as a second picture shows (false).  shading - coverage
/blackShading {
  dup /ShadingType get dup 2 eq exch 3 eq or 1 index //wholeShading exec and {pop true} {
  dup /ShadingType get dup 2 eq exch 3 eq or 1 index /Function known and {
    dup length dict copy dup /ColorSpace /DeviceGray put dup /Background undef
    dup /Function <</FunctionType 2 /Domain 5 index /Domain 2 copy known {get} {pop pop [0 1]} ifelse
      /C0 [0] /C1 [0] /N 1>> put
    [exch /shfill cvx] cvx
  } {pop false} ifelse } ifelse
} bind def
% One linear blend over [0 1] between two colours.  function - c0 c1 true, or false
/linearPiece {
  dup type /dicttype eq {
    dup /FunctionType get 2 eq {dup /N get 1 eq 1 index /Domain get aload pop 1 eq exch 0 eq and and} {false} ifelse {
      dup /C0 known {dup /C0 get} {[0]} ifelse exch dup /C1 known {/C1 get} {pop [1]} ifelse
      2 copy length exch length eq {true} {pop pop false} ifelse
    } {pop false} ifelse
  } {pop false} ifelse
} bind def
/deviceComponents << /DeviceGray 1 /DeviceRGB 3 /DeviceCMYK 4 >> def
/sameColor {
  2 copy length exch length eq {true 0 1 3 index length 1 sub {3 index 1 index get 3 index 3 -1 roll get sub abs
    1e-6 lt and} for 3 1 roll pop pop} {pop pop false} ifelse
} bind def
% The colours of a function that runs linearly between them: one blend, or blends stitched end to end without a
% step, over [0 1].  function - [[t colour] ...] true, or false
/blendStops {
  8 dict begin
  /@f exch def
  /@ok @f type /dicttype eq {@f /Domain get aload pop 1 eq exch 0 eq and} {false} ifelse def
  @ok {
    @f /FunctionType get 3 eq {
      /@pieces @f /Functions get def /@bounds [0 @f /Bounds get aload pop 1] def /@encode @f /Encode get def
      /@stops [] def
      /@ok @pieces length 1 ge @pieces length 64 le and @bounds length @pieces length 1 add eq and def
      0 1 @pieces length 1 sub {
        /@i exch def
        @ok {
          /@ok @bounds @i get @bounds @i 1 add get lt @bounds @i get 0 ge and @bounds @i 1 add get 1 le and def
        } if
        @ok {@pieces @i get //linearPiece exec /@ok exch def} if
        @ok {
          @encode @i 2 mul 2 getinterval aload pop 2 copy 1 eq exch 0 eq and {pop pop} {
            0 eq exch 1 eq and {exch} {pop pop /@ok false def} ifelse
          } ifelse
        } if
        @ok {
          /@c1 exch def /@c0 exch def
          @stops length 0 eq {/@stops [[0 @c0]] def} {
            /@ok @stops dup length 1 sub get 1 get @c0 //sameColor exec def
          } ifelse
          /@stops [@stops aload pop [@bounds @i 1 add get @c1]] def
        } if
      } for
    } {
      /@ok @f //linearPiece exec dup {3 1 roll /@c1 exch def /@c0 exch def} if def
      @ok {/@stops [[0 @c0] [1 @c1]] def} if
    } ifelse
  } if
  @ok {@stops true} {false} ifelse
  end
} bind def
% An axial shading extended both ways, or a radial one of two circles round one centre extended outwards, of a
% function that blends linearly between colours of a device space at whole hundredths of its length, is a fountain:
% it is printed as its points on the page and its colours.  shading - bool
/fountain {
  12 dict begin
  /@s exch def
  /@n //deviceComponents @s /ColorSpace get 2 copy known {get} {pop pop 0} ifelse def
  /@extend @s /Extend known {@s /Extend get aload pop} {false false} ifelse 2 array astore def
  /@ok @n 0 gt @s /BBox known not and @s /Function known and
    @s /Domain known {@s /Domain get aload pop 1 eq exch 0 eq and} {true} ifelse and def
  @ok {@s /Function get //blendStops exec dup {exch /@stops exch def} if /@ok exch def} if
  @ok {@stops {1 get length @n eq @ok and /@ok exch def} forall} if
  @ok {
    @s /ShadingType get 2 eq {
      /@radial 0 def
      /@ok @extend aload pop and def
      /@points [@s /Coords get aload pop 4 2 roll transform //toDocument transform 4 2 roll transform
        //toDocument transform 0 0] def
    } {
      @s /ShadingType get 3 eq {
        /@radial 1 def
        @s /Coords get aload pop /@r1 exch def /@y1 exch def /@x1 exch def /@r0 exch def /@y0 exch def /@x0 exch def
        /@ok @x0 @x1 eq @y0 @y1 eq and @r1 @r0 gt and @r0 0 ge and @extend 1 get and
          @extend 0 get @r0 0 eq or and def
        % The circles' radius from the centre, as a share of the outer one's.
        @ok {
          /@stops [@r0 0 gt {[0 @stops 0 get 1 get]} if
            @stops {aload pop exch @r1 @r0 sub mul @r0 add @r1 div exch 2 array astore} forall] def
        } if
        /@points [@x0 @y0 transform //toDocument transform @x0 @r1 add @y0 transform //toDocument transform
          @x0 @y0 @r1 add transform //toDocument transform] def
      } {/@ok false def} ifelse
    } ifelse
  } if
  @ok {@stops {0 get 100 mul dup round sub abs 1e-4 lt @ok and /@ok exch def} forall} if
  @ok {
    (\n@F ) print @radial //digits cvs print ( ) print @n //digits cvs print ( ) print @stops length //digits cvs print
    @points {//exact exec} forall
    @stops {aload pop exch //exact exec {//exact exec} forall} forall (\n) print
  } if
  @ok end
} bind def
/shfill {
  //checkShading exec dup //fountain exec {pop} {
    dup [exch /shfill cvx] cvx false false 4 -1 roll //blackShading exec //rasterize exec
  } ifelse
} bind def
% The outline of one glyph at the current point, which moves on by its width.  code -
/glyphString {currentpoint newpath moveto true charpath currentpoint //paintFill exec moveto} bind def
/glyph {1 string dup 0 4 -1 roll put //glyphString exec} bind def
% (text) extraX extraY code everyX everyY glyphs -
/glyphs {
  6 array astore gsave
  dup 0 get {
    dup //glyph exec
    1 index 3 get eq {dup 1 2 getinterval aload pop rmoveto} if
    dup 4 2 getinterval aload pop rmoveto
  } forall pop currentpoint grestore moveto
} bind def
% An encoded number string is the scanner's own binary token for an array of numbers.  numbers - array
/numberArray {
  dup type /stringtype eq {
    dup length 4 ge {dup 0 get 149 eq} {false} ifelse {token} {false} ifelse
    {exch pop dup type /arraytype ne {/xshow cvx /typecheck signalerror} if} {/xshow cvx /typecheck signalerror} ifelse
  } if
} bind def
% (text) numbers mode(0 x, 1 y, 2 x and y) -
/advances {
  4 dict begin /@mode exch def //numberArray exec /@numbers exch def /@at 0 def
  {
    currentpoint 3 -1 roll //glyph exec moveto
    @mode 2 eq {@numbers @at get @numbers @at 1 add get /@at @at 2 add def}
      {@numbers @at get 0 @mode 1 eq {exch} if /@at @at 1 add def} ifelse
    rmoveto
  } forall
  end
} bind def
/isMatrix {
  dup type /arraytype eq {
    dup length 6 eq {true exch {type dup /integertype eq exch /realtype eq or and} forall} {pop false} ifelse
  } {pop false} ifelse
} bind def

userdict <<
  /fill //paintFill
  /eofill //paintEofill
  /stroke //pen
  /rectfill {gsave //rectangles exec //paintFill exec grestore} bind
  /rectstroke {gsave //rectangles exec //pen exec grestore} bind
  /show {0 0 -1 0 0 //glyphs exec} bind
  /ashow {0 0 -1 6 -2 roll //glyphs exec} bind
  /widthshow {4 1 roll 0 0 //glyphs exec} bind
  /awidthshow {6 1 roll //glyphs exec} bind
  /xshow {0 //advances exec} bind
  /yshow {1 //advances exec} bind
  /xyshow {2 //advances exec} bind
  /kshow {-1 exch {exch dup 0 ge {1 index 3 index exec} {pop} ifelse dup //glyph exec} forall pop pop} bind
  /cshow {{dup 1 string dup 0 4 -1 roll put stringwidth 3 index exec} forall pop} bind
  /glyphshow {
    currentfont /FontType get dup 9 ge exch 11 le and {
      % A glyph of a CID-keyed font is shown through a font that maps two bytes to the CID that they make.
      dup type /integertype ne {/glyphshow cvx /typecheck signalerror} if
      dup 0 lt 1 index 65535 gt or {/glyphshow cvx /rangecheck signalerror} if
      /VekGlyph /Identity-H [currentfont] composefont currentfont exch setfont exch
      2 string dup 0 3 index -8 bitshift put dup 1 4 -1 roll 255 and put //glyphString exec setfont
    } {
    currentfont dup length 1 add dict begin {1 index /FID ne {def} {pop pop} ifelse} forall
    /Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for Encoding 0 3 -1 roll put
    currentdict end /VekGlyph exch definefont currentfont exch setfont 0 //glyph exec setfont
    } ifelse
  } bind
  /ufill {gsave newpath uappend //paintFill exec grestore} bind
  /ueofill {gsave newpath uappend //paintEofill exec grestore} bind
  /ustroke {
    dup //isMatrix exec {exch gsave newpath uappend concat} {gsave newpath uappend} ifelse //pen exec grestore
  } bind
  /image //image
  /imagemask //imagemask
  /colorimage //colorimage
  /shfill //shfill
  /makepattern //makepattern
  /clip {//path exec (@w) //tell exec clip} bind
  /eoclip {//path exec (@x) //tell exec eoclip} bind
  /rectclip {//rectangles exec //path exec (@w) //tell exec clip newpath} bind
  /initclip {(@i) //tell exec initclip} bind
  /gsave {gsave (\n@q) //tell exec} bind
  /grestore {grestore (\n@Q) //tell exec} bind
  /save {vmstatus pop pop 1 (\n@v) //record exec save} bind
  /restore {restore vmstatus pop pop 1 (\n@V) //record exec} bind
>> dup {pop dup systemdict exch get //plain 3 1 roll put} forall
end {2 index 3 1 roll put} forall pop
0.5 setflat {} settransfer
)";

// The settings that the prolog reads, before it.
std::string Settings(const Raster& raster, const Limits& limits) {
    // An inch is 25.4 mm, so a unit is a ten-thousandth of a millimetre. The units matrix of the
    // prolog divides 72 by the same number, and the two must change together. At 254 dots per inch
    // the quotient is 0.001 dots per unit: one dot covers 1000 units.
    constexpr double kUnitsPerInch = 254000;
    // The dictionary opened here holds the prolog's own names until the prolog ends it. The
    // corners of the area are sorted, because the prolog takes the first pair as the low corner
    // and counts pixels from it: a top of 500 and a bottom of 100 are written with 100 first. The
    // byte limit is the one that the reader also applies to images, so the prolog can raise
    // limitcheck for a picture that is too large before it prints the header.
    return vek::Printf(
        "48 dict begin\n/vekDotsPerUnit %.9g def /vekMaxBytes %zu def /vekBandBytes %zu def\n"
        "/vekArea [%d %d %d %d] def\n",
        std::clamp(raster.dotsPerInch, 1.0, 10000.0) / kUnitsPerInch, limits.outputBytes, kBandBytes,
        std::min(raster.area.left, raster.area.right), std::min(raster.area.top, raster.area.bottom),
        std::max(raster.area.left, raster.area.right), std::max(raster.area.top, raster.area.bottom));
}

// How the rows of a masked image tell which pixels were painted.
enum class MaskForm { None = 0, OverBlack = 1, Bits = 2 };

class RecordReader {
public:
    // The sink is kept by reference and must outlive the reader. The limit is for the bytes of one
    // image as its header claims them, not for all images together.
    RecordReader(PageSink& sink, size_t maxImageBytes) : m_sink(sink), m_maxImageBytes(maxImageBytes) {}

    /// False when the records are malformed or the sink stops.
    bool Feed(std::string_view bytes);
    /// False when an image was left unfinished.
    bool Finish() const { return m_ok && !m_image; }

private:
    // The clip is all that needs saving: the prolog prints the path and the colour afresh with
    // every mark, so a restored state has no use for older ones.
    struct SavedState {
        int clip;
        std::optional<int32_t> saveLevel;  ///< Nothing for a gsave.
    };

    // Takes every complete line and band from the buffer. True also means that it merely waits for
    // more bytes; false ends the reading for good.
    bool ReadLines();
    bool Apply(char tag);
    // Operands are read strictly from left to right, so the order of the calls must be the order
    // in the record. A missing or unreadable number counts as 0, with no error of its own; whoever
    // needs a real value must check its range afterwards.
    double Number() { return ConsumeDouble(m_operands).value_or(0); }
    // The braces matter: a braced list is evaluated from left to right, so x is read before y. The
    // arguments of an ordinary function call have no such order.
    tagPOINT Point() { return {Round(Number()), Round(Number())}; }
    // Clamped before scaling, so that a number outside 0 to 1 cannot overflow the byte. With a
    // full value of 255, 0.2 gives 51 and 1.7 gives 255; with 100, 0.2 gives 20.
    uint8_t Level(double full) { return Round<uint8_t>(std::clamp(Number(), 0.0, 1.0) * full); }
    // PostScript numbers its line caps and its line joins from 0 to 2, so one reader serves for
    // both. A number outside that range becomes the nearest valid one instead of ending the page.
    int Style() { return std::clamp(Round(Number()), 0, 2); }
    void ReadColor(char tag);
    std::optional<CLR_COLORSPEC> ColorOf(int components);
    bool ReadBlend();
    void ReadCubic();
    VekCrv::Polycurve TakePath(bool close);
    bool AddMark(std::optional<Pen> pen, bool evenOdd);
    void AddClip(bool evenOdd);
    void GRestore();
    void Restore(int32_t level);
    bool ReadPalette();
    bool ReadSpots();
    bool BeginImage();
    bool BeginBand();
    size_t BandRowBytes() const;
    bool TakeBand(std::string_view bytes);

    PageSink& m_sink;
    // Compared with the full size that a header claims, before the sink hears of the image.
    size_t m_maxImageBytes;
    // Bytes that have arrived but are not yet used up. A line or band may be cut anywhere between
    // two deliveries, so its beginning waits here for the rest.
    std::string m_pending;
    // Where the unread part of m_pending starts. Reading only moves this offset; Feed drops the
    // bytes before it later.
    size_t m_read = 0;
    // Set when the start of an overlong line has been dropped, so that its remainder is not taken
    // for a line of its own.
    bool m_inLongLine = false;
    // Once false it stays false: Feed then reads nothing more, and Finish fails too.
    bool m_ok = true;
    // A view into m_pending, good only while the record is being applied: the next append or erase
    // may move the bytes under it.
    std::string_view m_operands;
    // Gathers path records until a mark or a clip takes it, in document units.
    VekCrv::Polycurve m_path;
    CLR_COLORSPEC m_color = CLR_COLORSPEC::MakeGRAY(0);
    // The clip in force, as an index into m_clips, or kUnclipped when there is none.
    int m_clip = kUnclipped;
    // The open gsaves and saves in one stack, innermost last, as grestore and restore both work on
    // the same nesting.
    std::vector<SavedState> m_saved;
    // Only ever appended to. A mark names its clip by index, and a clip names the one it lies
    // within the same way, so going back to an earlier clip is a matter of setting m_clip, and no
    // index given to the sink loses its meaning.
    std::vector<Clip> m_clips;
    std::optional<Image> m_image;
    std::vector<uint8_t> m_palette;  ///< For the next image.
    // Whether the colours in m_palette have four components, CMYK, rather than three. It is set
    // together with the palette and copied into the image that takes it.
    bool m_paletteOfInks = false;
    std::vector<SpotInk> m_spots;  ///< For the next image.
    // Says how the bands of the open image are laid out, and so how many bytes belong to one of
    // its rows.
    MaskForm m_maskForm = MaskForm::None;
    // Rows of the open image that the sink has been given. It is the index of the next band's
    // first row, and must equal the height when the image ends.
    int32_t m_rowsDone = 0;
    size_t m_bandBytes = 0;  ///< Of the band whose bytes are awaited.
    // This buffer and the next are kept between bands, so that a picture of many bands does not
    // allocate for each. What the sink is given points into them and is overwritten by the next
    // band.
    std::vector<uint8_t> m_mask;
    std::vector<uint8_t> m_inks;
};

// May be called with pieces of any length, since nothing here depends on where the output was cut.
// The bytes are appended before reading starts, because ReadLines works with views into the
// buffer, which must not change while it runs.
bool RecordReader::Feed(std::string_view bytes) {
    m_pending.append(bytes);
    m_ok = m_ok && ReadLines();
    // What has been read goes once it is most of the buffer, so that each byte moves a bounded number of times.
    if (m_read > m_pending.size() / 2) {
        // The bytes that move down are always fewer than those that go. With 100 buffered and 51
        // read, 49 move; with 50 read, nothing happens yet.
        m_pending.erase(0, m_read);
        m_read = 0;
    }
    return m_ok;
}

bool RecordReader::ReadLines() {
    while (m_read < m_pending.size()) {
        // Taken anew in each round, as m_read has moved on. It stays valid for the whole round
        // because nothing below changes the buffer itself.
        const std::string_view rest = std::string_view(m_pending).substr(m_read);
        // A band is raw pixel data, in which line ends and @ signs mean nothing, so it has to be
        // taken by its length before anything looks for a line.
        if (m_bandBytes > 0) {
            // Nothing has been consumed at this point: m_read and m_bandBytes keep their values,
            // and the next delivery tries the same band again with more bytes.
            if (rest.size() < m_bandBytes)
                return true;
            // Cleared before the band is used, which puts the loop back to reading lines. If it
            // stayed set, the records after the band would be taken for pixels.
            const size_t band = std::exchange(m_bandBytes, 0);
            m_read += band;
            if (!TakeBand(rest.substr(0, band)))
                return false;
            // No line end belongs to the band. The prolog starts the next image record with one
            // instead, so an empty line comes first here and is passed over below.
            continue;
        }
        // An unfinished line is searched again from its start with each delivery. That stays cheap
        // because a line longer than kLongestLine is not kept.
        const size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            // What the page itself prints need not end its lines; no record is this long, so it is let go.
            if (rest.size() > kLongestLine) {
                // Everything buffered is skipped, and the flag carries the rest of the line over
                // to later deliveries. If 70000 bytes come without a line end, they go at once,
                // and so does whatever follows up to and including the next line end.
                m_read = m_pending.size();
                m_inLongLine = true;
            }
            return true;
        }
        const std::string_view line = rest.substr(0, end);
        // One more than the length, to pass the line end too.
        m_read += end + 1;
        // This line is only the tail of one whose start was dropped. Even if it happens to begin
        // with @, it is no record. The flag is cleared in the same step, so the line after it
        // counts again.
        if (std::exchange(m_inLongLine, false))
            continue;
        // Everything else is output of the page's own, or an empty line, and is passed over
        // without error. In "@m 10 20" the tag is m, and the operands are " 10 20".
        if (line.size() >= 2 && line[0] == '@') {
            m_operands = line.substr(2);
            if (!Apply(line[1]))
                return false;
        }
    }
    return true;
}

// Carries out one record. False ends the whole run, since it travels through Feed to the filter,
// which then stops the child; so it is kept for records that cannot be used and for a sink that
// wants no more.
bool RecordReader::Apply(char tag) {
    switch (tag) {
        case 'm': m_path.MoveTo(Point()); return true;
        case 'l': m_path.LineTo(Point()); return true;
        case 'c': ReadCubic(); return true;
        case 'h': m_path.CloseLastSubpathWithOptionalLine(); return true;
        // The colour is only remembered. The prolog prints it between the path and the mark, so it
        // is up to date when the mark record arrives.
        case 'g':
        case 'r':
        case 'k': ReadColor(tag); return true;
        // No pen means a fill. The two tags differ only in the rule, e being even-odd.
        case 'f':
        case 'e': return AddMark(std::nullopt, tag == 'e');
        // Width, cap, join and miter limit, which the braces read in just this order. The calls to
        // Style look alike but take successive numbers.
        case 's': return AddMark(Pen{Round(Number()), Style(), Style(), Number()}, false);
        case 'w':
        case 'x': AddClip(tag == 'x'); return true;
        // The clips themselves stay in the list, because earlier marks and saved states may still
        // name them.
        case 'i': m_clip = kUnclipped; return true;
        // A gsave has no level, which is how GRestore and Restore tell it from a save.
        case 'q': m_saved.push_back({m_clip, std::nullopt}); return true;
        // The level is the one that the prolog read just before the save, and it prints the level
        // again just after a restore. The two numbers agree for a matching pair.
        case 'v': m_saved.push_back({m_clip, Round(Number())}); return true;
        case 'Q': GRestore(); return true;
        case 'V': Restore(Round(Number())); return true;
        case 'p': return ReadPalette();
        case 'N': return ReadSpots();
        case 'I': return BeginImage();
        case 'F': return ReadBlend();
        case 'B': return BeginBand();
        // The image is closed either way, but the sink hears of its end only when all rows have
        // come. A picture of 100 rows that ends after 90 makes this false and stops the reading.
        // The height has to be compared before the reset takes it away.
        case 'J': {
            const bool whole = m_image && m_rowsDone == m_image->height;
            m_image.reset();
            return whole && m_sink.EndImage();
        }
        default: return true;  // Any other tag is skipped.
    }
}

// The value may be taken without a test, as the three tags lead to 1, 3 or 4 components, and
// ColorOf has a colour for each of these.
void RecordReader::ReadColor(char tag) {
    m_color = *ColorOf(tag == 'g' ? 1 : tag == 'r' ? 3 : 4);
}

// Grey, RGB or CMYK, read from as many numbers from 0 to 1; nothing for another count.
std::optional<CLR_COLORSPEC> RecordReader::ColorOf(int components) {
    // Grey and RGB levels run from 0 to 255, but inks are percentages from 0 to 100. So 0.6
    // becomes 153 in a grey and 60 in an ink.
    constexpr double kFullLight = 255;
    constexpr double kFullInk = 100;
    const double full = components == 4 ? kFullInk : kFullLight;
    uint8_t levels[4]{};
    // The count may come straight from a record, so it is held to the four places of the array.
    // With 1000 components four numbers are read, and the switch below then answers with nothing.
    for (int i = 0; i < std::clamp(components, 0, 4); ++i)
        levels[i] = Level(full);
    switch (components) {
        case 1: return CLR_COLORSPEC::MakeGRAY(levels[0]);
        case 3: return CLR_COLORSPEC::MakeRGB(levels[0], levels[1], levels[2]);
        case 4: return CLR_COLORSPEC::MakeCMYK(levels[0], levels[1], levels[2], levels[3]);
        default: return std::nullopt;
    }
}

// Its stops must run in order from 0 to 1.
bool RecordReader::ReadBlend() {
    // Positions run from 0 to kEndPosition, so there is one more of them than that number, and a
    // blend with a stop at each still passes.
    constexpr int kMostStops = CLR_FOUNTCOLOR::kEndPosition + 1;
    Blend blend;
    // The operands are read in the order of the record, points included, before any of them is
    // judged: a number that was left unread would shift all those after it.
    blend.radial = Round(Number()) != 0;
    const int components = Round(Number());
    const int count = Round(Number());
    // Each point is a braced pair, so its x is read before its y. These points stay as doubles,
    // unlike those of a path, which are rounded to whole units.
    blend.from = {Number(), Number()};
    blend.to = {Number(), Number()};
    blend.across = {Number(), Number()};
    // A blend needs two colours at least. The count must be checked before it is used to reserve
    // memory, and a blend in the middle of an open image ends the page.
    if (m_image || count < 2 || count > kMostStops)
        return false;
    blend.stops.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double at = Number();
        // ColorOf reads the stop's colour as well, so the operands then stand at the next stop. A
        // component count other than 1, 3 or 4 fails here, at the first stop.
        const std::optional<CLR_COLORSPEC> color = ColorOf(components);
        // The first stop is compared with 0 and each later one with the stop before it. Equal
        // positions pass, so 0, 0.5, 0.5, 1 is in order, while 0, 0.6, 0.5 is refused. Written as
        // a negated comparison, it also refuses a position that is not a number.
        if (!color || !(at >= (i == 0 ? 0.0 : blend.stops.back().at)) || at > 1)
            return false;
        blend.stops.push_back({at, *color});
    }
    // An index that means something only together with the clip list, so the two are handed over
    // side by side.
    blend.clip = m_clip;
    return m_sink.DrawBlend(blend, m_clips);
}

void RecordReader::ReadCubic() {
    // The array fixes the order in which the six numbers are read. Were the points read within the
    // call to CubicTo, the compiler could choose which comes first.
    const tagPOINT points[] = {Point(), Point(), Point()};
    m_path.CubicTo(points[0], points[1], points[2]);
}

// Without the moves that lead nowhere.
VekCrv::Polycurve RecordReader::TakePath(bool close) {
    // A page may move several times before it draws, and each move starts a subpath. Of a move to
    // 10 10, a move to 50 50 and a line to 90 50, only the subpath from 50 50 is kept.
    VekCrv::Polycurve path;
    for (const Subpath& subpath : Subpaths(m_path)) {
        if (subpath.hasSegments())
            path.PushBack(subpath);
    }
    // Cleared only after the loop has read it, and on every call, so that the next mark starts
    // from an empty path even when nothing was left to draw.
    m_path.Clear();
    // Fills and clips cover an area, and PostScript closes their open subpaths by itself. A stroke
    // must keep them open, or it would gain a line from end to start.
    if (close)
        path.CloseOpenSubpaths();
    return path;
}

// Fills and strokes share this method; the absence of a pen marks a fill, and decides whether the
// path is closed.
bool RecordReader::AddMark(std::optional<Pen> pen, bool evenOdd) {
    VekCrv::Polycurve path = TakePath(!pen);
    // A path without segments paints nothing. It counts as success and never reaches the sink,
    // since false would stop the whole page. Otherwise the sink's answer decides whether reading
    // goes on.
    return path.empty() || m_sink.Draw({std::move(path), m_color, pen, evenOdd, m_clip}, m_clips);
}

// Unlike a mark, a clip is kept even when its path is empty. An empty clip leaves nothing to paint
// on, and dropping it would let later marks show.
void RecordReader::AddClip(bool evenOdd) {
    // The clip now in force is stored as the one that the new clip lies within, so this must
    // happen before m_clip changes. With three clips in the list and number 1 in force, the new
    // one becomes number 3 and points to 1.
    m_clips.push_back({TakePath(true), evenOdd, m_clip});
    m_clip = static_cast<int>(m_clips.size()) - 1;
}

// The state of a save is brought back, but stays on the stack.
void RecordReader::GRestore() {
    // PostScript allows a grestore with nothing left to restore, and the prolog prints it all the
    // same, so an empty stack is no error.
    if (m_saved.empty())
        return;
    // With a save below a gsave, the first @Q takes the gsave away. The second brings back the
    // clip of the save and leaves its entry, and so does a third; only a restore removes it.
    m_clip = m_saved.back().clip;
    if (!m_saved.back().saveLevel)
        m_saved.pop_back();
}

// Undoes everything down to and including the save of this level, with any gsaves and inner saves
// above it. If no entry has the level, the stack ends up empty, and the clip is that of the
// outermost entry.
void RecordReader::Restore(int32_t level) {
    // The pop stands in the loop's last part, so it runs after the body has taken the clip, and
    // for the matching entry too. Restoring level 1 with save 1, a gsave, save 2 on the stack
    // removes all three and leaves the clip of save 1.
    for (bool found = false; !found && !m_saved.empty(); m_saved.pop_back()) {
        m_clip = m_saved.back().clip;
        // The entry of a gsave holds no level and equals no number, so the search passes over it.
        found = m_saved.back().saveLevel == level;
    }
}

// Reads the colours that the next indexed image looks up. They must come before its header, as
// BeginImage refuses such an image without them.
bool RecordReader::ReadPalette() {
    constexpr int kMostEntries = 256;
    const int channels = Round(Number());
    const int entries = Round(Number());
    // The checks come before the buffer is sized from these numbers. More than 256 entries could
    // not be reached, because an index is one byte, and a palette inside an open image is refused.
    if (m_image || (channels != 3 && channels != 4) || entries < 1 || entries > kMostEntries)
        return false;
    m_paletteOfInks = channels == 4;
    // All entries lie one after the other, so colour i starts at i times the number of channels.
    // The largest palette, 256 colours of four inks, takes 1024 bytes.
    m_palette.resize(static_cast<size_t>(channels * entries));
    // These numbers already run from 0 to 255, so they are clamped but not scaled as those of a
    // colour record are. If the line has too few, the remaining levels become 0.
    for (uint8_t& level : m_palette)
        level = static_cast<uint8_t>(std::clamp(Round(Number()), 0, 255));
    return true;
}

// Reads the inks that the next image of spot inks is made of. Its channels follow the order in
// this record, so the order has to be kept.
bool RecordReader::ReadSpots() {
    // Both limits repeat numbers of the prolog, mostSpots and the length that spotInks allows for
    // a name. If one side is raised alone, images that the prolog prints are refused here.
    constexpr int kMostSpots = 8;
    constexpr size_t kLongestName = 1024;
    const int count = Round(Number());
    if (m_image || count < 1 || count > kMostSpots)
        return false;
    // Replaces whatever an earlier record left, names included; the loop below appends to the
    // names and needs them empty.
    m_spots.assign(static_cast<size_t>(count), {});
    for (SpotInk& ink : m_spots) {
        // Names are cut out by hand, since one made of digits only, such as 4379, would otherwise
        // be read as a number. The operands start with a space, and one stands before each name.
        const size_t start = m_operands.find_first_not_of(' ');
        if (start == std::string_view::npos)
            return false;
        m_operands.remove_prefix(start);
        // Without a further space the search gives npos, and the name runs to the end of the line.
        // Its inks then read as 0.
        const std::string_view hex = m_operands.substr(0, m_operands.find(' '));
        m_operands.remove_prefix(hex.size());
        // Two digits make one byte, so an odd count cannot be a whole name. An empty name is
        // refused as well.
        if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 2 * kLongestName)
            return false;
        for (size_t at = 0; at < hex.size(); at += 2) {
            uint8_t byte = 0;
            // Parses exactly two digits. The end has to be checked as well as the error: for "4G"
            // the call succeeds after the 4 and stops before the G. The digits 43 and 79 give the
            // bytes of "Cy".
            const auto [end, error] = std::from_chars(hex.data() + at, hex.data() + at + 2, byte, 16);
            if (error != std::errc() || end != hex.data() + at + 2)
                return false;
            ink.name.push_back(static_cast<char>(byte));
        }
        // The four inks of the solid tint follow the name directly, already scaled to 0 to 255.
        for (uint8_t& level : ink.cmyk)
            level = static_cast<uint8_t>(std::clamp(Round(Number()), 0, 255));
    }
    return true;
}

// Reads the header, checks it, and opens the image. The image takes the palette or the spot inks
// that came before it, and the colour and clip now in force. The sink hears of it only after all
// checks, so it never sees a header that was refused.
bool RecordReader::BeginImage() {
    // Images do not nest: a second header before @J would lose the count of rows still to come.
    if (m_image)
        return false;
    // Read in the order in which the prolog prints them: kind of samples, width, height,
    // interpolation, mask and the six numbers of the matrix.
    const int samples = Round(Number());
    Image image;
    image.width = Round(Number());
    image.height = Round(Number());
    image.interpolate = Round(Number()) != 0;
    const int mask = Round(Number());
    // Separate declarators are evaluated one after the other, which keeps the six numbers in
    // order.
    const double a = Number(), b = Number(), c = Number(), d = Number(), e = Number(), f = Number();
    // PostScript lists a matrix by columns, so that x becomes a*x + c*y + e, and y becomes b*x +
    // d*y + f. MATRIX wants the factors of each result together, hence the new order: 2 0 0 3 10
    // 20 is stored as 2, 0, 10, 0, 3, 20.
    image.toPage = MATRIX{a, c, e, b, d, f};
    // Matters for a stencil, which is painted in this colour; the prolog prints it right before
    // the header of one.
    image.color = m_color;
    image.clip = m_clip;
    // Both numbers must be in range before they are used, one as an index into the table below and
    // the other as a MaskForm.
    if (samples < 0 || samples > 5 || mask < 0 || mask > 2)
        return false;
    image.masked = mask != 0;
    // The places in this table are the numbers that the prolog prints, from 0 for a stencil to 5
    // for spot inks, so its order is part of the format between the two.
    constexpr Samples kSamples[] = {Samples::Stencil, Samples::Gray, Samples::Indexed,
                                    Samples::Rgb,     Samples::Cmyk, Samples::Spots};
    image.samples = kSamples[samples];
    // The inks must be in the image before its size is worked out, because RowBytes multiplies by
    // how many there are.
    if (image.samples == Samples::Spots) {
        if (m_spots.empty())
            return false;
        // Moved out rather than copied, so that a later image cannot pick up these inks by mistake
        // but needs a record of its own.
        image.spots = std::exchange(m_spots, {});
    }
    if (image.samples == Samples::Indexed) {
        if (m_palette.empty())
            return false;
        // Used up by this image, like the spot inks.
        image.palette = std::exchange(m_palette, {});
        image.paletteOfInks = m_paletteOfInks;
    }
    // Its pixels must come through the output, so a larger claim cannot be met.
    const uint64_t bytes = uint64_t{image.RowBytes()} * static_cast<uint64_t>(std::max(image.height, 0));
    // A masked image must be grey or RGB, the forms in which the prolog prints one. Two rows must
    // fit into a band, since a band has at least one row and a row over black doubles it. At the
    // greatest width, 16777216 pixels, a grey row doubles to 33554432 bytes and passes the limit
    // of 67108864; an RGB row doubles to 100663296 and does not.
    if (image.width <= 0 || image.height <= 0 || image.width > (1 << 24) || bytes > m_maxImageBytes ||
        (image.masked && image.samples != Samples::Rgb && image.samples != Samples::Gray) ||
        image.RowBytes() * 2 > kMaxBandBytes)
        return false;
    // The count and the mask form belong to the open image and must be reset with it, before its
    // first band arrives.
    m_rowsDone = 0;
    m_maskForm = static_cast<MaskForm>(mask);
    // The reader keeps a copy, as every band needs the size and the samples again.
    m_image = image;
    return m_sink.BeginImage(image, m_clips);
}

// Announces the raw bytes that follow the line. From here on ReadLines waits for that many, so the
// number is checked against the open image first.
bool RecordReader::BeginBand() {
    // Kept as a double until it has been checked, because converting one that size_t cannot hold
    // is undefined. The negated comparison also refuses a value that is not a number.
    const double bytes = Number();
    if (!m_image || !(bytes > 0) || bytes > static_cast<double>(kMaxBandBytes))
        return false;
    m_bandBytes = static_cast<size_t>(bytes);
    const size_t rowBytes = BandRowBytes();
    // The band must be whole rows, and no more than the image still lacks. For RGB 100 pixels wide
    // without a mask, a row has 300 bytes: 3000 bytes are ten rows, and 3100 leave a remainder of
    // 100 and are refused.
    const size_t rows = m_bandBytes / rowBytes;
    return m_bandBytes % rowBytes == 0 && rows <= static_cast<size_t>(m_image->height - m_rowsDone);
}

// The bytes that one image row takes in a band, with what tells its mask. An RGB row of 100 pixels
// needs 300 without a mask and 600 with its copy over black; in the form of bits, one mask row is
// added to the 300. It needs an open image.
size_t RecordReader::BandRowBytes() const {
    switch (m_maskForm) {
        case MaskForm::None: return m_image->RowBytes();
        case MaskForm::OverBlack: return m_image->RowBytes() * 2;
        case MaskForm::Bits: return m_image->RowBytes() + m_image->MaskRowBytes();
    }
    return 0;
}

// A masked band holds its rows, then the same rows over black or as bits.
bool RecordReader::TakeBand(std::string_view bytes) {
    // Puts one band into the form that the sink takes and hands it over. Each way out gives the
    // number of the first row and then raises m_rowsDone; the other way round, the rows would land
    // too low.
    const Image& image = *m_image;
    const size_t rowBytes = image.RowBytes();
    const auto pixels = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // The division leaves nothing over, as BeginBand has let through whole rows only.
    const int32_t rows = static_cast<int32_t>(bytes.size() / BandRowBytes());
    if (image.samples == Samples::Stencil) {
        // The raster's rows end in bits that lie outside the image.
        std::vector<uint8_t> trimmed(pixels.begin(), pixels.end());
        // The unused bits at the end of each row. At 13 pixels a row has two bytes, 16 bits, so
        // three are spare.
        const int spare = static_cast<int>(rowBytes * 8 - static_cast<size_t>(image.width));
        // Visits the last byte of every row and clears the spare bits, which are the lowest ones:
        // for three of them the byte is masked with 0xF8. When the width is a multiple of eight
        // there are none, and the loop does not run.
        for (size_t end = rowBytes; spare > 0 && end <= trimmed.size(); end += rowBytes)
            trimmed[end - 1] &= static_cast<uint8_t>(0xFF << spare);
        const bool taken = m_sink.AddRows(m_rowsDone, rows, trimmed, {});
        m_rowsDone += rows;
        return taken;
    }
    if (image.samples == Samples::Cmyk) {
        // Three inks of each pixel from the first raster, and black from the second.
        const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(rows);
        m_inks.resize(count * 4);
        // The rasters follow each other, not the pixels: first three bytes for each pixel of the
        // band, then one byte of black for each. In a band of six pixels, pixel 2 has its inks in
        // bytes 6 to 8 and its black in byte 18 + 2 = 20, and goes to bytes 8 to 11 of the result.
        for (size_t at = 0; at < count; ++at) {
            std::copy_n(&pixels[at * 3], 3, &m_inks[at * 4]);
            m_inks[at * 4 + 3] = pixels[count * 3 + at];
        }
        const bool taken = m_sink.AddRows(m_rowsDone, rows, m_inks, {});
        m_rowsDone += rows;
        return taken;
    }
    if (image.samples == Samples::Spots) {
        // A raster of each ink after the other.
        const size_t inks = image.spots.size();
        const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(rows);
        m_inks.resize(count * inks);
        // Turns one raster per ink into the inks of each pixel side by side. With two inks and a
        // band of six pixels, the second ink of pixel 2 is read from byte 6 + 2 = 8 and written to
        // byte 2 * 2 + 1 = 5.
        for (size_t ink = 0; ink < inks; ++ink) {
            for (size_t at = 0; at < count; ++at)
                m_inks[at * inks + ink] = pixels[ink * count + at];
        }
        const bool taken = m_sink.AddRows(m_rowsDone, rows, m_inks, {});
        m_rowsDone += rows;
        return taken;
    }
    // Grey, RGB and indexed images end up here. Their samples already lie as the sink wants them
    // and are passed on without a copy; without a mask, the mask span stays empty.
    std::span<const uint8_t> mask;
    std::span<const uint8_t> onWhite = pixels;
    if (m_maskForm == MaskForm::Bits) {
        // All colour rows come first and all mask rows after them, in the order in which the
        // prolog prints its two rasters. The prolog paints the mask in black, which sets its bits,
        // so a set bit means painted.
        onWhite = pixels.first(rowBytes * static_cast<size_t>(rows));
        mask = pixels.subspan(onWhite.size());
    } else if (m_maskForm == MaskForm::OverBlack) {
        // Both pictures have the same size, and the prolog prints the one over white first.
        const size_t half = pixels.size() / 2;
        onWhite = pixels.first(half);
        const std::span<const uint8_t> onBlack = pixels.subspan(half);
        // One for grey and three for RGB; BeginImage allows no other samples with a mask.
        const size_t channels = rowBytes / static_cast<size_t>(image.width);
        // Set to zero for every band, not just resized: the loop only adds bits, and those of the
        // band before would remain.
        m_mask.assign(image.MaskRowBytes() * static_cast<size_t>(rows), 0);
        for (int32_t row = 0; row < rows; ++row) {
            for (int32_t x = 0; x < image.width; ++x) {
                // The first byte of the pixel, in either picture. In RGB rows of 300 bytes, pixel
                // 5 of row 2 starts at 2 * 300 + 5 * 3 = 615.
                const size_t at = static_cast<size_t>(row) * rowBytes + static_cast<size_t>(x) * channels;
                // A painted pixel hides what lies behind it and is the same in both pictures; an
                // unpainted one shows white in the first and black in the second. The leftmost
                // pixel has the highest bit: pixel 10 is bit 0x20 of byte 1.
                if (std::equal(&onWhite[at], &onWhite[at] + channels, &onBlack[at]))
                    m_mask[static_cast<size_t>(row) * image.MaskRowBytes() + x / 8] |= uint8_t(0x80 >> (x % 8));
            }
        }
        mask = m_mask;
    }
    // For a picture drawn twice only the half over white is passed on; the other half has served
    // its purpose in the mask.
    const bool taken = m_sink.AddRows(m_rowsDone, rows, onWhite, mask);
    m_rowsDone += rows;
    return taken;
}

}  // namespace

// The bytes of one row as the sink receives it, without those of a mask. For spot inks the list of
// inks has to be filled in first, or the answer is 0.
size_t Image::RowBytes() const {
    // BeginImage asks for the size before it has checked the width, so a negative width counts as
    // 0 here instead of turning into a huge unsigned number.
    const size_t pixels = static_cast<size_t>(std::max(width, 0));
    switch (samples) {
        // Eight pixels to a byte, rounded up to whole bytes: 13 pixels take two.
        case Samples::Stencil: return (pixels + 7) / 8;
        case Samples::Gray:
        case Samples::Indexed: return pixels;
        case Samples::Rgb: return pixels * 3;
        case Samples::Cmyk: return pixels * 4;
        case Samples::Spots: return pixels * spots.size();
    }
    return 0;
}

// Sends the page through the interpreter and passes what it paints to the sink while the child
// still runs. The sink may therefore have received marks, or part of an image, when the answer is
// false, and the caller has to allow for that.
bool Interpret(std::u16string_view path, PageSink& sink, const Raster& raster, const Limits& limits) {
    const TamUtils::Stream file = TamUtils::FileStream::OpenForRead(path);
    std::vector<uint8_t> page;
    // The page is read whole, because it becomes the tail of one program text. A file that cannot
    // be opened or read ends here, before any process is started.
    if (!file || !file.ReadToEnd(page))
        return false;
    // Settings, prolog, page, in this order: the prolog needs the values of the settings while it
    // is scanned, and the page must find the painting operators already replaced.
    std::string program = Settings(raster, limits);
    program += kProlog;
    program.append(page.begin(), page.end());
    // Gets the limit that also goes into the settings and that RunFilter applies to the output as
    // a whole.
    RecordReader reader(sink, limits.outputBytes);
    // The reader's answer goes back to RunFilter, so a malformed record or a sink that stops ends
    // the child at once instead of letting it run until the deadline.
    const bool ran = RunFilter(kArguments, kEnvironment, program, limits,
                               [&](std::string_view bytes) { return reader.Feed(bytes); });
    // Both are needed: a page may end with success and yet leave an image open, and a run that
    // fails may have printed nothing but good records.
    return ran && reader.Finish();
}

}  // namespace vek::postscript
