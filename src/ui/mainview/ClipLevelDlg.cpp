/*
 * Builds a small dialog in which two radio buttons decide how one number is read: as a clipping
 * level or as a THD target. The edit starts with the source's present clipped-sine level. accept()
 * checks the number against the range that the chosen radio allows. It then hands the number and
 * the radio choice to the source, and the dialog closes only after that call returns.
 */
#include "ui/mainview/ClipLevelDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "instrument/AcPowerSource.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "ui/dialogs/DialogData.h"

namespace {
constexpr double kMaxClippingLevel = 100;
constexpr double kMaxThd = 43;
} // namespace

CClipLevelDlg::CClipLevelDlg(CACPowerSource& source, QWidget* parent) : QDialog(parent), m_source(source)
{
    setWindowTitle(QStringLiteral("Clipping level"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Select distortion level for clipped sine wave"), this), 0, 0, 1, 3);
    m_clippingLevel = new QRadioButton(QStringLiteral("Clipping level"), this);
    m_thd = new QRadioButton(QStringLiteral("THD"), this);
    m_clippingLevel->setChecked(true);
    grid->addWidget(m_clippingLevel, 1, 0);
    grid->addWidget(m_thd, 2, 0);
    m_level = new QLineEdit(this);
    // The framework's exchange of a double: 15 significant digits.
    m_level->setText(QString::fromLatin1(Format("%.*g", 15, source.GetClippedSine())));
    // The edit and the "%" label each span rows 1 and 2, so they sit centred beside both radio
    // buttons.
    grid->addWidget(m_level, 1, 1, 2, 1, Qt::AlignVCenter);
    grid->addWidget(new QLabel(QStringLiteral("%"), this), 1, 2, 2, 1, Qt::AlignVCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CClipLevelDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CClipLevelDlg::reject);
    grid->addWidget(buttons, 3, 0, 1, 3);
    m_level->setFocus();
    m_level->selectAll();
}

void CClipLevelDlg::accept()
{
    // The radio choice sets both the upper bound and the flag sent with the value: 50 passes as a
    // clipping level (at most 100) but is refused as THD (at most 43).
    const bool thd = m_thd->isChecked();
    const double maximum = thd ? kMaxThd : kMaxClippingLevel;
    double value = 0;
    // When TakeDouble refuses the text, the dialog stays open and the source is left untouched.
    if (!TakeDouble(m_level, 0, maximum, value))
        return;
    m_source.SetClippedSine(value, thd);
    QDialog::accept();
}
