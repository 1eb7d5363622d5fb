#pragma once
// What the document tells its views after a change.

enum UpdateHint : int {
    HINT_REDRAW = 0,     // re-read the document's display settings and redraw
    HINT_REFRESH = 42,   // reset the display and read the whole instrument state
    HINT_SHAPES = 43,    // reload the waveshape list
    HINT_TIMEBASE = 44,  // send the sample interval of the chosen time per division again
    HINT_OUTPUT = 45,    // read the output settings and state back (an automation client set them)
};
