#pragma once
// The transient list table: one row per step, eleven columns for the step's
// start time to its waveform. Nothing is stored in the table: every cell is
// produced from the list whenever it is painted, and every edit goes to the
// editor that owns the list, which applies the list's own rules and limits.
//
// A numeric cell shows "%6.5g" ("FLOATMAX" for a value that is not finite);
// typed text must be one finite number (else the editor refuses it). The "Waveform" column offers the source's
// waveform catalogue in a drop-down list. Copy and Paste move a selection as
// tab-separated text, a row per line.

#include <QAbstractTableModel>
#include <QTableView>
#include <string>
#include <vector>

#include "transient/TransientListStep.h"

class CTransientList;

// Where the table's edits go (the transient editor). Both return 0 when the
// edit was applied, 1 when it was refused.
class TransientTableEditor {
public:
    virtual ~TransientTableEditor() = default;
    virtual int SetStepValue(int row, TransientParam param, double value, bool redraw) = 0;
    virtual int SetStepText(int row, TransientParam param, const std::string& text, bool redraw) = 0;
};

class CTransientGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 11; // parameter codes 1 to 11

    CTransientGridModel(CTransientList& list, TransientTableEditor& editor, const std::vector<std::string>& waveforms,
                        QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The cell text as the table shows it.
    static std::string CellText(const CTransientList& list, int row, int column);
    static TransientParam ParamOfColumn(int column) { return static_cast<TransientParam>(column + 1); }
    const std::vector<std::string>& Waveforms() const { return m_waveforms; }
    // The list's step count changed (or the list was replaced).
    void Reload();

private:
    CTransientList& m_list;
    TransientTableEditor& m_editor;
    const std::vector<std::string>& m_waveforms;
};

class CTransientGridWnd : public QTableView {
    Q_OBJECT
public:
    CTransientGridWnd(CTransientList& list, TransientTableEditor& editor, const std::vector<std::string>& waveforms,
                      QWidget* parent = nullptr);

    CTransientGridModel& Model() { return m_model; }
    // Shows the list's present row count and values.
    void Refresh();
    // The selection as tab-separated text to the clipboard; clipboard text
    // into the cells from the selection's top-left cell.
    void Copy();
    void Paste();
    QString SelectionText() const;
    void PasteText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CTransientGridModel m_model;
};
