#pragma once
// The explanatory pictures of the surge/sag and ring generator dialogs,
// drawn with QPainter so they scale with the font and stay sharp: the
// output's envelope ramping from V to Vs during T1, holding for T2 and
// ramping back during T3; and the ring signal of amplitude Vr on the dc
// level Vdc for Ton, the dc level alone for Toff.

#include <QWidget>

class CSurgeSagPicture : public QWidget {
    Q_OBJECT
public:
    explicit CSurgeSagPicture(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CRingSignalPicture : public QWidget {
    Q_OBJECT
public:
    explicit CRingSignalPicture(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
