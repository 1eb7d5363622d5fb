#pragma once
// "Transfer Time Test", a modeless window: the dropout pulse, the
// threshold the device's voltage must come back above, and the result.
// "Run Test" sends the start sequence (CTransferTimeTest) and starts timer
// 222 for one division of the main view's timebase; when it fires the main
// view fetches the captured record and the result is asked of the source.
// "Close" keeps the four values in the application profile and destroys
// the window.

#include <QDialog>
#include <QHash>
#include <QTimer>

class CACsrcView;
class CKestrixDoc;
class CNumericSpin;
class QLabel;
class QLineEdit;

class CTransferTimeDlg : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDC_RUN_TEST = 1,
        IDC_CLOSE = 2,
        IDC_TURN_OFF_ANGLE = 1221,
        IDC_DURATION = 1280,
        IDC_THRESHOLD = 1370,
        IDC_THRESHOLD_SPIN = 1371,
        IDC_DURATION_SPIN = 1372,
        IDC_ANGLE_SPIN = 1373,
        IDC_LEVEL = 1375,
        IDC_LEVEL_SPIN = 1376,
        IDC_MIN_WIDTH = 1377,
        IDC_MIN_WIDTH_SPIN = 1378,
        IDC_RESULT = 1382,
    };

    // view may be missing: the record is then not fetched for display, and
    // the timebase is the document's.
    CTransferTimeDlg(CKestrixDoc& document, CACsrcView* view, QWidget* parent = nullptr);

    void RunTransferTest();
    // Timer 222.
    void FinishTransferTest();
    void OnClose();

    QWidget* Control(int id) const { return m_controls.value(id); }
    template <class Widget>
    Widget* ControlAs(int id) const
    {
        return qobject_cast<Widget*>(Control(id));
    }
    const QTimer& Timer() const { return m_timer; }
    double PretriggerTime() const { return m_t0; }
    QString ResultText() const;

protected:
    void reject() override;

private:
    QLineEdit* AddField(int row, const char* label, const char* unit, int editId, int spinId, double minimum,
                        double maximum, double step);
    double MillisecondsPerDivision() const;

    CKestrixDoc& m_doc;
    CACsrcView* m_view;
    QHash<int, QWidget*> m_controls;
    QTimer m_timer;
    double m_t0 = 0;
};
