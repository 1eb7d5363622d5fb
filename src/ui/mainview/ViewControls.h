#pragma once
// Numbers of the main view's controls. The view's logic refers to controls by
// these numbers (the edit-mode list, the panel that follows the right edge),
// so each control is registered under its number (CACsrcView::Control).

enum ViewControl : int {
    // Output control panel.
    IDC_OUTPUT_GROUP = 1261,
    IDC_OUTPUT_ON = 1229,
    IDC_OUTPUT_OFF = 1230,
    IDC_ENTER = 1200,
    IDC_VOLTAGE = 1019,
    IDC_VOLTAGE_SPIN = 1008,
    IDC_VOLTAGE_LABEL = 1295,
    IDC_DC_OFFSET = 1068,
    IDC_DC_OFFSET_SPIN = 1069,
    IDC_DC_OFFSET_LABEL = 1070,
    IDC_FREQUENCY = 1020,
    IDC_FREQUENCY_SPIN = 1011,
    IDC_FREQUENCY_LABEL = 1296,
    IDC_CURRENT = 1021,
    IDC_CURRENT_SPIN = 1009,
    IDC_CURRENT_LABEL = 1297,
    IDC_PEAK_CURRENT = 1029,
    IDC_PEAK_CURRENT_SPIN = 1201,
    IDC_PEAK_CURRENT_LABEL = 1298,
    IDC_SHAPE = 1166,
    IDC_SHAPE_LABEL = 1293,
    IDC_ALL_PHASES = 1177,
    IDC_PHASE_GROUP = 1294,
    IDC_PHASE1 = 1002,
    IDC_PHASE2 = 1003,
    IDC_PHASE3 = 1004,

    // Measurement area (the left part and the top row).
    IDC_DISPLAY_AREA = 1013,
    IDC_TOP_ROW_END = 1330, // hidden marker where the top row's controls end
    IDC_TIMEBASE = 1265,
    IDC_VOLT_SCALE = 1313,
    IDC_MEASURE = 1027,
    IDC_MEASURE_CONFIG = 1099,
    IDC_AMP_SCALE = 1317,
};

// Controls that edit mode disables and RestorePanelControls enables again:
// the output radios and the measurement controls. A number whose control is
// not (yet) registered is skipped.
inline constexpr int kControlsDisabledInEditMode[] = {
    IDC_OUTPUT_ON, IDC_OUTPUT_OFF, IDC_MEASURE, IDC_MEASURE_CONFIG, IDC_TIMEBASE, IDC_VOLT_SCALE, IDC_AMP_SCALE,
};

// Controls that keep to the right edge of the view when it is resized. The
// panel's own controls live inside the "Output Control" group and move with
// it; the A/div list sits above the panel on the top row.
inline constexpr int kControlsFollowingRightEdge[] = {IDC_OUTPUT_GROUP, IDC_AMP_SCALE};
