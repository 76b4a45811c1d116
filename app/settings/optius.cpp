#include "optius.h"

#include "accountspage.h"
#include "asker.h"
#include "baza.h"
#include "busycursor.h"
#include "fieldbinding.h"
#include "firmsettings.h"
#include "journaltexts.h"
#include "pageicons.h"
#include "picturebinding.h"
#include "pricegrid.h"
#include "txtdogovors.h"
#include "usersui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mirav {

namespace {

const QString kTitle = QStringLiteral("Свойства: Мирав");

// The page list underlines the entry under the mouse, as links do.
class HoverDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (option->state & QStyle::State_MouseOver) option->font.setUnderline(true);
    }
};

QLabel *label(const QString &text, const QString &name = {})
{
    auto *l = new QLabel(text);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

// A caption names the box it stands before.
QLabel *caption(const QString &text, QWidget *buddy, const QString &name = {})
{
    QLabel *l = label(text, name);
    l->setBuddy(buddy);
    return l;
}

QGroupBox *group(const QString &title, const QString &name)
{
    auto *g = new QGroupBox(title);
    g->setObjectName(name);
    return g;
}

QWidget *page(std::initializer_list<QWidget *> boxes, int stretchBox = -1)
{
    auto *p = new QWidget;
    auto *v = new QVBoxLayout(p);
    v->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (QWidget *b : boxes) v->addWidget(b, i++ == stretchBox ? 1 : 0);
    if (stretchBox < 0) v->addStretch(1);
    return p;
}

} // namespace

TOptius::TOptius(TBaza &baza, UsersUi &users, TtxtDogovors &editor, TtxtDogovors &reminderEditor)
    : QDialog(&baza), m_baza(baza), m_data(baza.data()), m_editor(editor), m_reminderEditor(reminderEditor)
{
    setObjectName(QStringLiteral("Optius"));
    setWindowTitle(kTitle);
    setModal(true);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setIndentation(4);
    TreeView1->setIconSize(QSize(16, 16));
    TreeView1->setItemDelegate(new HoverDelegate(TreeView1));
    TreeView1->setMouseTracking(true);
    TreeView1->viewport()->setAttribute(Qt::WA_Hover);
    TreeView1->viewport()->setCursor(Qt::PointingHandCursor);
    TreeView1->setFixedWidth(130);

    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    Notebook1->addWidget(buildSystemPage());
    Notebook1->addWidget(buildStartupPage());
    Notebook1->addWidget(buildRatesPage());
    Notebook1->addWidget(buildPricesPage());
    Notebook1->addWidget(buildRequisitesPage());
    Notebook1->addWidget(buildLogoPage());
    Notebook1->addWidget(buildStaffPage());
    accountsPage = users.createAccountsPage(Notebook1);
    Notebook1->addWidget(accountsPage);
    Notebook1->addWidget(buildContractPage());

    const QStringList entries = {QStringLiteral("Система"),   QStringLiteral("Загрузка"),       QStringLiteral("Величины"),
                                 QStringLiteral("Цены"),      QStringLiteral("Реквезиты"),      QStringLiteral("Логотип"),
                                 QStringLiteral("Сотрудники"), QStringLiteral("Учётные записи"), QStringLiteral("Текст договора")};
    for (int i = 0; i < entries.size(); ++i) {
        auto *item = new QTreeWidgetItem(TreeView1, {entries[i]});
        item->setIcon(0, settings::pageIcon(i));
    }
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item) Notebook1->setCurrentIndex(TreeView1->indexOfTopLevelItem(item));
    });
    TreeView1->setCurrentItem(TreeView1->topLevelItem(0));

    btnOk = new QPushButton(QStringLiteral("ОК"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TOptius::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TOptius::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(TreeView1);
    top->addWidget(Notebook1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top, 1);
    v->addLayout(buttons);

    // Enter anywhere is "ОК": no other button takes it over when it has the focus.
    for (QPushButton *b : findChildren<QPushButton *>()) b->setAutoDefault(false);
    btnOk->setDefault(true);

    resize(600, 440);
    m_data.ListUslugi.first();
    m_data.SpisokUslug.first();
}

// ---------------------------------------------------------------------------------------------
// Pages

QLineEdit *TOptius::boundEdit(const QString &name, const QString &field, int width)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    if (width > 0) e->setFixedWidth(width);
    m_bindings << new FieldBinding(&m_data.Rekvesit, field, e);
    e->installEventFilter(this);
    return e;
}

QCheckBox *TOptius::boundCheck(const QString &name, const QString &text, const QString &field)
{
    auto *b = new QCheckBox(text);
    b->setObjectName(name);
    m_bindings << new FieldBinding(&m_data.Rekvesit, field, b);
    return b;
}

QLineEdit *TOptius::firmEdit(const QString &field) const
{
    for (FieldBinding *b : m_bindings)
        if (b->field() == field)
            if (auto *e = qobject_cast<QLineEdit *>(b->control())) return e;
    return nullptr;
}

QWidget *TOptius::buildSystemPage()
{
    QGroupBox *face = group(QStringLiteral("Интерфейс"), QStringLiteral("GroupInterfejs"));
    RadioMonthly = new QRadioButton(QStringLiteral("Форма с ежемесячной оплатой "));
    RadioMonthly->setObjectName(QStringLiteral("RadioMonthly"));
    RadioPlain = new QRadioButton(QStringLiteral("Без ежемесячной оплаты"));
    RadioPlain->setObjectName(QStringLiteral("RadioPlain"));
    QLabel *note = label(QStringLiteral("Расширенный режим с ежемесячной оплатой требует от системы больше ресурсов и "
                                        "работает медленее!"));
    note->setWordWrap(true);
    InterfeisTip = boundCheck(QStringLiteral("InterfeisTip"), QString(), QStringLiteral("ЕжемесячнаяОплата"));
    InterfeisTip->hide();
    auto *fv = new QVBoxLayout(face);
    fv->addWidget(RadioMonthly);
    fv->addWidget(RadioPlain);
    fv->addWidget(note);
    fv->addWidget(InterfeisTip);
    connect(RadioMonthly, &QRadioButton::clicked, this, &TOptius::layoutClicked);
    connect(RadioPlain, &QRadioButton::clicked, this, &TOptius::layoutClicked);

    QGroupBox *docs = group(QStringLiteral("Документы"), QStringLiteral("GroupDokumenty"));
    FirmBlank = boundCheck(QStringLiteral("FirmBlank"), QStringLiteral("Показывать фирменный заголовок письма"),
                           QStringLiteral("ЗаголовокПисьма"));
    auto *dv = new QVBoxLayout(docs);
    dv->addWidget(FirmBlank);
    return page({face, docs});
}

QWidget *TOptius::buildStartupPage()
{
    QGroupBox *start = group(QStringLiteral("Загрузка"), QStringLiteral("GroupZagruzka"));
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({QStringLiteral("данные ККМ"), QStringLiteral("данные весов"), QStringLiteral("данные счётчиков")});
    UvedomPoverki = boundCheck(QStringLiteral("UvedomPoverki"), QStringLiteral("Уведомлять о истёкшей поверки весов"),
                               QStringLiteral("СообщениеПоверки"));
    auto *sg = new QGridLayout(start);
    sg->addWidget(caption(QStringLiteral("Открывать при запуске:"), ComboBox1), 0, 0);
    sg->addWidget(ComboBox1, 0, 1);
    sg->setColumnStretch(2, 1);
    sg->addWidget(UvedomPoverki, 1, 0, 1, 3);
    // Fiscal drives: how many days ahead a drive's end is warned of, and whether at start-up.
    DnejFN = boundEdit(QStringLiteral("DnejFN"), QStringLiteral("ДнейДоКонцаФН"), 50);
    DnejFN->setValidator(new QIntValidator(0, 999, DnejFN));
    auto *fnRow = new QHBoxLayout;
    fnRow->addWidget(caption(QStringLiteral("Предупреждать о сроке ФН за"), DnejFN, QStringLiteral("LabelFN")));
    fnRow->addWidget(DnejFN);
    fnRow->addWidget(label(QStringLiteral("дней"), QStringLiteral("LabelDneiFN")));
    fnRow->addStretch(1);
    sg->addLayout(fnRow, 2, 0, 1, 3);
    UvedomFN = boundCheck(QStringLiteral("UvedomFN"), QStringLiteral("Показывать сообщение при запуске"), QStringLiteral("СообщениеФН"));
    sg->addWidget(UvedomFN, 3, 0, 1, 3);

    auto *backup = new QGroupBox;
    backup->setObjectName(QStringLiteral("GroupRezerv"));
    DBCheckBox1 = boundCheck(QStringLiteral("DBCheckBox1"), QStringLiteral("Делать резервную копию"), QStringLiteral("Резервирование"));
    CountRezerv = boundEdit(QStringLiteral("CountRezerv"), QStringLiteral("РезервДней"), 50);
    LabelRezerv = caption(QStringLiteral("Хранить не более:"), CountRezerv, QStringLiteral("LabelRezerv"));
    LabelDnei = label(QStringLiteral("дней"), QStringLiteral("LabelDnei"));
    auto *bg = new QGridLayout(backup);
    bg->addWidget(DBCheckBox1, 0, 0, 1, 4);
    bg->addWidget(LabelRezerv, 1, 0);
    bg->addWidget(CountRezerv, 1, 1);
    bg->addWidget(LabelDnei, 1, 2);
    bg->setColumnStretch(3, 1);
    connect(DBCheckBox1, &QCheckBox::toggled, this, &TOptius::updateDependants);

    QGroupBox *defaults = group(QStringLiteral("Оплата по умолчанию"), QStringLiteral("GroupPoUmolchaniju"));
    DBLookupComboBox1 = new QComboBox;
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setMaxVisibleItems(12);
    DBGrid3 = new QTableView;
    DBGrid3->setObjectName(QStringLiteral("DBGrid3"));
    auto *model = new DatasetModel(&m_data.NewPusk, DBGrid3);
    model->setColumns({QStringLiteral("Наименование")}, {QStringLiteral("  Наименование услуги")});
    model->setReadOnly(true);
    model->attach(DBGrid3);
    DBGrid3->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid3->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid3->verticalHeader()->hide();
    DBGrid3->verticalHeader()->setDefaultSectionSize(DBGrid3->fontMetrics().height() + 6);
    DBGrid3->horizontalHeader()->setStretchLastSection(true);
    DBGrid3->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    btnAddUsluga = new QPushButton(QStringLiteral("Добавить"));
    btnAddUsluga->setObjectName(QStringLiteral("btnAddUsluga"));
    btnDeleteUsluga = new QPushButton(QStringLiteral("Удалить"));
    btnDeleteUsluga->setObjectName(QStringLiteral("btnDeleteUsluga"));
    btnClearUslugi = new QPushButton(QStringLiteral("Очистить"));
    btnClearUslugi->setObjectName(QStringLiteral("btnClearUslugi"));
    auto *dg = new QGridLayout(defaults);
    dg->addWidget(DBLookupComboBox1, 0, 0);
    dg->addWidget(btnAddUsluga, 0, 1);
    dg->addWidget(DBGrid3, 1, 0, 3, 1);
    dg->addWidget(btnDeleteUsluga, 1, 1);
    dg->addWidget(btnClearUslugi, 2, 1);
    dg->setRowStretch(3, 1);
    connect(btnAddUsluga, &QPushButton::clicked, this, &TOptius::btnAddUslugaClick);
    connect(btnDeleteUsluga, &QPushButton::clicked, this, &TOptius::btnDeleteUslugaClick);
    connect(btnClearUslugi, &QPushButton::clicked, this, &TOptius::btnClearUslugiClick);
    connect(&m_data.SpisokUslug, &Dataset::rowsReset, this, &TOptius::refillChooser);

    return page({start, backup, defaults}, 2);
}

QWidget *TOptius::buildRatesPage()
{
    QGroupBox *taxes = group(QStringLiteral("Налоги"), QStringLiteral("GroupNalogi"));
    NDSstavka = boundEdit(QStringLiteral("NDSstavka"), QStringLiteral("НДС"), 50);
    NSPstavka = boundEdit(QStringLiteral("NSPstavka"), QStringLiteral("НсП"), 50);
    auto *tg = new QGridLayout(taxes);
    tg->addWidget(caption(QStringLiteral("Величина НДС:"), NDSstavka), 0, 0);
    tg->addWidget(NDSstavka, 0, 1);
    tg->addWidget(label(QStringLiteral("%")), 0, 2);
    tg->addWidget(caption(QStringLiteral("Величина НсП:"), NSPstavka), 1, 0);
    tg->addWidget(NSPstavka, 1, 1);
    tg->addWidget(label(QStringLiteral("% ")), 1, 2);
    tg->addWidget(label(QStringLiteral("(при оплате наличностью физичискими лицами)")), 1, 3);
    tg->addWidget(label(QStringLiteral("При нулевых значениях в документах не выделяется")), 2, 0, 1, 4);
    tg->setColumnStretch(3, 1);

    auto *contract = new QGroupBox;
    contract->setObjectName(QStringLiteral("GroupAvtoDogovor"));
    AvtoNumerator = boundCheck(QStringLiteral("AvtoNumerator"), QStringLiteral("Авто-номер договора"), QStringLiteral("АвтоДоговор"));
    OldDogovor = boundEdit(QStringLiteral("OldDogovor"), QStringLiteral("Договор№"), 80);
    LabelDogovor = caption(QStringLiteral("Номер договора:"), OldDogovor, QStringLiteral("LabelDogovor"));
    auto *cg = new QGridLayout(contract);
    cg->addWidget(AvtoNumerator, 0, 0, 1, 3);
    cg->addWidget(LabelDogovor, 1, 0);
    cg->addWidget(OldDogovor, 1, 1);
    cg->setColumnStretch(2, 1);
    connect(AvtoNumerator, &QCheckBox::toggled, this, &TOptius::updateDependants);

    QGroupBox *numbers = group(QStringLiteral("Текущие номера документов"), QStringLiteral("GroupNomera"));
    nmNaklad = boundEdit(QStringLiteral("nmNaklad"), QStringLiteral("Накладная№"), 80);
    nmAkt = boundEdit(QStringLiteral("nmAkt"), QStringLiteral("Акт№"), 80);
    nmSchetFaktura = boundEdit(QStringLiteral("nmSchetFaktura"), QStringLiteral("СчётФактура№"), 80);
    nmSchet = boundEdit(QStringLiteral("nmSchet"), QStringLiteral("Счёт№"), 80);
    nmPlatTr = boundEdit(QStringLiteral("nmPlatTr"), QStringLiteral("ПлТребование"), 80);
    auto *ng = new QGridLayout(numbers);
    ng->addWidget(caption(QStringLiteral("Накладная:"), nmNaklad), 0, 0);
    ng->addWidget(nmNaklad, 0, 1);
    ng->addWidget(caption(QStringLiteral("Акт:"), nmAkt), 1, 0);
    ng->addWidget(nmAkt, 1, 1);
    ng->addWidget(caption(QStringLiteral("Счёт-фактура:"), nmSchetFaktura), 2, 0);
    ng->addWidget(nmSchetFaktura, 2, 1);
    ng->addWidget(caption(QStringLiteral("Счёт:"), nmSchet), 0, 3);
    ng->addWidget(nmSchet, 0, 4);
    ng->addWidget(caption(QStringLiteral("Платёжное требование:"), nmPlatTr), 1, 3);
    ng->addWidget(nmPlatTr, 1, 4);
    ng->setColumnMinimumWidth(2, 16);
    ng->setColumnStretch(5, 1);

    return page({taxes, contract, numbers});
}

QWidget *TOptius::buildPricesPage()
{
    QGroupBox *prices = group(QStringLiteral("Цены"), QStringLiteral("GroupCeny"));
    DBGrid1 = new settings::PriceGrid(m_data.ListUslugi);
    auto *v = new QVBoxLayout(prices);
    v->addWidget(DBGrid1);
    return page({prices}, 0);
}

QWidget *TOptius::buildRequisitesPage()
{
    QGroupBox *firm = group(QStringLiteral("Реквезиты фирмы"), QStringLiteral("GroupRekvesity"));
    auto *g = new QGridLayout(firm);
    const std::pair<const char *, const char *> rows[] = {
        {"Название:", "Название"}, {"Адрес:", "Адрес"},     {"Телефон:", "Телефон"}, {"ИНН:", "ИНН"},
        {"КПП:", "КПП"},           {"Рас. счёт:", "РасС"},  {"Кор. счёт:", "КорС"},  {"Банк:", "Банк"},
        {"БИК:", "Бик"},           {"E-mail:", "Email"}};
    int r = 0;
    for (const auto &[text, field] : rows) {
        const QString f = QString::fromUtf8(field);
        QLineEdit *e = boundEdit(QStringLiteral("Firm") + f, f);
        g->addWidget(caption(QString::fromUtf8(text), e), r, 0);
        g->addWidget(e, r, 1);
        ++r;
    }
    g->setRowStretch(r, 1);
    return page({firm}, 0);
}

QWidget *TOptius::buildLogoPage()
{
    QGroupBox *box = group(QStringLiteral("Логотип"), QStringLiteral("GroupLogotip"));
    DBImage1 = new QLabel;
    DBImage1->setObjectName(QStringLiteral("DBImage1"));
    DBImage1->setFrameShape(QFrame::StyledPanel);
    DBImage1->setFrameShadow(QFrame::Sunken);
    DBImage1->setMinimumSize(240, 180);
    DBImage1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    new settings::PictureBinding(&m_data.Rekvesit, QStringLiteral("Логотип"), DBImage1);
    btnLogo = new QPushButton(QStringLiteral("Добавить / Изменить"));
    btnLogo->setObjectName(QStringLiteral("btnLogo"));
    connect(btnLogo, &QPushButton::clicked, this, &TOptius::btnLogoClick);
    auto *v = new QVBoxLayout(box);
    v->addWidget(DBImage1, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(btnLogo);
    row->addStretch(1);
    v->addLayout(row);
    return page({box}, 0);
}

QWidget *TOptius::buildStaffPage()
{
    QGroupBox *staff = group(QStringLiteral("Ответственные лица"), QStringLiteral("GroupLica"));
    auto *g = new QGridLayout(staff);
    const std::pair<const char *, const char *> rows[] = {{"Директор:", "Директор"}, {"Гл. бухг.:", "ГлавБух"}, {"Оператор:", "Оператор"}};
    int r = 0;
    for (const auto &[text, field] : rows) {
        const QString f = QString::fromUtf8(field);
        QLineEdit *e = boundEdit(QStringLiteral("Firm") + f, f);
        g->addWidget(caption(QString::fromUtf8(text), e), r, 0);
        g->addWidget(e, r, 1);
        ++r;
    }
    return page({staff});
}

QWidget *TOptius::buildContractPage()
{
    QGroupBox *box = group(QStringLiteral("Договор ККМ"), QStringLiteral("GroupDogovor"));
    btnText = new QPushButton(QStringLiteral("Текст"));
    btnText->setObjectName(QStringLiteral("btnText"));
    connect(btnText, &QPushButton::clicked, this, &TOptius::btnTextClick);
    SizeFontDog = boundEdit(QStringLiteral("SizeFontDog"), QStringLiteral("fontSizeKKM"), 50);
    auto *g = new QGridLayout(box);
    g->addWidget(btnText, 0, 0);
    g->addWidget(caption(QStringLiteral("Размер шрифта:"), SizeFontDog), 1, 0);
    g->addWidget(SizeFontDog, 1, 1);
    g->setColumnStretch(2, 1);

    QGroupBox *reminder = group(QStringLiteral("Напоминание о долге"), QStringLiteral("GroupNapominanie"));
    btnTextNapom = new QPushButton(QStringLiteral("Текст напоминания"));
    btnTextNapom->setObjectName(QStringLiteral("btnTextNapom"));
    connect(btnTextNapom, &QPushButton::clicked, this, &TOptius::btnTextNapomClick);
    auto *hint = new QLabel(QStringLiteral("Письмо-напоминание должнику (окно «Должники...»). В фигурных скобках — поля: "
                                           "{[Имя]}, {[Договор№]}, {[ДоговорДата]}, {[Долг]}, {[ДолгПрописью]}, {[МесяцыДолга]}."));
    hint->setObjectName(QStringLiteral("LabelNapominanie"));
    hint->setWordWrap(true);
    auto *r = new QGridLayout(reminder);
    r->addWidget(btnTextNapom, 0, 0);
    r->addWidget(hint, 1, 0, 1, 3);
    r->setColumnStretch(2, 1);
    return page({box, reminder});
}

// ---------------------------------------------------------------------------------------------
// Showing and closing

void TOptius::showOptius()
{
    {
        BusyCursor busy;
        m_baza.session().LOGwrite(journal::settingsOpened());
        // Billing takes its numbers in the database; show the counters as they stand now.
        report(m_data.Rekvesit.refresh());
        report(m_data.ListUslugi.refresh());
        report(settings::rereadServiceLists(m_data));

        const int base = m_data.Rekvesit.value(QStringLiteral("БазаТИП")).toInt();
        ComboBox1->setCurrentIndex(std::clamp(base, 0, 2));
        const bool monthly = InterfeisTip->isChecked();
        QRadioButton *stored = monthly ? RadioMonthly : RadioPlain;
        if (!stored->isChecked()) {
            stored->setChecked(true);
            m_baza.Interfejs(monthly);
        }
        updateDependants();
        move(m_baza.frameGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    Asker::current().exec(this);
}

void TOptius::accept()
{
    // A value a field refuses stays in its box with the binding's message; nothing is stored.
    for (FieldBinding *b : std::as_const(m_bindings)) {
        if (!b->flush()) {
            showControl(b->control());
            return;
        }
    }
    for (FieldBinding *b : std::as_const(m_bindings)) {
        auto *box = qobject_cast<QLineEdit *>(b->control());
        if (box != NDSstavka && box != NSPstavka) continue;
        if (const auto why = settings::taxRateError(b->caption(), box->text())) {
            // The box is shown with its message, its text selected for typing over.
            showControl(box);
            box->selectAll();
            Asker::current().error(this, kTitle, *why);
            return;
        }
    }
    BusyCursor busy;
    if (Status st = settings::storePriceList(m_data); !st) {
        report(st);
        return;
    }
    m_baza.UpdateListUslugs();
    report(settings::rereadServiceLists(m_data));
    if (Status st = settings::storeFirm(m_data, BaseType(ComboBox1->currentIndex()), RadioMonthly->isChecked()); !st) {
        report(st);
        return;
    }
    QDialog::accept();
}

void TOptius::showControl(QWidget *control)
{
    if (!control) return;
    for (int i = 0; i < Notebook1->count(); ++i)
        if (Notebook1->widget(i)->isAncestorOf(control)) TreeView1->setCurrentItem(TreeView1->topLevelItem(i));
    control->setFocus();
}

void TOptius::reject()
{
    settings::revertFirmAndPrices(m_data);
    const bool monthly = m_data.Rekvesit.value(QStringLiteral("ЕжемесячнаяОплата")).toBool();
    if (m_baza.isMonthly() != monthly) m_baza.Interfejs(monthly);
    QDialog::reject();
}

void TOptius::report(const Status &st)
{
    if (!st) Asker::current().error(this, kTitle, st.message());
}

// ---------------------------------------------------------------------------------------------
// Controls

void TOptius::layoutClicked() { m_baza.Interfejs(RadioMonthly->isChecked()); }

void TOptius::updateDependants()
{
    const bool backup = DBCheckBox1->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(LabelRezerv), static_cast<QWidget *>(CountRezerv), static_cast<QWidget *>(LabelDnei)})
        w->setEnabled(backup);
    const bool autoNumber = AvtoNumerator->isChecked();
    LabelDogovor->setEnabled(autoNumber);
    OldDogovor->setEnabled(autoNumber);
}

void TOptius::refillChooser()
{
    Dataset &list = m_data.SpisokUslug;
    const QVariant chosen = DBLookupComboBox1->currentData();
    const int name = list.fieldIndex(QStringLiteral("Наименование")), code = list.fieldIndex(QStringLiteral("Код"));
    DBLookupComboBox1->clear();
    for (int r = 0, n = list.recordCount(); r < n; ++r)
        DBLookupComboBox1->addItem(list.valueAt(r, name).toString(), list.valueAt(r, code));
    const int at = chosen.isValid() ? DBLookupComboBox1->findData(chosen) : -1;
    DBLookupComboBox1->setCurrentIndex(at >= 0 ? at : (DBLookupComboBox1->count() > 0 ? 0 : -1));
}

void TOptius::btnAddUslugaClick()
{
    if (DBLookupComboBox1->count() == 0) return;
    report(settings::addDefaultService(m_data, DBLookupComboBox1->currentData()));
}

void TOptius::btnDeleteUslugaClick() { report(settings::removeDefaultService(m_data)); }

void TOptius::btnClearUslugiClick()
{
    BusyCursor busy;
    report(settings::clearDefaultServices(m_data));
}

void TOptius::btnLogoClick()
{
    const QString path = Asker::current().openFileName(this, QStringLiteral("Логотип"), settings::logoFileFilter(), QString());
    if (path.isEmpty()) return;
    auto bytes = settings::readLogoFile(path);
    if (bytes) {
        if (Status st = m_data.Rekvesit.setValue(QStringLiteral("Логотип"), bytes.value()); !st) report(st);
        return;
    }
    Asker::current().error(this, QStringLiteral("Логотип"), bytes.status().message());
}

void TOptius::btnTextClick() { m_editor.showEditor(); }
void TOptius::btnTextNapomClick() { m_reminderEditor.showEditor(); }

// ---------------------------------------------------------------------------------------------
// Keyboard

bool TOptius::eventFilter(QObject *watched, QEvent *e)
{
    // Enter in a box is "ОК" at once: letting the box hand its text over first would show a
    // refusal twice.
    if (e->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        auto *k = static_cast<QKeyEvent *>(e);
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TOptius::keyPressEvent(QKeyEvent *e)
{
    // Enter that closes a grid cell commits the cell and stays.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && DBGrid1->isEditingCell()) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace mirav
