// A run in the DO-160 dialog keeps its record: the unit typed in the dialog
// (remembered for the document), the test's row and the report's PDF.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "RecordBackends.h"
#include "ViewFixture.h"
#include "do160/Do160Dlg.h"
#include "platform/Profile.h"
#include "records/RecordLocation.h"
#include "records/RecordStore.h"

namespace {

class Do160DialogRecordTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ::setenv("XDG_DATA_HOME", (NewTestFolder() + "/data-home").c_str(), 1);
        ::unsetenv("ACSRC_RECORDS_DATABASE");
        m_answers["OUTP:STAT?"] = "1\n";
        m_answers["Volt?"] = "120\n";
        m_answers["Meas:Power:AC?"] = "100\n";
        Connect();
        ClearRecords();
        m_dialog = std::make_unique<CDo160Dlg>(m_doc->Instrument(), m_view.get());
        m_dialog->show();
    }
    std::unique_ptr<CDo160Dlg> m_dialog;
};

TEST_F(Do160DialogRecordTest, RunKeepsTheUnitTheRowAndTheReport)
{
    auto* unit = m_dialog->findChild<QLineEdit*>(QStringLiteral("unitUnderTest"));
    ASSERT_TRUE(unit);
    unit->setText(QStringLiteral("PSU-100 s/n 0042"));
    CDo160Sequencer& s = m_dialog->Sequencer();
    for (int item = 0; item < s.ItemCount(); ++item)
        s.SetItemSelected(item, item == do160::AC_POWER_INTERRUPTION);
    m_dialog->OnStartTest();
    EXPECT_FALSE(unit->isEnabled());
    for (int tick = 0; tick < 26 && m_dialog->IsRunning(); ++tick)
        m_dialog->OnTimer();
    ASSERT_FALSE(m_dialog->IsRunning());
    EXPECT_TRUE(unit->isEnabled());

    const auto store = OpenLocalRecordStore();
    const auto listed = store->List({});
    ASSERT_EQ(listed.size(), 1u);
    const auto record = store->Load(listed[0].id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->unitUnderTest, "PSU-100 s/n 0042");
    EXPECT_EQ(record->model, "5203B");
    EXPECT_EQ(record->verdict, "pass");
    ASSERT_EQ(record->rows.size(), 1u);
    EXPECT_EQ(record->rows[0].name, "Momentary Power Interruption");
    ASSERT_TRUE(record->hasReport);
    EXPECT_EQ(record->report.rfind("%PDF", 0), 0u);
    EXPECT_GT(record->report.size(), 1000u);
    // The next dialog of this document offers the same unit.
    CDo160Dlg next(m_doc->Instrument(), m_view.get());
    EXPECT_EQ(next.findChild<QLineEdit*>(QStringLiteral("unitUnderTest"))->text(), "PSU-100 s/n 0042");
}

} // namespace
