/*
 * Builds the waveform display page: one drop-down list for the source's output and one for the
 * external analyzer, plus a pair of radio buttons that choose how harmonic charts are labelled.
 * Each list item comes from a shared table and carries that entry's display bits as its item data.
 * The constructor fills both lists from the incoming masks and sets the radio choice. It then
 * connects each user selection to UpdateEnables and to the modified flag. The getters read the
 * chosen item data back, so a caller rebuilds its masks from them.
 */
#include "ui/mainview/ConfigWaveform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "instrument/Capabilities.h"
#include "ui/mainview/MeasurementModel.h"

namespace {

struct DisplayEntry {
    const char* text;
    int bits;
};

// The neutral entries only on sources that measure the neutral current.
constexpr DisplayEntry kEntries[] = {
    {"None", 0},
    {"Voltage", MM_VOLT_WAVEFORM},
    {"Current", MM_CURR_WAVEFORM},
    {"Voltage + Current", MM_VOLT_WAVEFORM | MM_CURR_WAVEFORM},
    {"Voltage Harmonics", MM_VOLT_HARMONICS},
    {"V Phase Harmonics", MM_VOLT_HARMONIC_PHASES},
    {"Current Harmonics", MM_CURR_HARMONICS},
    {"Curr Phase Harmonics", MM_CURR_HARMONIC_PHASES},
    {"Neutral Curr Harmonics", MM_NEUTRAL_HARMONICS},
    {"N Curr Phase Harmonics", MM_NEUTRAL_HARMONIC_PHASES},
};
// The first eight table entries are offered on every source, and all ten only with
// CAP_NEUTRAL_HARM, so the neutral entries must stay at the end of the table.
constexpr int kCommonEntries = 8;
// Indices 0 to 3 are None and the three waveform entries, and any index above this is a harmonic
// display; FillList and UpdateEnables both rely on this split.
constexpr int kLastWaveformEntry = 3;

} // namespace

CConfigWaveform::CConfigWaveform(int mainMask, int externalMask, int labelChoice, int capabilities, QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Config Waveform Display"));
    auto* layout = new QVBoxLayout(this);
    auto* waveforms = new QGroupBox(QStringLiteral("Waveforms to display"), this);
    auto* grid = new QGridLayout(waveforms);
    m_mainList = new QComboBox(waveforms);
    m_externalList = new QComboBox(waveforms);
    grid->addWidget(new QLabel(QStringLiteral("Main Output:"), waveforms), 0, 0);
    grid->addWidget(m_mainList, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Ext. Power\nAnalyzer"), waveforms), 1, 0);
    grid->addWidget(m_externalList, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(waveforms);

    auto* labels = new QGroupBox(QStringLiteral("Harmonic Freq Labels"), this);
    auto* labelLayout = new QVBoxLayout(labels);
    m_frequency = new QRadioButton(QStringLiteral("Frequency"), labels);
    m_harmonicNumber = new QRadioButton(QStringLiteral("Harmonic Number"), labels);
    labelLayout->addWidget(m_frequency);
    labelLayout->addWidget(m_harmonicNumber);
    layout->addWidget(labels);
    layout->addStretch(1);

    FillList(m_mainList, mainMask, capabilities);
    FillList(m_externalList, externalMask, capabilities);
    (labelChoice == 0 ? m_frequency : m_harmonicNumber)->setChecked(true);
    // Without an external input the external list cannot be changed, but its filled selection
    // still counts in UpdateEnables.
    m_externalList->setEnabled((capabilities & CAP_EXT_INPUT) != 0);
    UpdateEnables();
    // QComboBox::activated fires only on user choices, so the setCurrentIndex calls made by
    // FillList do not set m_modified.
    for (QComboBox* list : {m_mainList, m_externalList})
        connect(list, &QComboBox::activated, this, [this] {
            UpdateEnables();
            m_modified = true;
        });
}

void CConfigWaveform::FillList(QComboBox* list, int mask, int capabilities)
{
    const int count = (capabilities & CAP_NEUTRAL_HARM) ? static_cast<int>(std::size(kEntries)) : kCommonEntries;
    const int display = mask & MM_DISPLAY_MASK;
    int chosen = 0;
    for (int i = 0; i < count; ++i) {
        list->addItem(QString::fromLatin1(kEntries[i].text), kEntries[i].bits);
        // An exact match of the display bits wins; e.g. MM_VOLT_WAVEFORM | MM_CURR_WAVEFORM
        // selects index 3.
        if (kEntries[i].bits == display)
            chosen = i;
    }
    // A harmonic bit beside others: the harmonic display the chart shows.
    if (chosen == 0 && display != 0)
        for (int i = kLastWaveformEntry + 1; i < count; ++i)
            if (display & kEntries[i].bits) {
                // E.g. voltage waveform plus voltage harmonics matches no entry exactly and stops
                // here at index 4.
                chosen = i;
                break;
            }
    // A display that matches nothing stays on index 0, None; an example is the neutral harmonics
    // bit on a source that lists only eight entries.
    list->setCurrentIndex(chosen);
}

void CConfigWaveform::UpdateEnables()
{
    // The label choice matters only while either list shows a harmonic entry, so both radio
    // buttons are enabled just then.
    const bool harmonic =
        m_mainList->currentIndex() > kLastWaveformEntry || m_externalList->currentIndex() > kLastWaveformEntry;
    m_frequency->setEnabled(harmonic);
    m_harmonicNumber->setEnabled(harmonic);
}

// The item data is the entry's bits, so None returns 0; scalar bits of the incoming mask are not
// carried through this page.
int CConfigWaveform::MainDisplayBits() const { return m_mainList->currentData().toInt(); }
int CConfigWaveform::ExternalDisplayBits() const { return m_externalList->currentData().toInt(); }
int CConfigWaveform::LabelChoice() const { return m_frequency->isChecked() ? 0 : 1; }
