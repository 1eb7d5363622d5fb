#pragma once
// The test record of a run in the DO-160 dialog: the "Unit Under Test"
// field (remembered per settings document, in the profile section
// "RecordsUnits"), and the recorder that the dialog calls when the run
// starts, after each second and when it ends. At the end the report is
// drawn into a temporary PDF whose bytes go into the record. Database
// problems never stop the run: they are shown once, after the run.

#include <QString>
#include <memory>
#include <string>

class CACPowerSource;
class CDo160RunRecorder;
class CDo160Sequencer;
class QLineEdit;
class QWidget;

class CDo160DialogRecord {
public:
    // dialog: the DO-160 dialog; its parent window's file path names the document.
    explicit CDo160DialogRecord(QWidget* dialog);
    ~CDo160DialogRecord();

    QLineEdit* UnitField() const { return m_unitField; }
    void Start(const CDo160Sequencer& sequencer, CACPowerSource& source);
    void NoteFailure(const std::string& text);
    void AfterTick();
    // completed: the run reached its end; false when the dialog closed during it.
    void Finish(bool completed);
    bool IsRecording() const { return m_recorder != nullptr; }

private:
    QString DocumentKey() const;

    QWidget* m_dialog;
    QLineEdit* m_unitField;
    std::unique_ptr<CDo160RunRecorder> m_recorder;
    const CDo160Sequencer* m_sequencer = nullptr;
    std::string m_notices;
};
