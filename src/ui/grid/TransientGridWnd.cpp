/*
 * Table model over a CTransientList: the row count is the step count, the column count is fixed,
 * and CellText builds each cell's text from a step's value. Edits go through the
 * TransientTableEditor, not straight to the list, and its result decides setData's return. The
 * view sets up the model, a drop-down delegate on the last column and a painted title on the
 * corner button. Refresh resets the model only when the step count has changed and otherwise just
 * repaints. Copy writes the selection's bounding block as tab-separated text, and Paste feeds
 * texts through setData from the first selected cell.
 */
#include "ui/grid/TransientGridWnd.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <cmath>

#include "platform/FieldNumber.h"
#include "platform/Format.h"
#include "transient/TransientList.h"

namespace {

// The delegate is installed on this column only; the model finds a cell's parameter through
// ParamOfColumn.
constexpr int kWaveformColumn = CTransientGridModel::kColumns - 1;

// The "Waveform" column edits through a drop-down list of the catalogue; the
// list keeps its items' width (no fitting to the cell's text).
class WaveformDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the name list, not a copy, so the list passed in must outlive the
    // delegate.
    WaveformDelegate(const std::vector<std::string>& names, QObject* parent)
        : QStyledItemDelegate(parent), m_names(names)
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        for (const std::string& name : m_names)
            box->addItem(QString::fromLatin1(name.c_str()));
        // The box sizes to its longest item, not to the cell.
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        const QString current = index.data(Qt::EditRole).toString();
        int at = box->findText(current);
        // A name missing from the catalogue is added as an extra item, so the box shows it and a
        // commit with no change writes it back; an empty cell leaves nothing selected.
        if (at < 0 && !current.isEmpty()) {
            box->addItem(current);
            at = box->count() - 1;
        }
        box->setCurrentIndex(at);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // With nothing selected (index -1) the model is not written, so opening and closing on an
        // empty cell changes nothing.
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentText(), Qt::EditRole);
    }

private:
    const std::vector<std::string>& m_names;
};

// The corner above the step numbers carries their column title, "Step#".
class CornerTitle : public QObject {
public:
    CornerTitle(QString title, QObject* parent) : QObject(parent), m_title(std::move(title)) {}
    // Paints the corner button as one header section carrying the title; returning true skips the
    // button's own painting, and every other event passes through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* corner = qobject_cast<QAbstractButton*>(watched);
        if (!corner || event->type() != QEvent::Paint)
            return false;
        QStylePainter painter(corner);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.rect = corner->rect();
        option.text = m_title;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        painter.drawControl(QStyle::CE_Header, option);
        return true;
    }

private:
    QString m_title;
};

} // namespace

CTransientGridModel::CTransientGridModel(CTransientList& list, TransientTableEditor& editor,
                                         const std::vector<std::string>& waveforms, QObject* parent)
    : QAbstractTableModel(parent), m_list(list), m_editor(editor), m_waveforms(waveforms)
{
}

int CTransientGridModel::rowCount(const QModelIndex& parent) const
{
    // Flat table: any valid parent has no children.
    return parent.isValid() ? 0 : m_list.GetStepCount();
}

int CTransientGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

std::string CTransientGridModel::CellText(const CTransientList& list, int row, int column)
{
    const CTransientListStep* step = list.GetStep(row);
    // Missing steps and columns outside 0 to kColumns-1 read as empty text.
    if (!step || row < 0 || column < 0 || column >= kColumns)
        return {};
    const TransientParam param = ParamOfColumn(column);
    if (param == TransientParam::Waveform)
        return step->GetText(param);
    const double value = step->GetValue(param);
    // Five significant digits in at least six characters, so 12.3456 gives "12.346"; an infinite
    // or NaN value shows as FLOATMAX.
    return std::isfinite(value) ? Format("%6.5g", value) : "FLOATMAX";
}

QVariant CTransientGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole) {
        const bool text = ParamOfColumn(index.column()) == TransientParam::Waveform;
        // Waveform names sit at the left and numbers at the right, each centred vertically.
        return QVariant::fromValue(Qt::AlignVCenter | (text ? Qt::AlignLeft : Qt::AlignRight));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return QString::fromLatin1(CellText(m_list, index.row(), index.column()).c_str());
}

QVariant CTransientGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return QString::fromLatin1(CTransientList::ParamTitle(ParamOfColumn(section)).c_str());
    // Rows are numbered from 1: section 0 shows "1".
    return QString::fromLatin1(Format("%lu", static_cast<unsigned long>(section + 1)).c_str());
}

Qt::ItemFlags CTransientGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool CTransientGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Rows at or past the step count are refused, as are roles other than EditRole.
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_list.GetStepCount())
        return false;
    const int row = index.row();
    const int column = index.column();
    const TransientParam param = ParamOfColumn(column);
    const std::string text = value.toString().toLatin1().toStdString();
    // Text that is not one finite number goes on as NaN, which the editor
    // refuses with its message.
    const int result = param == TransientParam::Waveform
                           ? m_editor.SetStepText(row, param, text, true)
                           : m_editor.SetStepValue(row, param, ParseFieldNumber(text).value_or(std::nan("")), true);
    // A change to either parameter moves the later steps, so the first two columns of every row
    // are redrawn.
    if (param == TransientParam::StartTime || param == TransientParam::Duration) {
        // Later steps start elsewhere now.
        emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, 1));
    } else {
        // Only the edited cell and the columns to its right in that row are redrawn.
        emit dataChanged(index, this->index(row, kColumns - 1));
    }
    // The editor returns 0 on success; dataChanged is sent either way, so the view shows whatever
    // the list now holds.
    return result == 0;
}

void CTransientGridModel::Reload()
{
    // A reset with nothing between makes every view read the counts and cells again after the list
    // has changed outside this model.
    beginResetModel();
    endResetModel();
}

// ---- the table window ----

CTransientGridWnd::CTransientGridWnd(CTransientList& list, TransientTableEditor& editor,
                                     const std::vector<std::string>& waveforms, QWidget* parent)
    : QTableView(parent), m_model(list, editor, waveforms)
{
    setObjectName(QStringLiteral("TransientGrid"));
    setModel(&m_model);
    // Parented to the view, which therefore deletes it.
    setItemDelegateForColumn(kWaveformColumn, new WaveformDelegate(m_model.Waveforms(), this));
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // AnyKeyPressed lets typing over a selected cell start an edit.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Row height is the font height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    const QString cornerTitle = QString::fromLatin1(CTransientList::ParamTitle(TransientParam::StepNumber).c_str());
    // Keeps the step-number header at least as wide as its title plus 12 pixels, so the corner
    // text fits.
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(cornerTitle) + 12);
    // The corner is taken as the view's first QAbstractButton child; if none is found the corner
    // stays blank.
    if (auto* corner = findChild<QAbstractButton*>())
        corner->installEventFilter(new CornerTitle(cornerTitle, this));
}

void CTransientGridWnd::Refresh()
{
    // A differing header count means steps were added or removed, which needs a reset; a value
    // change needs only a repaint.
    if (m_model.rowCount() != verticalHeader()->count())
        m_model.Reload();
    viewport()->update();
}

QString CTransientGridWnd::SelectionText() const
{
    // Copies the bounding block of all selected cells, which is exactly the selection under the
    // contiguous mode; cell texts are trimmed, so the padding from %6.5g does not reach the
    // clipboard.
    const QModelIndexList selected = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList{};
    if (selected.isEmpty())
        return {};
    int top = selected.front().row(), bottom = top, left = selected.front().column(), right = left;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    QString text;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            if (column > left)
                text += QLatin1Char('\t');
            text += m_model.index(row, column).data(Qt::DisplayRole).toString().trimmed();
        }
        text += QLatin1Char('\n');
    }
    return text;
}

void CTransientGridWnd::PasteText(const QString& text)
{
    // The start is the first selected cell in row-then-column order, or the current cell when
    // nothing is selected.
    QModelIndex start = currentIndex();
    if (selectionModel() && !selectionModel()->selectedIndexes().isEmpty()) {
        for (const QModelIndex& index : selectionModel()->selectedIndexes()) {
            if (!start.isValid() || index.row() < start.row() ||
                (index.row() == start.row() && index.column() < start.column()))
                start = index;
        }
    }
    if (!start.isValid())
        return;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (int r = 0; r < lines.size(); ++r) {
        QString line = lines[r];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList cells = line.split(QLatin1Char('\t'));
        for (int c = 0; c < cells.size(); ++c) {
            // Cells past the table's end give invalid indexes and are skipped, and a value the
            // editor refuses does not stop the rest of the paste.
            const QModelIndex index = m_model.index(start.row() + r, start.column() + c);
            if (index.isValid())
                m_model.setData(index, cells[c], Qt::EditRole);
        }
    }
}

void CTransientGridWnd::Copy() { QApplication::clipboard()->setText(SelectionText()); }

void CTransientGridWnd::Paste() { PasteText(QApplication::clipboard()->text()); }

void CTransientGridWnd::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        Copy();
        return;
    }
    if (event == QKeySequence::Paste) {
        Paste();
        return;
    }
    QTableView::keyPressEvent(event);
}
