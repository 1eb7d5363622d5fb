#pragma once
// The Tests menu's four transient builders: "&Surge/Sag...", "&Dropout...",
// "&Inrush Current..." and "&Ring Generator...". Each runs its dialog, asks
// its questions, opens the transient editor with the generated list (timed
// against the main screen's present voltage and frequency) and has the views
// send the acquisition timebase again. Nothing is sent to the source here
// except the ring generator's coupling switch: the user starts the list in
// the editor.

#include <QObject>
#include <functional>

class CAcSrcApp;
class QDialog;
struct GeneratedTransient;

class CPowerLineCommands : public QObject {
    Q_OBJECT
public:
    explicit CPowerLineCommands(CAcSrcApp& app);

    // Runs a builder's dialog; true for OK. Modal by default; tests fill the
    // fields and press a button instead.
    using DialogRunner = std::function<bool(QDialog&)>;
    void SetDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    void OnSurgeSag();
    void OnDropout();
    void OnInrush();
    void OnRingGenerator();

private:
    // Opens (or raises) the editor and hands it the list; then the timebase hint.
    void LoadIntoEditor(const GeneratedTransient& list);
    double PanelVoltage() const;
    double PanelFrequency() const;

    CAcSrcApp& m_app;
    DialogRunner m_runDialog;
};
