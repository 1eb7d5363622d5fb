#pragma once
// "Clipping level": asks how strongly the clipped sine is clipped, either as
// the clipping level or as the total harmonic distortion it should have, and
// sends it to the source on OK.

#include <QDialog>

class CACPowerSource;
class QLineEdit;
class QRadioButton;

class CClipLevelDlg : public QDialog {
    Q_OBJECT
public:
    // Starts with "Clipping level" chosen and the source's present level in
    // the field; the query throws CAcSrcException when it fails.
    explicit CClipLevelDlg(CACPowerSource& source, QWidget* parent = nullptr);

    QLineEdit* LevelEdit() const { return m_level; }
    QRadioButton* ClippingLevelRadio() const { return m_clippingLevel; }
    QRadioButton* ThdRadio() const { return m_thd; }

    // OK: the value must lie between 0 and 100 (clipping level) or 0 and 43
    // (THD); then it is sent and the dialog closes.
    void accept() override;

private:
    CACPowerSource& m_source;
    QRadioButton* m_clippingLevel;
    QRadioButton* m_thd;
    QLineEdit* m_level;
};
