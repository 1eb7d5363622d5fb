#pragma once
// "Create Ring Generator": the ring amplitude Vr, its frequency, the dc
// level Vdc, the ring time Ton and the off time Toff, with a picture of the
// four. Opens with the values last entered (application profile section
// "RingGen"); OK checks every field's range and remembers the values.

#include <QDialog>

#include "tests/BuilderFields.h"
#include "tests/PowerLineBuilders.h"

class CRingGeneratorDlg : public QDialog {
    Q_OBJECT
public:
    explicit CRingGeneratorDlg(QWidget* parent = nullptr);

    void accept() override;
    const RingGeneratorParams& Params() const { return m_params; }

    const BuilderField& RingVoltageField() const { return m_ringVoltage; }
    const BuilderField& FrequencyField() const { return m_frequency; }
    const BuilderField& DcLevelField() const { return m_dcLevel; }
    const BuilderField& OnTimeField() const { return m_onTime; }
    const BuilderField& OffTimeField() const { return m_offTime; }

private:
    RingGeneratorParams m_params;
    BuilderField m_ringVoltage;
    BuilderField m_frequency;
    BuilderField m_dcLevel;
    BuilderField m_onTime;
    BuilderField m_offTime;
};
