/*
 * Registers the document and view objects, then the bus name, on a D-Bus connection, and takes
 * them off again when destroyed. Both objects share one call gate, built before them as the first
 * member, so a call on either one is refused while a call on the other runs.
 */
#include "app/AutomationServer.h"

#include <QDBusConnectionInterface>

namespace {

// The objects carry their interfaces themselves (not through an adaptor),
// so a call sees its message and can answer with an error.
constexpr QDBusConnection::RegisterOptions kExported =
    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties;

} // namespace

CAutomationServer::CAutomationServer(CKestrixDoc& document, CACsrcView& view)
    : m_documentObject(document, m_gate), m_viewObject(view, m_gate)
{
}

CAutomationServer::~CAutomationServer()
{
    // m_registered is set only once both objects stand, so a failed registration leaves nothing to
    // take off.
    if (!m_registered)
        return;
    m_connection.unregisterService(QString::fromLatin1(kServiceName));
    m_connection.unregisterObject(QString::fromLatin1(kViewPath));
    m_connection.unregisterObject(QString::fromLatin1(kDocumentPath));
}

CAutomationServer::Registration CAutomationServer::Register(QDBusConnection connection)
{
    // Kept even when registration fails; the destructor uses it only after m_registered is set.
    m_connection = connection;
    if (!connection.isConnected())
        return Registration::Failed;
    if (!connection.registerObject(QString::fromLatin1(kDocumentPath), &m_documentObject, kExported) ||
        !connection.registerObject(QString::fromLatin1(kViewPath), &m_viewObject, kExported)) {
        // If the view's registration was the one that failed, this takes off the document object
        // so neither object stays registered.
        connection.unregisterObject(QString::fromLatin1(kDocumentPath));
        return Registration::Failed;
    }
    m_registered = true;
    // The view object gets the connection and its path only after both objects are registered.
    m_viewObject.SetConnection(connection, QString::fromLatin1(kViewPath));
    if (!connection.registerService(QString::fromLatin1(kServiceName))) {
        // A refused name counts as NameTaken when another owner already holds it (a server started
        // at the same moment), else as Failed. Either way the objects stay registered, and the
        // destructor removes them.
        const bool taken = connection.interface()->isServiceRegistered(QString::fromLatin1(kServiceName));
        return taken ? Registration::NameTaken : Registration::Failed;
    }
    return Registration::Registered;
}
