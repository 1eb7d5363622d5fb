/*
 * Lists the five basic shapes and shows a parameter field only for shapes that have a
 * ParameterRange. The combo index is cast straight to WaveShape, so the list order must follow
 * that enum. OnShapeChanged switches the field's label and visibility. accept validates the field
 * against the range and only then stores the shape, so callers read Shape and Parameter after an
 * accepted exec.
 */
#include "waveform/NewWaveformDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "platform/Format.h"
#include "platform/Prompt.h"
#include "ui/dialogs/DialogData.h"

namespace {

// The bounds for the value a shape takes, and the label shown beside its field.
struct ParameterRange {
    const char* label;
    double minimum;
    double maximum;
};
constexpr ParameterRange kDutyCycle{"Duty Cycle", 0.001, 50};
constexpr ParameterRange kSteps{"Number of Steps", 2, 50};

// Returns null for every shape without a parameter; such shapes hide the field and skip its check.
const ParameterRange* RangeOf(WaveShape shape)
{
    switch (shape) {
    case WaveShape::Pulse: return &kDutyCycle;
    case WaveShape::SteppedSine: return &kSteps;
    default: return nullptr;
    }
}

} // namespace

CNewWaveformDlg::CNewWaveformDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New Arbitrary Waveform"));
    auto* grid = new QGridLayout(this);
    auto* shapeLabel = new QLabel(QStringLiteral("Select basic waveshape"), this);
    m_shapes = new QComboBox(this);
    m_shapes->addItems({QStringLiteral("Sine"), QStringLiteral("Triangle"), QStringLiteral("Square"),
                        QStringLiteral("Pulse"), QStringLiteral("Stepped Sine")});
    shapeLabel->setBuddy(m_shapes);
    m_label = new QLabel(this);
    // The field starts as "25" from m_parameter and is not reset when the shape changes; 25 lies
    // inside both the duty-cycle and the step ranges.
    m_edit = new QLineEdit(QString::fromLatin1(Format("%g", m_parameter)), this);
    m_edit->setAlignment(Qt::AlignRight);
    m_label->setBuddy(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(shapeLabel, 0, 0, 1, 2);
    grid->addWidget(m_shapes, 1, 0, 1, 2);
    grid->addWidget(m_label, 2, 0);
    grid->addWidget(m_edit, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);
    // The row keeps the field's height while the label and field are hidden, so the dialog does
    // not jump when the shape changes.
    grid->setRowMinimumHeight(2, m_edit->sizeHint().height());
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewWaveformDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNewWaveformDlg::reject);
    connect(m_shapes, &QComboBox::currentIndexChanged, this, &CNewWaveformDlg::OnShapeChanged);
    // The items were added before the signal was connected, so the state for index 0 (Sine, with
    // the field hidden) is set here.
    OnShapeChanged(0);
}

void CNewWaveformDlg::OnShapeChanged(int index)
{
    const ParameterRange* range = RangeOf(static_cast<WaveShape>(index));
    m_label->setVisible(range != nullptr);
    m_edit->setVisible(range != nullptr);
    if (range)
        m_label->setText(QString::fromLatin1(range->label));
}

void CNewWaveformDlg::accept()
{
    const auto shape = static_cast<WaveShape>(m_shapes->currentIndex());
    if (const ParameterRange* range = RangeOf(shape)) {
        // If the text is rejected, the dialog stays open and m_shape keeps its earlier value.
        if (!TakeDouble(m_edit, range->minimum, range->maximum, m_parameter))
            return;
    }
    // For a shape without a parameter, m_parameter keeps its earlier value.
    m_shape = shape;
    QDialog::accept();
}
