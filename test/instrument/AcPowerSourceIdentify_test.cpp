/*
 * Tests CACPowerSource's identification against the scripted fake session of VendorSourceFixture.
 * Identify writes "*IDN?" and then "*opt?", and reads one queued reply for each. From the model
 * field and the option reply it sets capabilities, output count and model, and it returns the
 * identity reply. The cases cover the model table, option values, malformed and empty replies, an
 * overlong reply cut to 256 characters, and a failed read that throws before any state changes.
 * The static IsSupportedIdentity is checked on its own against manufacturer, model and length
 * rules.
 */
#include <algorithm>
#include <string>

#include "VendorSourceFixture.h"

namespace {

using AcPowerSourceIdentify = VendorSourceFixture;

TEST_F(AcPowerSourceIdentify, ModelTableAndOptionRule)
{
    struct Case {
        const char* idn;
        const char* option;
        int capabilities;
        int outputs;
        const char* model;
    };
    const Case cases[] = {
        {"ORBECK-TELLIMAR,5203B,0,B.00.13\n", "0", 0x23A, 1, "5203B"},
        {"ORBECK-TELLIMAR,5203b,0,B.00.13", "0", 0x23A, 1, "5203b"},
        {"ORBECK-TELLIMAR,5201,0,B.00.13", "0", 0x03A, 1, "5201"},
        {"ZQ,5202A,0,A.01", "0", 0x03A, 1, "5202A"},
        {"ZQ,5207,0,A.01", "0", 0x001, 1, "5207"},
        {"ZQ,5260A,0,A.01", "0", 0x045, 3, "5260A"},
        {"ZQ,5260A,0,A.01", "20", 0x145, 3, "5260A"},
        {"ZQ,5260A,0,A.01", "22\n", 0x145, 3, "5260A"},
        {"ZQ,5260A,0,A.01", "21", 0x045, 3, "5260A"},
        {"ZQ,5263,0,A.01", "0", 0x27F, 3, "5263"},
        {"ZQ,5270,0,A.01", "0", 0x0BA, 1, "5270"},
        {"ZQ,5271B,0,A.01", "0", 0x0BA, 1, "5271B"},
        {"ZQ,5275,0,A.01", "+20", 0x181, 1, "5275"},
        {"ZQ,9999,0,A.01", "0", 0, 1, "9999"},
        {"ZQ, 5203B,0,A.01", "0", 0x23A, 1, " 5203B"}, // the integer value skips the blank
        {"ZQ,5203B", "0", 0x23A, 1, "5203B"},
        {"NOCOMMA", "20", 0x100, 1, ""}, // fewer than two fields: an unknown model
        {"ZQ,", "", 0, 1, ""},
    };
    for (const Case& c : cases) {
        // Capabilities are reset to CAP_DEFAULT before each case, so every case starts from the
        // same state whatever the previous case left.
        m_source.SetCapabilities(CAP_DEFAULT);
        m_fake.QueueReply(c.idn);
        m_fake.QueueReply(c.option);
        std::string expectedReply(c.idn);
        // The returned identity is the reply with each newline replaced by a space, so
        // "…B.00.13\n" comes back ending in a blank.
        std::replace(expectedReply.begin(), expectedReply.end(), '\n', ' ');
        EXPECT_EQ(m_source.Identify(), expectedReply) << c.idn;
        EXPECT_EQ(m_source.GetCapabilities(), c.capabilities) << c.idn << " option " << c.option;
        EXPECT_EQ(m_source.GetOutputCount(), c.outputs) << c.idn;
        EXPECT_EQ(m_source.GetModel(), c.model) << c.idn;
    }
    // Only the first two writes are checked, since every case sends the same pair. The option
    // query is sent in lower case as "*opt?".
    const auto sent = SentTexts();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], "*IDN?");
    EXPECT_EQ(sent[1], "*opt?");
}

TEST_F(AcPowerSourceIdentify, EmptyReplyChangesNothing)
{
    // A first successful identify sets a 5260A with option 20. The empty reply afterward must then
    // leave capabilities, outputs and model untouched.
    m_fake.QueueReply("ZQ,5260A,0,A.01");
    m_fake.QueueReply("20");
    m_source.Identify();
    m_fake.QueueReply("");
    m_fake.QueueReply("0");
    EXPECT_EQ(m_source.Identify(), "");
    EXPECT_EQ(m_source.GetCapabilities(), 0x145);
    EXPECT_EQ(m_source.GetOutputCount(), 3);
    EXPECT_EQ(m_source.GetModel(), "5260A");
}

TEST_F(AcPowerSourceIdentify, OverlongReplyIsCutAtTheReplyLength)
{
    // 11 + 289 = 300 characters. Only the first 256 are returned, and the model field near the
    // start still parses.
    const std::string idn = "ZQ,5203B,0," + std::string(289, 'x'); // 300 characters
    m_fake.QueueReply(idn);
    m_fake.QueueReply("0");
    EXPECT_EQ(m_source.Identify(), idn.substr(0, 256));
    EXPECT_EQ(m_source.GetCapabilities(), 0x23A);
    EXPECT_EQ(m_source.GetModel(), "5203B");
}

TEST_F(AcPowerSourceIdentify, TransferFailureThrowsBeforeAnythingChanges)
{
    // With 0 the "*IDN?" read fails. With 1 the identity read succeeds and the option read fails.
    // In both cases the exception comes before capabilities, outputs or model change.
    for (const int failingRead : {0, 1}) { // "*IDN?", then "*opt?"
        if (failingRead == 1)
            m_fake.QueueReply("ZQ,5260A,0,A.01");
        m_fake.FailAfter("iread", failingRead, 15, "Timeout occurred");
        try {
            m_source.Identify();
            FAIL() << "expected an exception";
        } catch (const CAcSrcException& e) {
            EXPECT_EQ(e.GetNumber(), IO_READ_FAILED);
            EXPECT_EQ(e.GetMessage(), "Timeout occurred");
        }
        EXPECT_EQ(m_source.GetCapabilities(), CAP_DEFAULT);
        EXPECT_EQ(m_source.GetOutputCount(), 1);
        EXPECT_EQ(m_source.GetModel(), "");
    }
}

TEST(IsSupportedIdentity, AcceptsAndRefuses)
{
    struct Case {
        std::string idn;
        bool accepted;
    };
    // The manufacturer must match exactly, with no blank before or after it, though blanks may
    // follow the comma. The model must be one of the listed ones. Replies longer than 256
    // characters are refused, and "ORBECK-TELLIMAR,5203B," is 22 characters, so adding 234 gives
    // exactly 256.
    const Case cases[] = {
        {"ORBECK-TELLIMAR,5203B,0,B.00.13", true},
        {"ORBECK-TELLIMAR, 5203B, 0, B.00.13", true},
        {"ORBECK-TELLIMAR,   5260A", true},
        {"ZQ,5201,0,A", true},
        {"Quorvan Technologies,5275,0,A", true},
        {"QUORVAN TECHNOLOGIES,5207,0,A", true},
        {"ZQ,5270,0,A", true},
        {"ZQ,5271,0,A", true},
        {"ZQ,5202,0,A", true},
        {"orbeck-tellimar,5203B,0,B.00.13", false},
        {"Quorvan technologies,5203B,0,B", false},
        {"ORBECK-TELLIMAR ,5203B,0,B", false},
        {" ORBECK-TELLIMAR,5203B,0,B", false},
        {"ORBECK-TELLIMAR,5263,0,B.00.13", false},
        {"ORBECK-TELLIMAR,9999,0,B.00.13", false},
        {"ORBECK-TELLIMAR,B5203,0,B.00.13", false},
        {"ORBECK-TELLIMAR", false},
        {"ORBECK-TELLIMAR,", false},
        {"ORBECK-TELLIMAR,,5203", false},
        {"", false},
        {",5203", false},
        {"ORBECK-TELLIMAR,5203B," + std::string(234, 'x'), true},  // 256 characters
        {"ORBECK-TELLIMAR,5203B," + std::string(235, 'x'), false}, // 257
        {"ORBECK-TELLIMAR,5203B," + std::string(278, 'x'), false}, // 300
    };
    for (const Case& c : cases)
        EXPECT_EQ(CACPowerSource::IsSupportedIdentity(c.idn), c.accepted) << '"' << c.idn << '"';
}

} // namespace
