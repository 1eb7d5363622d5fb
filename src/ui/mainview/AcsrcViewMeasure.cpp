// The measurement display's part of the main view: the charts, the scale and
// timebase lists, the trigger and acquisition sequences, and the drawing of
// the results in the display area. The panel calls these at the points where
// the display takes part in its sequences. Until the measurement display is
// built (issue 7), the display area stays an empty frame and nothing of the
// acquisition is sent to the source.
#include "ui/mainview/AcsrcView.h"

// Charts and scale lists are set up once, before the first refresh.
void CACsrcView::PrepareMeasurementDisplay() {}

// Hints bring the document's timebase choice, continuous-measurement flag
// and harmonic label choice; the masks are copied by CopyMeasurementMasks.
void CACsrcView::CopyMeasurementSettings() { CopyMeasurementMasks(); }

// Scalar results become "not measured" and the charts start over with
// "Press Measure to accquire a waveform".
void CACsrcView::ResetMeasurementDisplay() { update(); }

// Selects the document's timebase entry and sends the sample interval of
// the chosen time per division.
void CACsrcView::ApplyTimebase() {}

// Ends a pending zoom click of the charts.
void CACsrcView::EndZoomClick() {}

// In simulated operation the view takes one measurement right after start-up.
void CACsrcView::MeasureAtStartUp() {}
