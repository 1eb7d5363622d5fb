/*
 * Hosts the waveform display page and the measurement page as tabs over one document and writes
 * their combined values back only when OK passes validation. The constructor seeds both pages from
 * the document's settings and from which logs are open. accept lets the measurement page validate;
 * on failure it shows that page with the update rate focused and keeps the dialog open. Apply then
 * merges both pages into the document.
 */
#include "ui/mainview/MeasurementConfigSheet.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/KestrixDoc.h"
#include "ui/mainview/ConfigMeas.h"
#include "ui/mainview/ConfigWaveform.h"
#include "ui/mainview/MeasurementModel.h"

CMeasurementConfigSheet::CMeasurementConfigSheet(CKestrixDoc& document, QWidget* parent)
    : QDialog(parent), m_doc(document)
{
    setWindowTitle(QStringLiteral("Configure Measurements"));
    const DocumentSettings& settings = m_doc.Settings();
    const int capabilities = m_doc.Instrument().GetCapabilities();
    m_waveform = new CConfigWaveform(settings.mainMeasurementMask, settings.externalMeasurementMask,
                                     m_doc.HasFrequencyLabels() ? 0 : 1, capabilities);
    CConfigMeas::Values values;
    values.mainMask = settings.mainMeasurementMask;
    values.externalMask = settings.externalMeasurementMask;
    values.updateRate = settings.updateRate;
    values.continuous = m_doc.IsContinuousMeasurement();
    // The log check boxes start from whether each log is open now, not from a stored flag.
    values.logMeasurements = m_doc.OpenMeasurementLog() != nullptr;
    values.logWaveforms = m_doc.OpenWaveformLog() != nullptr;
    values.measurementLogPath = settings.measurementLogPath;
    values.waveformLogPath = settings.waveformLogPath;
    m_meas = new CConfigMeas(values, capabilities);

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(m_waveform, m_waveform->windowTitle());
    m_tabs->addTab(m_meas, m_meas->windowTitle());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    resize(560, 420);
}

void CMeasurementConfigSheet::accept()
{
    // When Take returns false the document stays untouched and the dialog stays open for
    // correction.
    if (!m_meas->Take()) {
        m_tabs->setCurrentWidget(m_meas);
        m_meas->UpdateRateEdit()->setFocus();
        return;
    }
    Apply();
    QDialog::accept();
}

void CMeasurementConfigSheet::Apply()
{
    const CConfigMeas::Values& values = m_meas->GetValues();
    DocumentSettings& settings = m_doc.Settings();
    // Display bits come only from the waveform page and scalar bits only from the measurement
    // page, so any display bits in the measurement page's masks are dropped.
    settings.mainMeasurementMask = m_waveform->MainDisplayBits() | (values.mainMask & MM_SCALAR_MASK);
    settings.externalMeasurementMask = m_waveform->ExternalDisplayBits() | (values.externalMask & MM_SCALAR_MASK);
    m_doc.SetFrequencyLabels(m_waveform->LabelChoice() == 0);
    settings.updateRate = values.updateRate;
    m_doc.SetContinuousMeasurement(values.continuous);
    m_doc.ConfigureMeasurementLog(values.logMeasurements, values.measurementLogPath);
    m_doc.ConfigureWaveformLog(values.logWaveforms, values.waveformLogPath);
    // The document is marked modified on every OK, even when no value changed.
    m_doc.SetModified();
    m_doc.UpdateAllViews(0);
}
