#pragma once
// An AC source driver opened over the fake vendor library, so that tests see
// the exact bytes (and END flags) that reach the instrument.

#include <gtest/gtest.h>

#include "FakeVendorControl.h"
#include "ScriptedPrompt.h"
#include "instrument/AcPowerSource.h"

// Gives tests the capability word that identification would set.
class TestableSource : public CACPowerSource {
public:
    void SetCapabilities(int capabilities) { m_capabilities = capabilities; }
};

class VendorSourceFixture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_source.OpenGpib(VendorGpib, "zqib7", 5, 5000), IO_OK);
        m_writesAtOpen = m_fake.Writes().size();
    }

    // Everything written since the session opened.
    std::vector<VendorWrite> Sent()
    {
        auto writes = m_fake.Writes();
        return {writes.begin() + static_cast<long>(m_writesAtOpen), writes.end()};
    }
    std::vector<std::string> SentTexts()
    {
        std::vector<std::string> texts;
        for (const auto& write : Sent())
            texts.push_back(write.data);
        return texts;
    }

    ScopedScriptedPrompt m_prompt;
    FakeVendorControl m_fake;
    TestableSource m_source;
    size_t m_writesAtOpen = 0;
};
