#pragma once
// The Tests menu's modulation, transfer time and phase difference commands,
// and how they and the commands that would disturb a transfer time test are
// enabled each time a menu opens: the transfer time window needs the
// source's external input and no open transient editor; while it is open,
// "Output Transients..." and "Modulation..." are off.

#include <QObject>
#include <QPointer>

class CAcSrcApp;
class CTransferTimeDlg;
class QAction;
class QMenu;

class CLineTestCommands : public QObject {
    Q_OBJECT
public:
    explicit CLineTestCommands(CAcSrcApp& app);

    void OnModulation();
    // The modulation window with a profile file loaded (a file given to the
    // program).
    void OpenModulationProfile(const QString& path);
    // Opens the transfer time window, or brings it to the front.
    void OnTransferTime();
    void OnPhaseDifference();

    bool IsTransferTimeOpen() const;
    CTransferTimeDlg* TransferTimeWindow() const;
    // The enabling of the commands, as the menus show it when they open.
    void UpdateCommandStates();

    QAction* ModulationAction() const { return m_modulation; }
    QAction* TransferTimeAction() const { return m_transferTimeAction; }
    QAction* PhaseDifferenceAction() const { return m_phaseDifference; }

private:
    QMenu* FindMenu(const QString& title) const;

    CAcSrcApp& m_app;
    QAction* m_modulation = nullptr;
    QAction* m_transferTimeAction = nullptr;
    QAction* m_phaseDifference = nullptr;
    QPointer<CTransferTimeDlg> m_transferTime;
};
