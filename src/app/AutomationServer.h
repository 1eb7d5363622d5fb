#pragma once
// The automation server on the D-Bus session bus: under the bus name
// Tarvone.Document, the document's interface on the object /Document and
// the main view's on /View. Qt delivers the calls through the event loop on
// the user-interface thread, between the program's own events, exactly like
// menu commands.

#include <QDBusConnection>

#include "app/AutomationCallGate.h"
#include "app/DocumentAdaptor.h"
#include "app/ViewAdaptor.h"

class CACsrcView;
class CKestrixDoc;

class CAutomationServer {
public:
    static constexpr const char* kServiceName = "Tarvone.Document";
    static constexpr const char* kDocumentPath = "/Document";
    static constexpr const char* kViewPath = "/View";

    CAutomationServer(CKestrixDoc& document, CACsrcView& view);
    ~CAutomationServer();
    CAutomationServer(const CAutomationServer&) = delete;
    CAutomationServer& operator=(const CAutomationServer&) = delete;

    enum class Registration { Registered, NameTaken, Failed };
    // Registers both objects, then the bus name, so that a client started
    // by the name finds the objects in place.
    Registration Register(QDBusConnection connection);

private:
    CAutomationCallGate m_gate;
    CDocumentAdaptor m_documentObject;
    CViewAdaptor m_viewObject;
    QDBusConnection m_connection{QString()};
    bool m_registered = false;
};
