#pragma once
// The menu commands of the measurement configuration, the exports and the
// source setup dialogs, added to the main frame's menus, and the view's
// double-click requests that open the same windows. Source commands are
// enabled by the connected source's capabilities each time the menu opens.

#include <QObject>
#include <memory>

#include "ui/mainview/ViewExports.h"

class CAcSrcApp;
class QAction;
class QMenu;

class CSetupCommands : public QObject {
    Q_OBJECT
public:
    explicit CSetupCommands(CAcSrcApp& app);

    void OnConfigMeasurements();
    void OnRatings();
    void OnUserLimits();
    void OnOutputControl();
    void OnOutputImpedance();
    void OnFrequencyModulation();

private:
    QMenu* FindMenu(const QString& title) const;

    CAcSrcApp& m_app;
    std::unique_ptr<CViewExports> m_exports;
};
