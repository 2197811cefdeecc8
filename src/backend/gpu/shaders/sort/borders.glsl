// Two sorted runs can exchange elements only between the last segment border of the left one and the first of the
// right one, so those two borders are all that merging needs to know of a run.

const uint kNoBorder = 0xFFFF;

// For a block, relative to its start.
uint PackBorders(uint first, uint last) {
    return first | last << 16;
}

// For a run, as indices of elements. Without a border, `first` is the run's end and `last` its start.
struct Borders {
    uint first;
    uint last;
    uint present;
    uint unused;
};

// The elements from `begin` to `middle` are merged with those from there to `end`; all others stay where they are.
struct Merge {
    uint begin;
    uint middle;
    uint end;
    uint unused;
};
