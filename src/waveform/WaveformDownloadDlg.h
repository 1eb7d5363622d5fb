#pragma once
// "Download Waveform": stores the edited waveform in the source's list of
// user waveshapes under a name (adding it or replacing one of that name),
// and deletes user waveshapes. The name list is the source's catalogue,
// sorted; typing is checked character by character.
//
// The dialog ends with WAVE_STORE_DONE (1) after a download,
// WAVE_STORE_CLOSED (2) on Close, WAVE_STORE_DEFINE_FAILED (-2) or
// WAVE_STORE_SEND_FAILED (-3).

#include <QDialog>
#include <functional>

class CACPowerSource;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class CWaveformDownloadDlg : public QDialog {
    Q_OBJECT
public:
    // shapesChanged runs after each download and deletion (the program sends
    // HINT_SHAPES to the document's views there).
    CWaveformDownloadDlg(CACPowerSource& source, const double* points, int count,
                         std::function<void()> shapesChanged, QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return m_name; }
    QListWidget* NameList() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* CloseButton() const { return m_close; }
    bool IsReplacing() const { return m_replace; }

    void OnNameEdited(const QString& text);
    void OnNameSelected(QListWidgetItem* item);
    void OnOk();
    void OnDelete();
    // Close, Escape and the window's close box end the dialog with 2.
    void reject() override;

private:
    void FillList();
    // Enabling and texts for a name typed into the field.
    void LookUpTypedName(const QString& name);
    QListWidgetItem* FindInList(const QString& name) const;

    CACPowerSource& m_source;
    const double* m_points;
    int m_count;
    std::function<void()> m_shapesChanged;
    bool m_replace = false;

    QLineEdit* m_name;
    QListWidget* m_list;
    QPushButton* m_ok;
    QPushButton* m_delete;
    QPushButton* m_close;
};
