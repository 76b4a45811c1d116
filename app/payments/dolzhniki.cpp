/*
 * A window that lists the clients who owe for maintenance. DebtorList reads them, DebtorModel
 * shows them, and DebtorFilter searches and sorts them. refresh reads the list again, and
 * showLines fills the model for the chosen register while keeping the current client. Marks are
 * stored in the model apart from the lines, so they can outlast a new reading. The shown rows, in
 * their displayed order, feed both the printed list and the reminder letters, and the letters are
 * written to the database only from the preview's command.
 */
#include "dolzhniki.h"

#include "asker.h"
#include "busycursor.h"
#include "clock.h"
#include "dates.h"
#include "debtorsreport.h"
#include "letterform.h"
#include "pechat.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace mirav::payments {

namespace {

const QString kTitle = QStringLiteral("Должники");
const QString kReport = QStringLiteral("Dolzhniki");
const QString kLetters = QStringLiteral("Napominania");
const QString kAll = QStringLiteral("Все реестры");

QPushButton *pushButton(const QString &name, const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QString contractNumber(const Debtor &d)
{
    const QVariant n = d.value(QStringLiteral("Договор№"));
    return n.isNull() ? QString() : QString::number(n.toLongLong());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The lines

void DebtorModel::setLines(const DebtorList *list, QVector<DebtorLine> lines)
{
    // The reset brackets the swap of the list pointer and the lines, so views never see lines that
    // point into a list they do not match.
    beginResetModel();
    m_list = list;
    m_lines = std::move(lines);
    endResetModel();
    // Emitted because the totals count marks among the lines, and the lines have just changed even
    // though m_checked has not.
    Q_EMIT checksChanged();
}

// Marks are kept by key(row) rather than by row, and setLines leaves m_checked alone, so a mark
// follows key(row) across a new reading or re-sort.
bool DebtorModel::isChecked(int row) const { return m_checked.contains(key(row)); }

void DebtorModel::setChecked(int row, bool checked)
{
    // Out-of-range rows and calls that would change nothing return without emitting, so repeated
    // Отметить все presses do not flood the view.
    if (row < 0 || row >= m_lines.size() || isChecked(row) == checked) return;
    if (checked) m_checked.insert(key(row));
    else m_checked.remove(key(row));
    Q_EMIT dataChanged(index(row, Check), index(row, Check), {Qt::CheckStateRole});
    Q_EMIT checksChanged();
}

// A flat table: any valid parent has no children.
int DebtorModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }
int DebtorModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant DebtorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size()) return {};
    const DebtorLine &l = m_lines[index.row()];
    const Debtor &d = debtor(index.row());
    const int c = index.column();
    if (role == Qt::CheckStateRole && c == Check) return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole)
        return c == Debt || c == Months || c == Number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && (c == Months || c == Since)) return debtMonthsText(l.share.months);
    // Numeric columns return integers so that lessThan compares them as numbers. Checked rows get
    // 0 and so come first in ascending order. A missing contract gets the smallest qint64 and a
    // line without months gets 0, so both sort to the top in ascending order.
    if (role == SortRole) {
        switch (c) {
        case Check: return isChecked(index.row()) ? 0 : 1;
        case Number: return d.number().toLongLong();
        case Contract: {
            const QVariant n = d.value(QStringLiteral("Договор№"));
            return n.isNull() ? std::numeric_limits<qint64>::min() : n.toLongLong();
        }
        case ContractDate: return d.value(QStringLiteral("ДоговорДата")).toDate().toJulianDay();
        case Months: return l.share.months.size();
        case Since: return l.share.months.isEmpty() ? qint64(0) : l.share.months.first().toJulianDay();
        case Debt: return l.share.debt.ticks();
        default: break;
        }
        // Client, Contacts and Devices sort by their case-folded display text, which lessThan
        // compares locale-aware.
        return data(index, Qt::DisplayRole).toString().toCaseFolded();
    }
    if (role != Qt::DisplayRole) return {};
    switch (c) {
    case Number: return d.number().toString();
    case Client: return d.name();
    case Contract: return contractNumber(d);
    case ContractDate: return formatDate(d.value(QStringLiteral("ДоговорДата")).toDate());
    case Contacts: return d.value(QStringLiteral("Контакты")).toString();
    case Devices: return l.share.devices.join(QStringLiteral(", "));
    case Months: return QString::number(l.share.months.size());
    case Since: return l.share.months.isEmpty() ? QString() : monthLabel(l.share.months.first().year(), l.share.months.first().month());
    case Debt: return l.share.debt.toFixed2();
    default: return {};
    }
}

QVariant DebtorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The ten titles follow the order of the column enum, as do the ten widths set in the
    // constructor.
    static const char *const titles[] = {"", "№", "Заказчик", "Договор", "Дата договора", "Контакты", "Аппараты", "Месяцев",
                                         "С месяца", "Долг, р."};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

Qt::ItemFlags DebtorModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the mark column is checkable. The view has no edit triggers, so nothing else can be
    // changed in place.
    if (index.column() == Check) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool DebtorModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != Check) return false;
    // Returns true even when setChecked ignores the row as out of range or unchanged.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

void DebtorFilter::setSearch(const QString &text)
{
    // Stored trimmed and case-folded, so filterAcceptsRow only has to fold the client name.
    m_search = text.trimmed().toCaseFolded();
    invalidateFilter();
}

bool DebtorFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (m_search.isEmpty()) return true;
    const auto *m = static_cast<const DebtorModel *>(sourceModel());
    const Debtor &d = m->debtor(sourceRow);
    // The name matches on any case-folded substring. The contract number matches on its digits as
    // typed.
    return d.name().toCaseFolded().contains(m_search) || contractNumber(d).contains(m_search);
}

bool DebtorFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant a = left.data(DebtorModel::SortRole), b = right.data(DebtorModel::SortRole);
    // Both values come from the same column, so they share a type: strings compare by locale,
    // everything else as qint64.
    if (a.typeId() == QMetaType::QString) return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
    return a.toLongLong() < b.toLongLong();
}

// ---------------------------------------------------------------------------------------------
// The window

TDolzhniki::TDolzhniki(TBaza &baza, TPechat &pechat)
    : QWidget(&baza, Qt::Window), m_baza(baza), m_pechat(pechat), m_list(std::make_unique<DebtorList>(baza.database()))
{
    setObjectName(QStringLiteral("Dolzhniki"));
    setWindowTitle(kTitle);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    setFont(f);
    resize(1040, 560);
    auto *v = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *reestr = new QLabel(QStringLiteral("Реестр:"));
    ComboReestr = new QComboBox;
    ComboReestr->setObjectName(QStringLiteral("ComboReestr"));
    // The order of the items matters: indices 0 to 2 must equal the BaseType values, and index 3
    // means all registers. shownRegister and setRegister both rely on this.
    ComboReestr->addItems({baseCaption(BaseType::KKM), baseCaption(BaseType::Vesy), baseCaption(BaseType::Schetchiki), kAll});
    reestr->setBuddy(ComboReestr);
    auto *poisk = new QLabel(QStringLiteral("Поиск:"));
    EditPoisk = new QLineEdit;
    EditPoisk->setObjectName(QStringLiteral("EditPoisk"));
    EditPoisk->setPlaceholderText(QStringLiteral("заказчик или номер договора"));
    EditPoisk->setClearButtonEnabled(true);
    poisk->setBuddy(EditPoisk);
    btnObnovit = pushButton(QStringLiteral("btnObnovit"), QStringLiteral("Обновить"));
    btnObnovit->setToolTip(QStringLiteral("Прочесть долги заново (F5)"));
    top->addWidget(reestr);
    top->addWidget(ComboReestr);
    top->addSpacing(12);
    top->addWidget(poisk);
    top->addWidget(EditPoisk, 1);
    top->addWidget(btnObnovit);
    v->addLayout(top);

    GridDolzhniki = new QTableView;
    GridDolzhniki->setObjectName(QStringLiteral("GridDolzhniki"));
    GridDolzhniki->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridDolzhniki->setSelectionMode(QAbstractItemView::SingleSelection);
    GridDolzhniki->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridDolzhniki->verticalHeader()->hide();
    GridDolzhniki->verticalHeader()->setDefaultSectionSize(18);
    GridDolzhniki->setWordWrap(false);
    m_model = new DebtorModel(this);
    m_filter = new DebtorFilter(this);
    m_filter->setSourceModel(m_model);
    GridDolzhniki->setModel(m_filter);
    GridDolzhniki->setSortingEnabled(true);
    // The largest debts come first until the user clicks another header.
    GridDolzhniki->sortByColumn(DebtorModel::Debt, Qt::DescendingOrder);
    GridDolzhniki->horizontalHeader()->setHighlightSections(false);
    const int widths[] = {22, 66, 210, 58, 84, 190, 150, 58, 84, 80};
    for (int c = 0; c < DebtorModel::ColumnCount; ++c) GridDolzhniki->setColumnWidth(c, widths[c]);
    // The contacts take what the window has left, so that the debt is always in sight.
    GridDolzhniki->horizontalHeader()->setSectionResizeMode(DebtorModel::Contacts, QHeaderView::Stretch);
    v->addWidget(GridDolzhniki, 1);

    auto *bottom = new QHBoxLayout;
    LabelItogo = new QLabel;
    LabelItogo->setObjectName(QStringLiteral("LabelItogo"));
    btnOtmetit = pushButton(QStringLiteral("btnOtmetit"), QStringLiteral("Отметить все"));
    btnSnyat = pushButton(QStringLiteral("btnSnyat"), QStringLiteral("Снять отметки"));
    btnNapominania = pushButton(QStringLiteral("btnNapominania"), QStringLiteral("Напоминания..."));
    btnProsmotr = pushButton(QStringLiteral("btnProsmotr"), QStringLiteral("Просмотр"));
    btnPechat = pushButton(QStringLiteral("btnPechat"), QStringLiteral("Печать"));
    btnZakryt = pushButton(QStringLiteral("btnZakryt"), QStringLiteral("Закрыть"));
    bottom->addWidget(LabelItogo, 1);
    for (QPushButton *b : {btnOtmetit, btnSnyat, btnNapominania, btnProsmotr, btnPechat, btnZakryt}) bottom->addWidget(b);
    v->addLayout(bottom);

    // A new register reloads the lines from the list already read, keeping the current client if
    // it is listed.
    connect(ComboReestr, &QComboBox::currentIndexChanged, this, [this] { showLines(currentClient()); });
    connect(EditPoisk, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter->setSearch(text);
        // The totals cover only the rows the search leaves visible, so they are recomputed on
        // every keystroke.
        updateTotals();
    });
    connect(btnObnovit, &QPushButton::clicked, this, &TDolzhniki::refresh);
    connect(btnOtmetit, &QPushButton::clicked, this, [this] { checkShown(true); });
    connect(btnSnyat, &QPushButton::clicked, this, [this] { checkShown(false); });
    connect(btnNapominania, &QPushButton::clicked, this, &TDolzhniki::btnNapominaniaClick);
    connect(btnProsmotr, &QPushButton::clicked, this, &TDolzhniki::btnProsmotrClick);
    connect(btnPechat, &QPushButton::clicked, this, &TDolzhniki::btnPechatClick);
    connect(btnZakryt, &QPushButton::clicked, this, &QWidget::close);
    connect(m_model, &DebtorModel::checksChanged, this, &TDolzhniki::updateTotals);
    connect(GridDolzhniki, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        // A double-click in the mark column only toggles the mark, and does not open the client.
        if (i.column() != DebtorModel::Check) goToClient();
    });
    GridDolzhniki->installEventFilter(this);
    EditPoisk->installEventFilter(this);

    {
        // Both layouts are registered once per window. A failure is only asserted, so a release
        // build goes on without the layout.
        const Status st = pechat.addLayout(dolzhnikiLayout());
        Q_ASSERT_X(st.ok(), "TDolzhniki", qPrintable(st.toString()));
        report::Layout reminders = documents::buildLetters(kLetters, kLetters);
        reminders.setTitle(QStringLiteral("Напоминания о долге"));
        const Status letters = pechat.addLayout(std::move(reminders));
        Q_ASSERT_X(letters.ok(), "TDolzhniki", qPrintable(letters.toString()));
    }
    // Each page of the reminders is one letter, prepared from its row just before it prints.
    (void)pechat.setBandBeforePrint(kLetters, QStringLiteral("QRBand1"), [this](report::BandPrint &b) {
        // Rows are counted from 1, and each one picks the letter at row − 1. A row outside
        // m_letters leaves the band as it was.
        const int row = b.row();
        if (row < 1 || row > m_letters.size()) return;
        const ReminderLetter &r = m_letters[row - 1];
        documents::Letter letter;
        letter.date = formatDate(Clock::today());
        letter.number = r.number;
        letter.recipient = r.recipient;
        letter.text = r.text;
        documents::prepareLetter(b.layout(), m_baza.data().Rekvesit, letter);
    });
}

TDolzhniki::~TDolzhniki()
{
    // The report sources point at m_rows and m_letterRows, which die with the window, so they are
    // cleared here. kReport + "Rows" is the DolzhnikiRows name used by debtorRows.
    m_baza.install(static_cast<component::DebtorsWindow *>(nullptr));
    m_pechat.setSource(kReport + QStringLiteral("Rows"), nullptr);
    m_pechat.setSource(kLetters, nullptr);
}

void TDolzhniki::install() { m_baza.install(static_cast<component::DebtorsWindow *>(this)); }

void TDolzhniki::showDebtors()
{
    // Without the right, nothing is read or shown.
    if (!m_baza.session().CheckPrava(rights::Dolzhniki)) return;
    // The list is for the register the main window shows, unless all of them were chosen.
    if (shownRegister()) {
        // Blocked so that the change does not run showLines on the old list, since refresh follows
        // at once.
        const QSignalBlocker quiet(ComboReestr);
        ComboReestr->setCurrentIndex(int(m_baza.registerKind()));
    }
    // If the list cannot be read, the error has already been reported and the window stays as it
    // was.
    if (!refresh()) return;
    // Centred over the main window only when it appears, so a window the user has moved stays
    // where it is.
    if (!isVisible()) {
        const QRect main = m_baza.frameGeometry();
        move(main.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
    GridDolzhniki->setFocus();
}

bool TDolzhniki::refresh()
{
    BusyCursor busy;
    // Read before the model is emptied, because currentClient reads the grid's current row.
    const QVariant client = currentClient();
    // The lines point into the list being read again.
    m_model->setLines(m_list.get(), {});
    QElapsedTimer timer;
    timer.start();
    const Status st = m_list->read();
    // Only the read itself is timed; showing the lines is not included.
    m_readMs = timer.elapsed();
    if (!st) {
        m_baza.database().report(st);
        return false;
    }
    showLines(client);
    return true;
}

std::optional<BaseType> TDolzhniki::shownRegister() const
{
    // 0 to 2 give that register, and 3 ("Все реестры") gives no register.
    const int i = ComboReestr->currentIndex();
    return i >= 0 && i <= 2 ? std::optional<BaseType>(BaseType(i)) : std::nullopt;
}

void TDolzhniki::setRegister(std::optional<BaseType> base) { ComboReestr->setCurrentIndex(base ? int(*base) : 3); }

QVariant TDolzhniki::currentClient() const
{
    const QModelIndex current = GridDolzhniki->currentIndex();
    // The grid's index belongs to the filter, so it is mapped to the model row before the debtor
    // is read.
    return current.isValid() ? m_model->debtor(m_filter->mapToSource(current).row()).number() : QVariant();
}

void TDolzhniki::showLines(const QVariant &client)
{
    // The line the user stood on stays current while its client is listed.
    m_model->setLines(m_list.get(), m_list->lines(shownRegister(), m_baza.registerKind()));
    QModelIndex again;
    // Scans in displayed order and stops at the first row of the remembered client. A null client
    // skips the scan.
    for (int r = 0; r < m_filter->rowCount() && !client.isNull() && !again.isValid(); ++r)
        if (m_model->debtor(m_filter->mapToSource(m_filter->index(r, 0)).row()).number() == client)
            again = m_filter->index(r, DebtorModel::Client);
    // Otherwise the top row becomes current. An empty list leaves no current row.
    if (!again.isValid() && m_filter->rowCount() > 0) again = m_filter->index(0, DebtorModel::Client);
    if (again.isValid()) GridDolzhniki->setCurrentIndex(again);
    updateTotals();
}

// Model rows in the order the grid shows them, filtered and sorted. The totals, the marking, the
// printed list and the letters all take this order.
QVector<int> TDolzhniki::shownRows() const
{
    QVector<int> rows;
    for (int r = 0; r < m_filter->rowCount(); ++r) rows << m_filter->mapToSource(m_filter->index(r, 0)).row();
    return rows;
}

void TDolzhniki::updateTotals()
{
    // With monthly payments turned off nothing is owed, so the label explains that instead of
    // showing zero totals.
    if (!m_list->monthly()) {
        LabelItogo->setText(QStringLiteral("Ежемесячная оплата ТО выключена в настройках: долгов по ней нет."));
        return;
    }
    Money total;
    int checked = 0;
    const QVector<int> rows = shownRows();
    for (int r : rows) {
        total += m_model->line(r).share.debt;
        if (m_model->isChecked(r)) ++checked;
    }
    // Both counts cover the shown rows only. Marks on rows hidden by the search are kept but not
    // counted.
    LabelItogo->setText(debtorsTotalText(int(rows.size()), total) + QStringLiteral("   Отмечено: %1").arg(checked));
}

void TDolzhniki::checkShown(bool checked)
{
    // Only rows visible under the current search are marked or cleared.
    for (int r : shownRows()) m_model->setChecked(r, checked);
}

void TDolzhniki::goToClient()
{
    const QModelIndex current = GridDolzhniki->currentIndex();
    if (!current.isValid()) return;
    const int row = m_filter->mapToSource(current).row();
    // Passes the line's register along with the client number, so the main window opens the right
    // register.
    m_baza.showClient(m_model->line(row).base, m_model->debtor(row).number());
}

QString TDolzhniki::prepareReport()
{
    QVector<DebtorLine> lines;
    Money total;
    for (int r : shownRows()) {
        lines << m_model->line(r);
        total += lines.last().share.debt;
    }
    // Kept as a member because the print component holds only a pointer to it. The previous rows
    // are released only once the source points at the new ones.
    m_rows = std::make_unique<report::MemorySource>(debtorRows(*m_list, lines));
    m_pechat.setSource(m_rows->name(), m_rows.get());
    DebtorsHeading h;
    h.today = Clock::today();
    // The heading names the chosen register, or the lower-cased "все реестры".
    h.registers = shownRegister() ? baseCaption(*shownRegister()) : kAll.toLower();
    h.firm = m_baza.data().Rekvesit.text(QStringLiteral("Название"));
    h.count = int(lines.size());
    h.total = total;
    prepareDolzhniki(*m_pechat.layout(kReport), h);
    return kReport;
}

void TDolzhniki::btnProsmotrClick() { m_pechat.Preview(prepareReport()); }

void TDolzhniki::btnPechatClick() { m_pechat.Print(prepareReport()); }

void TDolzhniki::btnNapominaniaClick()
{
    // Held by reference, and also captured by reference in the create command below.
    Session &session = m_baza.session();
    if (!session.CheckPrava(rights::Dolzhniki)) return;
    // The debts as they stand now: payments may have come in since the list was read.
    if (!refresh()) return;
    QVector<ReminderFor> chosen;
    for (int r : shownRows())
        if (m_model->isChecked(r)) chosen << ReminderFor{&m_model->debtor(r), m_model->line(r).share};
    if (chosen.isEmpty()) {
        Asker::current().inform(this, kTitle,
                                QStringLiteral("Отметьте должников, которым пишутся напоминания: пробел или щелчок в первом столбце."));
        return;
    }
    const QDate today = Clock::today();
    Dataset &firm = m_baza.data().Rekvesit;
    report::DatasetSource firmSource(firm);
    auto letters = composeReminders(firm.value(QStringLiteral("ТекстНапоминания")).toString(), chosen, firmSource, today);
    if (!letters) {
        Asker::current().error(this, kTitle, letters.status().message());
        return;
    }
    // Copied into the member so that the band callback and the create command can both see the
    // letters.
    m_letters = *letters;
    m_letterRows = std::make_unique<report::MemorySource>(kLetters, QStringList{QStringLiteral("Кому")});
    // One row per letter, so the page band runs once for each entry in m_letters.
    for (const ReminderLetter &l : std::as_const(m_letters)) m_letterRows->addRow({l.recipient});
    m_pechat.setSource(kLetters, m_letterRows.get());

    report::PreviewCommand create;
    create.text = QStringLiteral("Создать письма");
    create.doneText = QStringLiteral("Письма созданы");
    create.run = [this, today, &session]() -> std::optional<report::Document> {
        BusyCursor busy;
        // If writing fails, returning nullopt keeps the preview as it is.
        if (Status st = writeReminders(m_baza.database(), m_letters, today, session.userName()); !st) {
            Asker::current().error(this, kTitle, QStringLiteral("Письма не созданы: ") + st.message());
            return std::nullopt;
        }
        m_baza.database().report(m_baza.data().Ishodiashie.refresh());
        // The letters as written, with their numbers.
        auto numbered = m_pechat.produce(kLetters);
        if (!numbered) {
            m_baza.database().report(numbered.status());
            return report::Document();
        }
        return *numbered;
    };
    // Marks are cleared only when the preview reports Done.
    if (m_pechat.Preview(kLetters, create) != report::RunResult::Done) return;
    // Written letters are not written twice by a second press.
    for (int r : shownRows())
        for (const ReminderLetter &l : std::as_const(m_letters))
            if (m_model->debtor(r).number() == l.client) m_model->setChecked(r, false);
}

bool TDolzhniki::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // Plain means no modifier except the keypad flag, so the keypad's Enter counts.
        const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (watched == GridDolzhniki && plain) {
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                goToClient();
                return true;
            }
            // Space toggles the mark on the current row. It is consumed even with no current row,
            // so it never reaches the view.
            if (k->key() == Qt::Key_Space) {
                const QModelIndex current = GridDolzhniki->currentIndex();
                if (current.isValid()) {
                    const int row = m_filter->mapToSource(current).row();
                    m_model->setChecked(row, !m_model->isChecked(row));
                }
                return true;
            }
        }
        // Down, Return or Enter in the search box move to the grid, taking the top row when none
        // is current. With no rows the key stays in the box.
        if (watched == EditPoisk && plain &&
            (k->key() == Qt::Key_Down || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && m_filter->rowCount() > 0) {
            GridDolzhniki->setFocus();
            if (!GridDolzhniki->currentIndex().isValid()) GridDolzhniki->setCurrentIndex(m_filter->index(0, DebtorModel::Client));
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TDolzhniki::keyPressEvent(QKeyEvent *e)
{
    if (e->modifiers() == Qt::NoModifier && e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (e->modifiers() == Qt::NoModifier && e->key() == Qt::Key_F5) {
        // The result is not needed here, because refresh reports its own errors.
        refresh();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace mirav::payments
