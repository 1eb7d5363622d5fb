// Pictures of the waveform editor and its dialogs for doc/screenshots/:
// taken only when ACSRC_WAVEFORM_SCREENSHOTS names a folder.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "GuiTestApplication.h"
#include "ScriptedPrompt.h"
#include "app/KestrixDoc.h"
#include "instrument/AcPowerSourceSimulator.h"
#include "waveform/NewWaveformDlg.h"
#include "waveform/WaveTableDlg.h"
#include "waveform/WaveformDownloadDlg.h"
#include "waveform/WaveformEditorDlg.h"

namespace {

// Shows the widget, waits until it is exposed and then 50 ms more so pending paints run, and saves
// a grab as folder/name; a failed exposure ends only this call, not the test.
void Save(QWidget& widget, const QString& folder, const char* name)
{
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QTest::qWait(50);
    EXPECT_TRUE(widget.grab().save(folder + "/" + name));
}

TEST(WaveformScreenshots, EditorAndDialogs)
{
    const QString folder = qEnvironmentVariable("ACSRC_WAVEFORM_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set ACSRC_WAVEFORM_SCREENSHOTS to a folder to take the pictures";
    GuiTestApplication();
    ScopedScriptedPrompt prompt;
    CKestrixDoc doc([](bool) { return std::make_unique<CACPowerSourceSimulator>(); });
    CWaveformEditorDlg editor(doc);
    editor.resize(980, 640);

    // A triangle, scaled and clipped.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CNewWaveformDlg*>(QApplication::activeModalWidget());
        dialog->ShapeList()->setCurrentIndex(1);
        dialog->accept();
    });
    // The zero-delay timer queued above runs once OnNew's modal dialog is active, so the dialog is
    // answered with the second shape instead of blocking.
    editor.OnNew();
    // setText alone leaves the edit unmodified and emits no editingFinished, so both are set by
    // hand to act as if the values were typed.
    for (auto [edit, text] : {std::pair{editor.ScaleEdit(), "120"}, {editor.ClipEdit(), "80"}}) {
        edit->setText(QString::fromLatin1(text));
        edit->setModified(true);
        emit edit->editingFinished();
    }
    Save(editor, folder, "waveform-editor-samples.png");
    editor.DisplayHarmonicsRadio()->click();
    Save(editor, folder, "waveform-editor-harmonics.png");

    CNewWaveformDlg newDialog;
    newDialog.ShapeList()->setCurrentIndex(3);
    Save(newDialog, folder, "waveform-new.png");

    WaveformData data = editor.Data();
    CWaveTableDlg table(data, WAVE_MODE_HARMONICS, 3);
    Save(table, folder, "waveform-table.png");

    // Holds 1024 zeroed samples; the simulated instrument is opened before the download dialog
    // gets it.
    std::vector<double> points(1024);
    doc.Instrument().Open();
    CWaveformDownloadDlg download(doc.Instrument(), points.data(), 1024, {});
    download.NameEdit()->setText(QStringLiteral("MyTriangle"));
    // setText does not emit textEdited, so it is emitted here to make the dialog react to the name
    // as typed.
    emit download.NameEdit()->textEdited(download.NameEdit()->text());
    Save(download, folder, "waveform-download.png");
}

} // namespace
