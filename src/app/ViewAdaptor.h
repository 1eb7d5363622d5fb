#pragma once
// The main view's automation interface Tarvone.View on the object /View:
// the ResourceID property, Reset, the AC+DC measurements and the waveform
// arrays. A failure is shown to the person at the program (a modal message,
// so the call returns once it is answered) and the client gets a neutral
// result: 0.0 or false.
//
// The array methods take the number of samples n and a parameter that has
// no effect, and return their result and an array of at most n doubles.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QList>

class CACsrcView;
class CAutomationCallGate;

class CViewAdaptor : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Tarvone.View")
    Q_PROPERTY(QString ResourceID READ ResourceID WRITE SetResourceID)
public:
    CViewAdaptor(CACsrcView& view, CAutomationCallGate& gate, QObject* parent = nullptr);

    // Where PropertiesChanged goes when ResourceID changes.
    void SetConnection(const QDBusConnection& connection, const QString& path);

    QString ResourceID() const;
    void SetResourceID(const QString& text);

public slots:
    void Reset();
    double MeasureVoltage();
    double MeasureCurrent();
    bool MeasureVoltageArray(short count, short unused, QList<double>& samples);
    bool MeasureCurrentArray(short count, short unused, QList<double>& samples);

private:
    bool Refused();
    bool CountRefused(short count);

    CACsrcView& m_view;
    CAutomationCallGate& m_gate;
    QDBusConnection m_connection{QString()};
    QString m_path;
};
