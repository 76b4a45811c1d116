#include "monitors.h"

#include "asker.h"
#include "clock.h"
#include "dates.h"
#include "monitorcolours.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace mirav {

namespace {
const int kFirstRead = 100;   // lines read at a showing: a few screenfuls

class MonitorModel : public DatasetModel {
public:
    using DatasetModel::DatasetModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
            return int((section == 2 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
        if (orientation == Qt::Horizontal && role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return DatasetModel::headerData(section, orientation, role);
    }
};

// The current row of a coloured line is drawn in the focus colour, with the normal text.
class MonitorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!(option->state & QStyle::State_Selected) || !index.data(Qt::BackgroundRole).isValid()) return;
        option->palette.setColor(QPalette::Highlight, monitorFocusedColour());
        option->palette.setColor(QPalette::HighlightedText, option->palette.color(QPalette::Text));
    }
};
} // namespace

TMonitorReport::TMonitorReport(DataModule &data, QWidget *parent) : QDialog(parent), m_data(data)
{
    setObjectName(QStringLiteral("MonitorReport"));
    setWindowTitle(QStringLiteral("Монитор событий"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);

    auto *bar = new QToolBar(this);
    bar->addWidget(new QLabel(QStringLiteral("Выбор следующих данных: "), bar));
    ComboBox1 = new QComboBox(bar);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("Все"), QStringLiteral("За текущий день")});
    ComboBox1->setCurrentIndex(0);
    bar->addWidget(ComboBox1);

    // Years of journal: a showing reads the newest lines only, the grid the earlier ones as it
    // is scrolled up to them.
    data.MonitorZ.setTail(kFirstRead);
    m_model = new MonitorModel(&data.MonitorZ, this);
    m_model->setColumns({QStringLiteral("Дата"), QStringLiteral("ВремяТ"), QStringLiteral("Действие"), QStringLiteral("Пользователь")},
                        {QStringLiteral("Дата"), QStringLiteral("Время"), QStringLiteral(" Действие"), QStringLiteral("Пользователь")});
    m_model->setReadOnly(true);
    const int actionColumn = 2;
    m_model->decorate = [this, actionColumn](int row, int, int role) -> QVariant {
        if (role != Qt::BackgroundRole) return {};
        const Dataset &ds = *m_model->dataset();
        const auto colour = monitorColour(ds.valueAt(row, ds.fieldIndex(m_model->fieldAt(actionColumn))).toString());
        return colour ? QVariant(QBrush(*colour)) : QVariant();
    };

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setItemDelegate(new MonitorDelegate(DBGrid1));
    m_model->attach(DBGrid1);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setWordWrap(false);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 4);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    // The date and time are never cut off, whatever the font.
    const QFontMetrics fm = DBGrid1->fontMetrics();
    const int widths[] = {std::max(70, fm.horizontalAdvance(QStringLiteral("00.00.0000")) + 12),
                          std::max(60, fm.horizontalAdvance(QStringLiteral("00:00")) + 12), 280, 110};
    for (int i = 0; i < 4; ++i) DBGrid1->setColumnWidth(i, widths[i]);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar);
    v->addWidget(DBGrid1, 1);
    resize(widths[0] + widths[1] + widths[2] + widths[3] + 24, 420);

    connect(ComboBox1, &QComboBox::activated, this, &TMonitorReport::choose);
}

void TMonitorReport::choose(int index)
{
    ComboBox1->setCurrentIndex(index);
    const QString text = index == 1 ? QStringLiteral("[Дата] =#") + formatDate(Clock::today()) + u'#' : QString();
    if (Status st = m_data.MonitorZ.setFilter(text); !st) m_data.db.report(st);
    showNewest();
}

void TMonitorReport::reread()
{
    Dataset &ds = m_data.MonitorZ;
    if (Status st = ds.refresh(); !st) m_data.db.report(st);
    showNewest();
}

void TMonitorReport::showNewest()
{
    // The newest lines are the ones wanted: the end of the journal, laid out at once, so that
    // the grid does not open at the top (which would read earlier lines straight away).
    m_data.MonitorZ.last();
    DBGrid1->scrollToBottom();
}

int TMonitorReport::showMonitor()
{
    reread();
    return Asker::current().exec(this);
}

} // namespace mirav
