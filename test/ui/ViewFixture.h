#pragma once
// The main view on a document whose instrument talks to the fake vendor GPIB
// library, so that tests see the exact commands the panel sends. The fake
// answers every query the view makes from a table of command-tied replies
// (a 5203B-like source by default); a test changes single replies before or
// after connecting.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeVendorControl.h"
#include "GuiTestApplication.h"
#include "ScriptedPrompt.h"
#include "app/KestrixDoc.h"
#include "platform/Clock.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/ViewControls.h"

// A source model as identification sees it: the reply, and the capability
// word and output count the model table gives for it.
struct SourceModel {
    const char* identity;
    int capabilities;
    int outputs;
};

inline constexpr SourceModel k5203B{"ZQ,5203B,0,B.00.13", 0x23A, 1}; // DC offset, peak current
inline constexpr SourceModel k5207{"ZQ,5207,0,A.02.01", 0x001, 1};    // voltage range only
inline constexpr SourceModel k5260{"ZQ,5260A,0,A.01.02", 0x045, 3};   // three outputs
inline constexpr SourceModel k5270{"ZQ,5270,0,A.03.00", 0x0BA, 1};    // SYST:CONF

// The driver with the capability word that identification of the model
// gives (the model table itself is the driver's, tested with the driver).
class ModelSource : public CACPowerSource {
public:
    explicit ModelSource(const SourceModel& model) : m_model(model) {}
    std::string Identify() override
    {
        std::string reply = CACPowerSource::Identify();
        if (!reply.empty()) {
            m_capabilities = m_model.capabilities;
            m_outputCount = m_model.outputs;
        }
        return reply;
    }

private:
    SourceModel m_model;
};

class ViewFixture : public testing::Test {
protected:
    ViewFixture()
    {
        GuiTestApplication();
        m_answers = {
            {"SYST:ERR?", "+0,\"No error\"\n"},
            {"*opt?", "0\n"},
            {"SYST:CONF?", "NORM\n"},
            {"data:cat?", "\"SINUSOID\",\"SQUARE\",\"CSINUSOID\"\n"},
            {"Curr? max", "13.13\n"},
            {"Curr? min", "0\n"},
            {"Freq? max", "1000\n"},
            {"Freq? min", "16\n"},
            {"Volt? max", "300\n"},
            {"Volt? min", "0\n"},
            {"Curr:Peak? max", "80\n"},
            {"Curr:Peak? min", "0\n"},
            {"Volt:Offset? max", "425\n"},
            {"Volt:Offset? min", "-425\n"},
            {"Phase? max", "360\n"},
            {"Phase? min", "-360\n"},
            {"OUTP:STAT?", "0\n"},
            {"Inst:Coup?", "NONE\n"},
            {"Syst:Conf:Nout?", "3\n"},
            {"Volt?", "115\n"},
            {"Curr?", "10\n"},
            {"Freq?", "60\n"},
            {"Curr:Peak?", "40\n"},
            {"Volt:Offset?", "0\n"},
            {"Volt:Rang?", "150\n"},
            {"FUNC?", "SINUSOID\n"},
            {"Func:Csin?", "20\n"},
        };
    }

    // Creates the document and the view for model and runs the view's
    // initial update (the connection sequence).
    void Connect(const SourceModel& model = k5203B)
    {
        // The source ends its reply with a newline; an empty reply has none.
        m_answers["*IDN?"] = *model.identity ? std::string(model.identity) + "\n" : "";
        for (const auto& [command, reply] : m_answers)
            m_fake.SetAnswer(command, reply);
        m_doc = std::make_unique<CKestrixDoc>([model](bool) {
            auto source = std::make_unique<ModelSource>(model);
            source->Session().SetInterface("zqib7", VendorGpib);
            return source;
        });
        m_doc->Settings() = m_settings;
        m_doc->Settings().simulated = 0;
        m_view = std::make_unique<CACsrcView>(*m_doc);
        QObject::connect(m_view.get(), &CACsrcView::StatusPanesChanged,
                         [this](const QString& connection, const QString& model, bool outputOn) {
                             m_connectionPane = connection;
                             m_modelPane = model;
                             m_outputPane = outputOn;
                         });
        QObject::connect(m_view.get(), &CACsrcView::IoConfigurationRequested,
                         [this] { ++m_ioConfigurationRequests; });
        m_view->show();
        m_view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
        m_view->OnInitialUpdate();
    }

    // Forgets what was sent and shown so far.
    void ClearRecords()
    {
        m_writesSeen = m_fake.Writes().size();
        m_shownSeen = m_prompt.Messages().size();
    }

    // The commands sent since the last ClearRecords, without the session's
    // own newline at opening and the option query that identification makes
    // for the capability word (both tested with the driver).
    std::vector<std::string> Sent()
    {
        std::vector<std::string> sent;
        const auto writes = m_fake.Writes();
        for (size_t i = m_writesSeen; i < writes.size(); ++i) {
            if (writes[i].data != "\n" && writes[i].data != "*opt?")
                sent.push_back(writes[i].data);
        }
        return sent;
    }

    // The message boxes shown since the last ClearRecords.
    std::vector<ScriptedPrompt::Shown> Shown()
    {
        const auto& all = m_prompt.Messages();
        return {all.begin() + static_cast<long>(m_shownSeen), all.end()};
    }
    std::vector<std::string> ShownTexts()
    {
        std::vector<std::string> texts;
        for (const auto& shown : Shown())
            texts.push_back(shown.text);
        return texts;
    }

    QWidget* Control(int id) { return m_view->Control(id); }
    QLineEdit* Edit(int id) { return m_view->ControlAs<QLineEdit>(id); }
    std::string Text(int id) { return Edit(id)->text().toStdString(); }

    // Clicks a button where its indicator and text are, as a user aims.
    void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2)); }
    void Click(int id) { Click(Control(id)); }

    // Types text into a field over its whole content, as a user who selected
    // the field's text would.
    void Type(int id, const QString& text)
    {
        QLineEdit* edit = Edit(id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
    ScopedScriptedPrompt m_prompt;
    FakeVendorControl m_fake;
    std::map<std::string, std::string> m_answers;
    DocumentSettings m_settings;
    std::unique_ptr<CKestrixDoc> m_doc;
    std::unique_ptr<CACsrcView> m_view;
    QString m_connectionPane;
    QString m_modelPane;
    bool m_outputPane = false;
    int m_ioConfigurationRequests = 0;
    size_t m_writesSeen = 0;
    size_t m_shownSeen = 0;
};
