/*
 * Turns the state of a CDo160Sequencer into a test record. Start writes the run header, naming the
 * suite and the selected tests. AfterTick polls every selected test item and writes one row for
 * each that has newly reached ItemDone, with the failure texts NoteFailure gathered for it. Finish
 * writes any rows still pending and then the overall verdict. m_recorded makes sure each item gets
 * its row only once.
 */
#include "records/Do160RunRecorder.h"

#include "do160/Do160Sequencer.h"
#include "platform/Format.h"
#include "records/RecordFacts.h"

using namespace do160;

namespace {

std::string SelectedTests(const CDo160Sequencer& sequencer)
{
    std::string tests;
    // Only selected items that are tests appear, joined with "; ", in the sequencer's item order.
    for (int item = 0; item < sequencer.ItemCount(); ++item)
        if (sequencer.IsTest(item) && sequencer.IsSelected(item))
            tests += (tests.empty() ? "" : "; ") + sequencer.ItemNames()[static_cast<size_t>(item)];
    return tests;
}

std::string Judgement(const CDo160Sequencer& sequencer)
{
    if (!sequencer.IsAutomatic())
        return "judged by the operator";
    return Format("judged from input power: within %g %%, at least %g W", sequencer.GetPercent(),
                  sequencer.GetMinPower());
}

} // namespace

std::string Do160SuiteName(const CDo160Sequencer& sequencer)
{
    // Categories 0 to 3 take the letters in order; any other value gives '?'. Category 1 with AC
    // power gives "AC Category B".
    static const char kLetters[] = "ABEZ";
    const int category = sequencer.GetCategory();
    const char letter = category >= 0 && category < 4 ? kLetters[category] : '?';
    return std::string(sequencer.GetPowerType() == AcPower ? "AC" : "DC") + " Category " + letter;
}

CDo160RunRecorder::CDo160RunRecorder(RecordLocation location, CTestRecorder::Notice notice)
    : m_recorder(std::move(location), std::move(notice))
{
}

void CDo160RunRecorder::Start(const CDo160Sequencer& sequencer, CACPowerSource& source, const RunPeople& people)
{
    m_sequencer = &sequencer;
    // Reset so that a Start on the same recorder records all tests again and carries no old
    // failure texts.
    m_recorded.clear();
    for (std::string& failure : m_failures)
        failure.clear();
    m_recorder.Start(NewRunHeader("DO-160", Do160SuiteName(sequencer), SelectedTests(sequencer), source, people));
}

void CDo160RunRecorder::NoteFailure(const std::string& text)
{
    if (!m_sequencer)
        return;
    const int item = m_sequencer->GetCurrentItem();
    // A failure goes to the item running now; several join with newlines. An item outside the 32
    // slots, or no current item (a negative value), is dropped.
    if (item >= 0 && item < static_cast<int>(std::size(m_failures)))
        m_failures[item] += (m_failures[item].empty() ? "" : "\n") + text;
}

void CDo160RunRecorder::AfterTick()
{
    if (!m_sequencer)
        return;
    const CDo160Sequencer& s = *m_sequencer;
    const auto& descriptions = s.GetPowerType() == AcPower ? s.AcDescriptions() : s.DcDescriptions();
    for (int item = 0; item < s.ItemCount(); ++item) {
        // Only selected tests that are done and not yet recorded get a row, so calling this every
        // tick writes each row once.
        if (!s.IsTest(item) || !s.IsSelected(item) || s.GetState(item) != ItemDone || m_recorded.count(item))
            continue;
        m_recorded.insert(item);
        const auto index = static_cast<size_t>(item);
        // A missing description gives an empty text. Start and end times are taken as local time
        // and stored as UTC.
        m_recorder.TestEnded(TestRow{s.ItemNames()[index], index < descriptions.size() ? descriptions[index] : "",
                                     UtcFromLocal(s.GetStartTime(item)), UtcFromLocal(s.GetEndTime(item)),
                                     s.GetResult(item) ? RECORD_PASS : RECORD_FAIL, Judgement(s),
                                     m_failures[static_cast<size_t>(item) % std::size(m_failures)]});
    }
}

void CDo160RunRecorder::Finish(bool completed, const std::string* reportPdf)
{
    if (!m_sequencer)
        return;
    // Tests that ended since the last tick get their rows before the verdict.
    AfterTick();
    int pass = 0;
    int fail = 0;
    m_sequencer->CountResults(pass, fail);
    // A run that did not complete is STOPPED whatever its results. Otherwise a single failed test
    // makes it FAIL.
    m_recorder.Finish(!completed ? RECORD_STOPPED : fail == 0 ? RECORD_PASS : RECORD_FAIL, reportPdf);
}
