/*
 * Loads a bank statement file into payments through a review window. loadBankStatement checks the
 * user's right and that nothing is being typed in the main window, then asks for a file. openFile
 * reads and parses that file into a StatementReview, which holds the lines, the clients and the
 * user's choices. TVypiska shows the review through StatementModel: the user checks lines and
 * picks a client for a line with TVyborKlienta. btnZagruzitClick writes the checked lines through
 * the review and refreshes the main window on success; on failure it rereads the statement, keeps
 * the choices and leaves the window open.
 */
#include "vypiska.h"

#include "asker.h"
#include "busycursor.h"
#include "dates.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirav::payments {

namespace {

// This title is shared by the window and by every message box about the load.
const QString kTitle = QStringLiteral("Загрузка выписки банка");
// A statement of a busy day is a few megabytes; anything far larger is no statement.
constexpr qint64 kLargestFile = 64 * 1024 * 1024;

// For example, 600 is shown as "600,00 р." in the totals.
QString rubles(Money m) { return m.toFixed2() + QStringLiteral(" р."); }

// Both grids use the same setup: whole-row single selection, no in-place editing, no row numbers
// and 18-pixel rows. Checking a line goes through setData, not through editing.
QTableView *grid(const QString &name)
{
    auto *g = new QTableView;
    g->setObjectName(name);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(18);
    g->setWordWrap(false);
    return g;
}

QPushButton *pushButton(const QString &name, const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    // Turning off auto-default stops a focused button from taking Enter. Enter on the grids is
    // handled by the event filters instead.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The grid of lines

StatementModel::StatementModel(QObject *parent) : QAbstractTableModel(parent) {}

// The reset makes views drop their cached rows. The model does not own the review; TVypiska keeps
// it in a unique_ptr.
void StatementModel::setReview(StatementReview *review)
{
    beginResetModel();
    m_review = review;
    endResetModel();
}

void StatementModel::refresh()
{
    // The number of rows does not change, but a choice can change any cell of any line, so the
    // whole table is signalled. On an empty review nothing is emitted.
    if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

int StatementModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, and it has no rows until a review is set.
    return parent.isValid() || !m_review ? 0 : int(m_review->lines().size());
}

int StatementModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant StatementModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The titles must stay in the order of the column enum, Date through Rest. Sections outside
    // the range get no title.
    static const char *const titles[] = {"Дата", "Номер", "Плательщик", "ИНН", "Сумма", "Назначение платежа",
                                         "Заказчик", "Состояние", "Месяцы к оплате", "Остаток"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}

QVariant StatementModel::data(const QModelIndex &index, int role) const
{
    if (!m_review || !index.isValid() || index.row() >= rowCount()) return {};
    const StatementLine &l = m_review->lines()[index.row()];
    const BankDocument &d = l.doc;
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (column) {
        case Date: return formatDate(d.date);
        case Number: return QString::number(d.number);
        case Payer: return d.payer;
        case Inn: return d.payerInn;
        case Sum: return d.sum.toFixed2();
        case Purpose: return d.purpose;
        // A client index of -1 means no client is set for the line.
        case Client: return l.client >= 0 ? m_review->clients()[l.client].name : QString();
        case State: return lineStateText(l.state);
        case Months: return l.months;
        // The remainder is shown only for a checked line whose sum was not spread in full.
        case Rest: return l.checked && l.spread.rest > Money() ? QStringLiteral("не распределено ") + rubles(l.spread.rest) : QString();
        }
        return {};
    }
    // Only the Date column carries the check box.
    if (role == Qt::CheckStateRole && column == Date) return l.checked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole) {
        if (column == Sum) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (column == Number || column == Inn) return int(Qt::AlignCenter);
        return {};
    }
    // Lines that are already loaded or not on the firm's account are greyed out; unmatched lines
    // get a yellow background.
    if (role == Qt::ForegroundRole && (l.state == LineState::Loaded || l.state == LineState::NotOurs))
        return QColor(128, 128, 128);
    if (role == Qt::BackgroundRole && l.state == LineState::Unmatched) return QColor(255, 244, 200);
    return {};
}

Qt::ItemFlags StatementModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Only ToLoad lines can be checked. eventFilter tests this flag before Space toggles a line.
    if (m_review && index.isValid() && index.column() == Date && m_review->lines()[index.row()].state == LineState::ToLoad)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool StatementModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_review || !index.isValid() || role != Qt::CheckStateRole || index.column() != Date) return false;
    // The review may refuse the change, and its Status goes out through refused() for the window
    // to show. The cells are refreshed either way, so the view shows whatever state the review
    // kept.
    if (Status st = m_review->setChecked(index.row(), value.toInt() == Qt::Checked); !st) Q_EMIT refused(st);
    refresh();
    // This signal drives TVypiska::updateTotals, which also updates the buttons.
    Q_EMIT choiceChanged();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Choosing a client

class TVyborKlienta::Model : public QAbstractTableModel {
public:
    // Each client gets one case-folded search string made of its name, ИНН and contract joined by
    // newlines. A search then matches any of the three, but ordinary typed text cannot match
    // across two fields.
    explicit Model(const QVector<StatementClient> &clients, QObject *parent) : QAbstractTableModel(parent), m_clients(clients)
    {
        m_folded.reserve(clients.size());
        for (const StatementClient &c : clients)
            m_folded << (c.name + u'\n' + c.inn + u'\n' + (c.contract.isNull() ? QString() : c.contract.toString())).toCaseFolded();
        // By name, as a person looks for it.
        for (int i = 0; i < m_clients.size(); ++i) m_order << i;
        // m_order holds indices into clients, sorted by name. The stable sort keeps the source
        // order of equal names.
        std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) {
            return QString::localeAwareCompare(m_clients[a].name, m_clients[b].name) < 0;
        });
        // The list starts with every client shown, in name order.
        setSearch(QString());
    }
    void setSearch(const QString &text)
    {
        // Both sides are case-folded and matched as substrings. For example, "18" shows every
        // client whose name, ИНН or contract contains 18; empty text shows everyone.
        const QString t = text.trimmed().toCaseFolded();
        beginResetModel();
        m_shown.clear();
        for (int i : std::as_const(m_order))
            if (t.isEmpty() || m_folded[i].contains(t)) m_shown << i;
        endResetModel();
    }
    // This maps a shown row to the client's index in the list it was given, or -1 outside the
    // rows.
    int clientAt(int row) const { return row >= 0 && row < m_shown.size() ? m_shown[row] : -1; }
    // The result is -1 when the search has filtered the client out.
    int rowOf(int client) const { return int(m_shown.indexOf(client)); }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_shown.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const StatementClient &c = m_clients[m_shown[index.row()]];
        switch (index.column()) {
        case 0: return c.name;
        case 1: return c.inn;
        case 2: return c.contract.isNull() ? QString() : c.contract.toString();
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return section == 0 ? QStringLiteral("Заказчик") : section == 1 ? QStringLiteral("ИНН") : QStringLiteral("Договор");
    }

private:
    // This is a reference to the caller's vector, which must outlive the dialog.
    const QVector<StatementClient> &m_clients;
    QStringList m_folded;
    QVector<int> m_order, m_shown;
};

TVyborKlienta::TVyborKlienta(const QVector<StatementClient> &clients, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VyborKlienta"));
    setWindowTitle(QStringLiteral("Выбор заказчика"));
    resize(560, 420);
    auto *v = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Заказчик, ИНН или номер договора:"));
    v->addWidget(label);
    EditPoisk = new QLineEdit;
    EditPoisk->setObjectName(QStringLiteral("EditPoisk"));
    EditPoisk->setClearButtonEnabled(true);
    label->setBuddy(EditPoisk);
    v->addWidget(EditPoisk);
    GridKlienty = grid(QStringLiteral("GridKlienty"));
    m_model = new Model(clients, this);
    GridKlienty->setModel(m_model);
    GridKlienty->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    GridKlienty->setColumnWidth(1, 110);
    GridKlienty->setColumnWidth(2, 70);
    v->addWidget(GridKlienty, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnVybrat = pushButton(QStringLiteral("btnVybrat"), QStringLiteral("Выбрать"));
    btnVybrat->setDefault(true);
    btnOtmena = pushButton(QStringLiteral("btnOtmena"), QStringLiteral("Отмена"));
    buttons->addWidget(btnVybrat);
    buttons->addWidget(btnOtmena);
    v->addLayout(buttons);

    // Each keystroke refilters the list through setSearch, which keeps the chosen client where it
    // can.
    connect(EditPoisk, &QLineEdit::textChanged, this, &TVyborKlienta::setSearch);
    connect(btnVybrat, &QPushButton::clicked, this, [this]() {
        // Выбрать does nothing while no client is current.
        if (chosen() >= 0) accept();
    });
    connect(btnOtmena, &QPushButton::clicked, this, &QDialog::reject);
    connect(GridKlienty, &QTableView::doubleClicked, this, [this]() {
        if (chosen() >= 0) accept();
    });
    EditPoisk->installEventFilter(this);
    GridKlienty->installEventFilter(this);
    EditPoisk->setFocus();
    // With no client given, the first shown row becomes current, if there is one.
    choose(-1);
}

void TVyborKlienta::setSearch(const QString &text)
{
    // The chosen client is kept across refiltering while it is still shown; otherwise choose()
    // falls back to the first row.
    const int was = chosen();
    m_model->setSearch(text);
    if (EditPoisk->text() != text) {
        // The text is set with signals blocked, so textChanged does not call setSearch a second
        // time. This path is taken when btnKlientClick fills in the search.
        const QSignalBlocker quiet(EditPoisk);
        EditPoisk->setText(text);
    }
    choose(was);
}

int TVyborKlienta::chosen() const
{
    const QModelIndex i = GridKlienty->currentIndex();
    return i.isValid() ? m_model->clientAt(i.row()) : -1;
}

void TVyborKlienta::choose(int client)
{
    // This falls back to row 0 when the client is absent or filtered out, and clears the current
    // index only when no rows are shown.
    int row = client >= 0 ? m_model->rowOf(client) : -1;
    if (row < 0 && m_model->rowCount() > 0) row = 0;
    if (row < 0) {
        GridKlienty->setCurrentIndex({});
        return;
    }
    GridKlienty->setCurrentIndex(m_model->index(row, 0));
    GridKlienty->scrollTo(m_model->index(row, 0));
}

bool TVyborKlienta::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // Down or PageDown in the search field moves the focus into the list.
        if (watched == EditPoisk && (k->key() == Qt::Key_Down || k->key() == Qt::Key_PageDown)) {
            GridKlienty->setFocus();
            return true;
        }
        // Enter in the search field or the list accepts only when a client is current. It is
        // consumed either way, so the default button never closes the dialog with nothing chosen.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (watched == EditPoisk || watched == GridKlienty)) {
            if (chosen() >= 0) accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// The window

TVypiska::TVypiska(TBaza &baza) : QDialog(&baza), m_baza(baza), m_review(std::make_unique<StatementReview>(baza.database()))
{
    setObjectName(QStringLiteral("Vypiska"));
    setWindowTitle(kTitle);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // The main window's letters: the grid holds ten columns.
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    setFont(f);
    resize(1200, 580);
    auto *v = new QVBoxLayout(this);

    LabelSchet = new QLabel;
    LabelSchet->setObjectName(QStringLiteral("LabelSchet"));
    QFont bold = LabelSchet->font();
    bold.setBold(true);
    LabelSchet->setFont(bold);
    LabelSchet->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(LabelSchet);
    LabelOstatok = new QLabel;
    LabelOstatok->setObjectName(QStringLiteral("LabelOstatok"));
    LabelOstatok->setWordWrap(true);
    v->addWidget(LabelOstatok);
    LabelWarning = new QLabel;
    LabelWarning->setObjectName(QStringLiteral("LabelWarning"));
    LabelWarning->setWordWrap(true);
    LabelWarning->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    v->addWidget(LabelWarning);

    GridVypiska = grid(QStringLiteral("GridVypiska"));
    m_model = new StatementModel(this);
    GridVypiska->setModel(m_model);
    GridVypiska->horizontalHeader()->setHighlightSections(false);
    // One width per column, in the column enum's order; the last column also stretches.
    const int widths[] = {90, 48, 140, 90, 70, 140, 140, 96, 190, 140};
    for (int c = 0; c < StatementModel::ColumnCount; ++c) GridVypiska->setColumnWidth(c, widths[c]);
    GridVypiska->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(GridVypiska, 1);

    auto *bottom = new QHBoxLayout;
    btnKlient = pushButton(QStringLiteral("btnKlient"), QStringLiteral("Выбрать заказчика..."));
    bottom->addWidget(btnKlient);
    LabelItogo = new QLabel;
    LabelItogo->setObjectName(QStringLiteral("LabelItogo"));
    bottom->addWidget(LabelItogo, 1);
    btnZagruzit = pushButton(QStringLiteral("btnZagruzit"), QStringLiteral("Загрузить"));
    btnOtmena = pushButton(QStringLiteral("btnOtmena"), QStringLiteral("Отмена"));
    bottom->addWidget(btnZagruzit);
    bottom->addWidget(btnOtmena);
    v->addLayout(bottom);

    connect(btnKlient, &QPushButton::clicked, this, &TVypiska::btnKlientClick);
    connect(btnZagruzit, &QPushButton::clicked, this, &TVypiska::btnZagruzitClick);
    connect(btnOtmena, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click on the Date column is left to the check box; any other column opens the
    // client chooser.
    connect(GridVypiska, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.column() != StatementModel::Date) btnKlientClick();
    });
    connect(m_model, &StatementModel::choiceChanged, this, &TVypiska::updateTotals);
    connect(m_model, &StatementModel::refused, this, [this](const Status &why) { refuse(why.message()); });
    // The grid's keys go through eventFilter, which handles Enter and Space.
    GridVypiska->installEventFilter(this);
}

// Installing a null component of the same type means the main window does not keep a pointer to
// this window after it is destroyed.
TVypiska::~TVypiska() { m_baza.install(static_cast<component::BankStatements *>(nullptr)); }

// This registers the window with the main window as its bank-statement component.
void TVypiska::install() { m_baza.install(static_cast<component::BankStatements *>(this)); }

void TVypiska::refuse(const QString &text) { Asker::current().error(this, kTitle, text); }

// Returns the unsaved work as words joined by " и ", or empty when there is none. For example, a
// payment and an invoice both being typed give "оплату и счёт".
QString TVypiska::unsavedWork() const
{
    QStringList work;
    auto enabled = [this](const char *name) {
        const auto *b = m_baza.findChild<QToolButton *>(QString::fromUtf8(name));
        return b && b->isEnabled();
    };
    if (enabled("SavePlata")) work << QStringLiteral("оплату");
    if (enabled("SchetSave")) work << QStringLiteral("счёт");
    if (m_baza.isInserting()) work << QStringLiteral("нового заказчика или аппарат");
    return work.join(QStringLiteral(" и "));
}

void TVypiska::loadBankStatement()
{
    // When CheckPrava refuses, the session handles it; the tests show the login offered again.
    // Here the load just stops.
    if (!m_baza.session().CheckPrava(rights::Vypiska)) return;
    // The loaded payments refresh the main window, which would write or lose what is being typed.
    if (const QString work = unsavedWork(); !work.isEmpty()) {
        Asker::current().inform(&m_baza, kTitle, QStringLiteral("Загрузка выписки банка невозможна, пока не сохраните %1!").arg(work));
        return;
    }
    // The folder of the last chosen file is remembered, so the next load starts there.
    const QString path = Asker::current().openFileName(&m_baza, QStringLiteral("Выписка банка"),
                                                       QStringLiteral("Выписки банка (*.txt);;Все файлы (*)"), m_folder);
    if (path.isEmpty()) return;
    m_folder = QFileInfo(path).absolutePath();
    // openFile has already reported any failure, so nothing more is shown here.
    if (!openFile(path)) return;
    Asker::current().exec(this);
}

bool TVypiska::openFile(const QString &path)
{
    // The name is stored first so that every failure message, and later the window's label, can
    // name the file.
    m_fileName = QFileInfo(path).fileName();
    auto fail = [this](const QString &why) {
        Asker::current().error(&m_baza, kTitle, QStringLiteral("Выписка «%1» не загружена.\n%2").arg(m_fileName, why));
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("Файл не открывается: %1.").arg(file.errorString()));
    // The size is checked before readAll, so an oversized file is refused without being read.
    if (file.size() > kLargestFile) return fail(QStringLiteral("Файл слишком велик для выписки банка."));
    BusyCursor busy;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return fail(QStringLiteral("Файл не читается: %1.").arg(file.errorString()));
    auto statement = parseBankStatement(bytes);
    if (!statement) return fail(statement.status().message());
    // A failure to open the review is a database error, reported through the database rather than
    // as a file message.
    if (Status st = m_review->open(*statement); !st) {
        m_baza.database().report(st);
        return false;
    }
    showReview();
    // The window stays within the screen it opens on.
    if (const QScreen *screen = m_baza.screen()) {
        const QRect free = screen->availableGeometry();
        // The window is shrunk only when it is too big, leaving 40 by 80 pixels of margin on that
        // screen.
        resize(std::min(width(), free.width() - 40), std::min(height(), free.height() - 80));
    }
    return true;
}

void TVypiska::showReview()
{
    const BankStatement &s = m_review->statement();
    const QString accounts = s.accounts.join(QStringLiteral(", "));
    // Gives, for example, "Выписка по счёту … за 01.03.2026–20.03.2026 (файл vypiska.txt)".
    // Without accounts it begins with just "Выписка".
    LabelSchet->setText((accounts.isEmpty() ? QStringLiteral("Выписка") : QStringLiteral("Выписка по счёту ") + accounts) +
                        QStringLiteral(" за ") + statementPeriod(s) + QStringLiteral(" (файл ") + m_fileName + u')');
    QStringList balances;
    // Each account gets one line showing only the amounts the statement gave. Accounts with none
    // are left out, and the label is hidden when no line remains.
    for (const AccountBalance &b : s.balances) {
        QStringList parts;
        if (b.opening) parts << QStringLiteral("остаток на начало ") + rubles(*b.opening);
        if (b.incoming) parts << QStringLiteral("поступило ") + rubles(*b.incoming);
        if (b.outgoing) parts << QStringLiteral("списано ") + rubles(*b.outgoing);
        if (b.closing) parts << QStringLiteral("остаток на конец ") + rubles(*b.closing);
        if (!parts.isEmpty())
            balances << (b.account.isEmpty() ? QString() : QStringLiteral("Счёт ") + b.account + QStringLiteral(": ")) +
                            parts.join(QStringLiteral(", "));
    }
    LabelOstatok->setText(balances.join(u'\n'));
    LabelOstatok->setVisible(!balances.isEmpty());
    const QString warning = m_review->accountWarning();
    LabelWarning->setText(warning);
    LabelWarning->setVisible(!warning.isEmpty());

    // Setting the review resets the model, so the current row chosen below refers to the new
    // lines.
    m_model->setReview(m_review.get());
    // The first line to look at: the first one that needs a client, else the first one.
    int first = 0;
    for (int i = 0; i < m_review->lines().size(); ++i)
        if (m_review->lines()[i].state == LineState::Unmatched) {
            first = i;
            break;
        }
    if (m_model->rowCount() > 0) GridVypiska->setCurrentIndex(m_model->index(first, StatementModel::Date));
    // UniqueConnection stops a second statement opened in the same window from connecting the same
    // slot twice.
    connect(GridVypiska->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TVypiska::updateButtons,
            Qt::UniqueConnection);
    GridVypiska->setFocus();
    updateTotals();
}

void TVypiska::updateTotals()
{
    const StatementTotals t = m_review->totals();
    // For example, three checked lines give "Отмечено: 3 платежа на сумму 600,00 р." followed by
    // the spread part. The spread part and the remainder appear only when something is checked.
    QString text = QStringLiteral("Отмечено: %1 на сумму %2").arg(paymentsCountText(t.count), rubles(t.sum));
    if (t.count > 0) {
        text += QStringLiteral("; по месяцам %1").arg(rubles(t.spread));
        if (t.rest > Money()) text += QStringLiteral(", не распределено %1").arg(rubles(t.rest));
    }
    LabelItogo->setText(text);
    updateButtons();
}

void TVypiska::updateButtons()
{
    // Загрузить needs at least one checked line. The client button is off for lines that are not
    // on the firm's account, and when no row is current.
    btnZagruzit->setEnabled(m_review->totals().count > 0);
    const int row = GridVypiska->currentIndex().row();
    btnKlient->setEnabled(row >= 0 && row < m_review->lines().size() && m_review->lines()[row].state != LineState::NotOurs);
}

void TVypiska::btnKlientClick()
{
    const int row = GridVypiska->currentIndex().row();
    // There is nothing to do without a current row, for example when Enter is pressed on an empty
    // grid.
    if (row < 0 || row >= m_review->lines().size()) return;
    const StatementLine &l = m_review->lines()[row];
    if (l.state == LineState::NotOurs) {
        refuse(QStringLiteral("Этот платёж пришёл не на счёт фирмы: заказчика ему не выбирают."));
        return;
    }
    TVyborKlienta chooser(m_review->clients(), this);
    // A payer we know by several contracts is looked for by its ИНН; an unknown one by name.
    bool innKnown = false;
    // The list is searched by ИНН only when some client already has the payer's ИНН and the line
    // has no client yet. Otherwise the line's current client, if any, is preselected.
    for (const StatementClient &c : m_review->clients())
        if (!l.doc.payerInn.isEmpty() && c.inn == l.doc.payerInn.trimmed()) innKnown = true;
    if (innKnown && l.client < 0) chooser.setSearch(l.doc.payerInn.trimmed());
    chooser.choose(l.client);
    // Cancelling the chooser leaves the line as it was.
    if (Asker::current().exec(&chooser) != QDialog::Accepted) return;
    BusyCursor busy;
    // The review may refuse the client, but the grid and totals are refreshed either way to show
    // the state it kept.
    if (Status st = m_review->chooseClient(row, chooser.chosen()); !st) refuse(st.message());
    m_model->refresh();
    updateTotals();
}

void TVypiska::btnZagruzitClick()
{
    if (m_review->totals().count == 0) {
        Asker::current().inform(this, kTitle, QStringLiteral("Не отмечено ни одного платежа для загрузки."));
        return;
    }
    Status st;
    {
        BusyCursor busy;
        // The user's name goes with the write.
        st = m_review->write(m_baza.session().userName());
        if (st) {
            // The client on screen may be one of those who paid.
            m_baza.updateStatus();
        } else {
            // What another desk wrote meanwhile is part of the next try; the choices stay.
            if (Status again = m_review->reread(); !again) m_baza.database().report(again);
            m_model->refresh();
            updateTotals();
        }
    }
    // The message is shown after BusyCursor's scope has ended, so the normal cursor is back while
    // the user reads it.
    if (!st) {
        refuse(st.message() + QStringLiteral("\nВыписка прочитана заново; проверьте отмеченные платежи и загрузите их снова."));
        return;
    }
    // The window is accepted only after a successful write.
    accept();
}

bool TVypiska::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == GridVypiska && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // The keypad modifier is ignored so that keypad Enter counts. Keys pressed with Ctrl,
        // Shift or Alt go to the grid's own handling.
        const bool plain = (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && plain) {
            btnKlientClick();
            return true;
        }
        // Space takes a line in or out whichever of its cells is current.
        if (k->key() == Qt::Key_Space && plain) {
            // The box of the current line is toggled whichever cell is current. Space is consumed
            // even on lines that cannot be checked, so the grid never acts on it itself.
            const QModelIndex box = m_model->index(GridVypiska->currentIndex().row(), StatementModel::Date);
            if (box.isValid() && (m_model->flags(box) & Qt::ItemIsUserCheckable))
                m_model->setData(box, box.data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                                 Qt::CheckStateRole);
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace mirav::payments
