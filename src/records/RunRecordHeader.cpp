/*
 * Builds a run's first record fields from its arguments and the source's session. The identity
 * fields are filled from a "*IDN?" reply only when the query succeeds.
 */
#include "records/RunRecordHeader.h"

#include "instrument/AcPowerSource.h"
#include "io/ResourceString.h"
#include "records/RecordFacts.h"

TestRecord NewRunHeader(const std::string& kind, const std::string& suite, const std::string& tests,
                        CACPowerSource& source, const RunPeople& people)
{
    TestRecord record;
    record.kind = kind;
    record.suite = suite;
    record.tests = tests;
    record.unitUnderTest = people.unitUnderTest;
    record.operatorName = people.operatorName;
    const CInstrumentIO& session = source.Session();
    // The resource text is built from the session's transport settings, with no query sent to the
    // instrument.
    record.resource = FormatResource(session.GetIoType(), session.GetInterfaceName(), session.GetAddress(),
                                     session.GetBoardIndex(), session.GetComPort());
    try {
        SetSourceIdentity(record, source.Identify());
    } catch (const std::exception&) {
        // The record keeps an empty identity; the run itself reports the source's failures.
    }
    return record;
}
