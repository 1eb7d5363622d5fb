#pragma once
// The document's automation interface Tarvone.Document on the object
// /Document: Reset, Open, MeasureVoltCurr and SetOutput. Out-parameters are
// D-Bus out arguments after the method's result. Nothing is shown to the
// person at the program: Open, MeasureVoltCurr and SetOutput answer false,
// Reset a D-Bus error carrying the failure's text.

#include <QDBusContext>
#include <QObject>

class CAutomationCallGate;
class CKestrixDoc;

class CDocumentAdaptor : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Tarvone.Document")
public:
    CDocumentAdaptor(CKestrixDoc& document, CAutomationCallGate& gate, QObject* parent = nullptr);

public slots:
    void Reset();
    bool Open(short ioType, const QString& interfaceName, short address, short timeoutMs);
    bool MeasureVoltCurr(double& voltage, double& current);
    bool SetOutput(double volts, double amps, short on);

private:
    // Answers with the busy error while another call runs.
    bool Refused();
    void SendError(const QString& name, const QString& text);

    CKestrixDoc& m_document;
    CAutomationCallGate& m_gate;
};
