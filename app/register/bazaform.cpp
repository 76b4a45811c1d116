// The main window's look: every control, panel, tool bar and menu of TBaza, built once by the
// constructor. What the controls do is in baza.cpp.

#include "baza.h"

#include "fieldbinding.h"
#include "picklists.h"
#include "pictures.h"
#include "registerlogic.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirav {

namespace {

// The user label keeps its whole text (the users windows read it back) but never widens the top
// bar beyond a fixed share: a long name is shown cut with an ellipsis.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // A zero minimum width lets the layout narrow the label as far as it needs; only the height is
    // kept from QLabel, and the 260-pixel maximum set where the label is placed caps the other
    // side.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // The whole text stays in text() for anything that reads it back; only the drawing is cut, to
    // the width of the contents rectangle, with an ellipsis on the right.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        // The pen follows the enabled state, so a disabled label is drawn in the palette's
        // disabled window-text colour.
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

// Heights of the bands of the window; the device tabs land at 244 (plain) and 410 (monthly).
constexpr int kTopBar = 28, kMiddle = 216, kPanelPlata = 166, kTabsHeight = 21;
// Every one-line control (edits, check boxes, the fiscal-drive line) is kRow high; drop-downs get
// kRow + 1. The band heights give the tab positions: 28 + 216 = 244, and 244 + 166 = 410 with
// PanelPlata in between.
constexpr int kRow = 19;

// Converts the plain char tables of captions, names and fields to QString as UTF-8.
QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// Width 0 leaves the width to the layout; any other value fixes it. The object name is set because
// the window's controls are known by name.
QLineEdit *edit(const QString &name, int width = 0)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setFixedHeight(kRow);
    if (width) e->setFixedWidth(width);
    return e;
}

// A label for `buddy`: messages about the control name the field as this label does.
QLabel *caption(const QString &text, QWidget *buddy, const QString &name = {})
{
    auto *l = new QLabel(text);
    l->setBuddy(buddy);
    // Only captions the window keeps in members get a name (DataZav, LabelRegN, LabelPasvord); the
    // others stay unnamed.
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

// A one-line edit that FieldBinding::makeDateEdit turns into a date field.
QLineEdit *dateEdit(const QString &name)
{
    QLineEdit *e = edit(name);
    FieldBinding::makeDateEdit(e);
    return e;
}

// The box is editable, but NoInsert keeps typed text out of the pick list. Sizing to a minimum of
// 4 characters means a long entry does not widen its grid column, and at most 16 entries show when
// the list opens.
QComboBox *dropDown(const QString &name, const QStringList &items)
{
    auto *c = new QComboBox;
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    c->setMaxVisibleItems(16);
    c->setFixedHeight(kRow + 1);
    c->setMinimumContentsLength(4);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

// A check box of row height, named for lookup.
QCheckBox *checkBox(const QString &name, const QString &text)
{
    auto *b = new QCheckBox(text);
    b->setObjectName(name);
    b->setFixedHeight(kRow);
    return b;
}

// A raised, styled frame used for each group of fields.
QFrame *panel(const QString &name)
{
    auto *f = new QFrame;
    f->setObjectName(name);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Raised);
    return f;
}

// Tight margins and 1-pixel vertical spacing, so 19-pixel rows stack almost without gaps inside
// the fixed-height bands.
QGridLayout *grid(QWidget *parent)
{
    auto *g = new QGridLayout(parent);
    g->setContentsMargins(4, 3, 4, 3);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(1);
    return g;
}

// Wraps pictures::toolButton. Checkable is set only for the page, database/archive, legal-entity
// and edit buttons.
QToolButton *toolButton(const QString &name, const QString &text, pictures::Icon icon, bool checkable = false)
{
    QToolButton *b = pictures::toolButton(name, text, pictures::icon(icon));
    b->setCheckable(checkable);
    return b;
}

// InstantPopup opens the menu on any press, so the button has no action of its own; the text
// changes with the register kind for btnmBaza.
QToolButton *menuButton(const QString &name, const QString &text, QMenu *menu)
{
    auto *b = new QToolButton;
    b->setObjectName(name);
    b->setText(text);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// Adds an entry and names its action, so entries can later be found by object name.
QAction *item(QMenu *menu, const QString &name, const QString &text)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

// Names both the submenu and the entry that opens it, with "Item" added to the latter's name:
// "mnGruppy" gives "mnGruppyItem". Hiding that entry action hides the submenu from its parent.
QMenu *submenu(QMenu *menu, const QString &name, const QString &text)
{
    QMenu *m = menu->addMenu(text);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name + QStringLiteral("Item"));
    return m;
}

} // namespace

// Stacks the bands top to bottom with no margins or spacing: top bar, middle (client column and
// notebook), PanelPlata, the device tabs, a stretch, then the bottom bar. The fixed heights of the
// upper bands are what put the tabs at the heights the constants give.
void TBaza::buildWindow()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildTopBar());

    auto *middle = new QWidget;
    middle->setFixedHeight(kMiddle);
    auto *cols = new QHBoxLayout(middle);
    cols->setContentsMargins(2, 2, 2, 2);
    cols->setSpacing(2);
    cols->addWidget(buildClientColumn());
    // Page indices follow the order of addWidget: 0 is the contract page ("Default"), 1 Oplata, 2
    // Schet. Page 0 is the one FormCreate shows.
    m_notebook = new QStackedWidget;
    m_notebook->setObjectName(QStringLiteral("Notebook1"));
    m_notebook->addWidget(buildContractPage());
    m_pageOplata = new QWidget;
    m_pageOplata->setObjectName(QStringLiteral("Oplata"));
    // The page is left empty with a margin-free layout; the payment component fills it through
    // pageOplata().
    new QVBoxLayout(m_pageOplata);
    m_pageOplata->layout()->setContentsMargins(0, 0, 0, 0);
    m_notebook->addWidget(m_pageOplata);
    m_pageSchet = new QWidget;
    m_pageSchet->setObjectName(QStringLiteral("Schet"));
    new QVBoxLayout(m_pageSchet);
    m_pageSchet->layout()->setContentsMargins(0, 0, 0, 0);
    m_notebook->addWidget(m_pageSchet);
    cols->addWidget(m_notebook, 1);
    root->addWidget(middle);

    // An empty panel of fixed height with its own layout; components place their controls in it
    // through panelPlata().
    m_panelPlata = panel(QStringLiteral("PanelPlata"));
    m_panelPlata->setFixedHeight(kPanelPlata);
    new QVBoxLayout(m_panelPlata);
    m_panelPlata->layout()->setContentsMargins(2, 2, 2, 2);
    root->addWidget(m_panelPlata);

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("Tabs1"));
    // Tabs keep their natural width, and scroll buttons appear when there are more devices than
    // fit across the window.
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setFixedHeight(kTabsHeight);
    // A tab changed by the mouse, the wheel or the keys makes its device current; the window's
    // own rebuilding of the tabs blocks this.
    connect(m_tabs, &QTabBar::currentChanged, this, [this]() {
        // True only when a mouse button is down at the change (a click), false for the wheel or
        // the keys. It is set before Tabs1MouseUp runs, so that handler sees the value for this
        // change.
        m_tabChangedByPress = QApplication::mouseButtons() != Qt::NoButton;
        Tabs1MouseUp();
    });
    root->addWidget(m_tabs);
    // The stretch takes the spare height, so every band above keeps its fixed height and the
    // bottom bar stays at the foot of the window.
    root->addStretch(1);
    root->addWidget(buildBottomBar());
}

// The menus are created here, parented to the window and named; buildMenus looks them up by those
// names, so this must run first.
QWidget *TBaza::buildTopBar()
{
    auto *bar = new QFrame;
    m_topBar = bar;
    bar->setObjectName(QStringLiteral("Panel9"));
    bar->setFixedHeight(kTopBar);
    bar->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(4);

    auto *tb2 = new QToolBar;
    tb2->setObjectName(QStringLiteral("ToolBar2"));
    tb2->setIconSize(QSize(16, 16));
    tb2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *servisu = new QMenu(this);
    servisu->setObjectName(QStringLiteral("Servisu"));
    auto *dokumets = new QMenu(this);
    dokumets->setObjectName(QStringLiteral("Dokumets"));
    auto *bazaVibr = new QMenu(this);
    bazaVibr->setObjectName(QStringLiteral("BazaVibr"));
    auto *mnSystem = new QMenu(this);
    mnSystem->setObjectName(QStringLiteral("mnSystem"));
    tb2->addWidget(menuButton(QStringLiteral("btnServis"), QStringLiteral("Сервис"), servisu));
    tb2->addWidget(menuButton(QStringLiteral("btnDokumenty"), QStringLiteral("Документы"), dokumets));
    // The register button starts with the cash-register caption. The minimum width keeps a shorter
    // caption from narrowing it below 64 pixels.
    m_btnmBaza = menuButton(QStringLiteral("btnmBaza"), baseCaption(BaseType::KKM), bazaVibr);
    m_btnmBaza->setMinimumWidth(64);
    tb2->addWidget(m_btnmBaza);
    // A widget put on a QToolBar is shown or hidden through the action the toolbar returns. The
    // separator's action and the button's action are kept so setSystemMenuVisible can switch both.
    m_sprSystemAction = tb2->addSeparator();
    m_sprSystemAction->setObjectName(QStringLiteral("sprSystem"));
    auto *btnSystem = menuButton(QStringLiteral("btnSystem"), QStringLiteral("Система"), mnSystem);
    m_btnSystemAction = tb2->addWidget(btnSystem);
    m_btnSystemAction->setObjectName(QStringLiteral("btnSystemItem"));
    row->addWidget(tb2);
    row->addStretch(1);

    // The label is capped at 260 pixels; because it can shrink to nothing, a long user name is cut
    // rather than pushing the page buttons off the bar.
    m_polzovatel = new ElidedLabel;
    m_polzovatel->setObjectName(QStringLiteral("Polzovatel"));
    m_polzovatel->setMaximumWidth(260);
    m_polzovatel->setToolTip(QStringLiteral("Дважды кликните для смены"));
    row->addWidget(m_polzovatel);

    auto *tb4 = new QToolBar;
    tb4->setObjectName(QStringLiteral("ToolBar4"));
    tb4->setIconSize(QSize(16, 16));
    m_btnDog = toolButton(QStringLiteral("btnDog"), QStringLiteral("Данные договора"), pictures::Icon::Contract, true);
    m_btnSchet = toolButton(QStringLiteral("btnSchet"), QStringLiteral("Выписать оплату"), pictures::Icon::Bill, true);
    m_btnOlpata = toolButton(QStringLiteral("btnOlpata"), QStringLiteral("Ввести оплату"), pictures::Icon::Payment, true);
    // The exclusive group keeps exactly one page button checked. btnDog starts checked to match
    // page 0.
    auto *pages = new QButtonGroup(this);
    pages->setExclusive(true);
    for (QToolButton *b : {m_btnDog, m_btnSchet, m_btnOlpata}) {
        pages->addButton(b);
        tb4->addWidget(b);
    }
    m_btnDog->setChecked(true);
    // clicked, not toggled: setChecked called from code does not emit clicked, so only a press by
    // the user runs these handlers.
    connect(m_btnDog, &QToolButton::clicked, this, &TBaza::btnDogClick);
    connect(m_btnSchet, &QToolButton::clicked, this, &TBaza::btnSchetClick);
    connect(m_btnOlpata, &QToolButton::clicked, this, &TBaza::btnOlpataClick);
    row->addWidget(tb4);
    return bar;
}

// A lockable binding starts read-only and is listed in m_lockable, which edit mode works through.
// Non-lockable ones (hidden keys, the archive flag, the device comment, the firm's contract text)
// stay writable at all times.
void TBaza::bind(QWidget *control, Dataset &ds, const QString &field, bool lockable)
{
    auto *b = new FieldBinding(&ds, field, control);
    if (lockable) {
        m_lockable << b;
        b->setReadOnly(true);
    }
}

QWidget *TBaza::buildClientColumn()
{
    // Sets the column at 300 pixels wide; the notebook beside it takes the rest of the middle
    // band.
    DataModule &d = *m_data;
    auto *column = new QWidget;
    column->setFixedWidth(300);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);

    // Client.
    auto *p2 = panel(QStringLiteral("Panel2"));
    auto *g2 = grid(p2);
    g2->setColumnMinimumWidth(0, 62);
    g2->setColumnStretch(1, 1);
    // Each entry gives the caption, the control's object name and the Klient field. The row
    // counter ends at 5 after the five entries, which is where the hidden Kod goes.
    const struct { const char *label, *name, *field; } clientFields[] = {
        {"Заказчик", "NameKlient", "Имя"}, {"Свидет.", "Svidetelstvo", "Свидетельство"}, {"ИНН", "INN", "ИНН"},
        {"Контакты", "Kontakti", "Контакты"}, {"Адрес (юр.)", "AdresKlient", "Адрес"}};
    int r = 0;
    for (const auto &cf : clientFields) {
        QLineEdit *e = edit(S(cf.name));
        g2->addWidget(caption(S(cf.label), e), r, 0);
        g2->addWidget(e, r++, 1);
        bind(e, d.Klient, S(cf.field));
    }
    // The client's number stays hidden and is never locked.
    QLineEdit *kod = edit(QStringLiteral("Kod"));
    kod->hide();
    g2->addWidget(kod, r, 1);
    bind(kod, d.Klient, QStringLiteral("№"), false);
    v->addWidget(p2);

    // Device.
    auto *p4 = panel(QStringLiteral("Panel4"));
    auto *g4 = grid(p4);
    g4->setColumnMinimumWidth(0, 62);
    g4->setColumnStretch(1, 1);
    // The model drop-down spans columns 1–2, because the rows below use column 2 for the 24-pixel
    // mechanic and order fields.
    m_kkmModel = dropDown(QStringLiteral("KKMmodel"), picklists::models());
    g4->addWidget(caption(QStringLiteral("Аппарат"), m_kkmModel), 0, 0);
    g4->addWidget(m_kkmModel, 0, 1, 1, 2);
    bind(m_kkmModel, d.KKM, QStringLiteral("Модель"));
    auto *street = dropDown(QStringLiteral("DBComboBox3"), picklists::streets());
    g4->addWidget(caption(QStringLiteral("Установка"), street), 1, 0);
    g4->addWidget(street, 1, 1);
    bind(street, d.KKM, QStringLiteral("Установка"));
    m_mehanik = edit(QStringLiteral("Mehanik"), 24);
    m_mehanik->setToolTip(QStringLiteral("Механик"));
    m_mehanik->setAlignment(Qt::AlignCenter);
    // Mechanics are numbered 0 to 6; nothing else can be typed.
    m_mehanik->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-6]?")), m_mehanik));
    g4->addWidget(m_mehanik, 1, 2);
    bind(m_mehanik, d.KKM, QStringLiteral("Механик"));
    m_komentarius = edit(QStringLiteral("Komentarius"));
    g4->addWidget(caption(QStringLiteral("Коментарии"), m_komentarius), 2, 0);
    g4->addWidget(m_komentarius, 2, 1);
    // The device comment is bound unlocked, so it can be typed outside edit mode.
    bind(m_komentarius, d.KKM, QStringLiteral("Коментарии"), false);
    // The device's place in its mechanic's route.
    QLineEdit *order = edit(QStringLiteral("Poriadok"), 24);
    order->setToolTip(QStringLiteral("Порядок"));
    order->setAlignment(Qt::AlignCenter);
    g4->addWidget(order, 2, 2);
    bind(order, d.KKM, QStringLiteral("Порядок"));
    QLineEdit *kodKKM = edit(QStringLiteral("KodKKM"));
    QLineEdit *kodKlient = edit(QStringLiteral("KodKlient"));
    auto *arhiv = checkBox(QStringLiteral("Arhiv"), QStringLiteral("Архив"));
    m_registrNamber = edit(QStringLiteral("RegistrNamber"));
    // Four hidden controls share cell (3, 1) because they are never shown. m_registrNamber is
    // bound lockable to the same Рег№ field as regNom on the contract page.
    for (QWidget *w : std::initializer_list<QWidget *>{kodKKM, kodKlient, arhiv, m_registrNamber}) {
        w->hide();
        g4->addWidget(w, 3, 1);
    }
    bind(kodKKM, d.KKM, QStringLiteral("№"), false);
    bind(kodKlient, d.KKM, QStringLiteral("№Заказчика"), false);
    bind(arhiv, d.KKM, QStringLiteral("Архив"), false);
    bind(m_registrNamber, d.KKM, QStringLiteral("Рег№"));
    // The room below the comment; what it says is the fiscal drives' business.
    m_driveLine = new QLabel;
    m_driveLine->setObjectName(QStringLiteral("LabelFN"));
    m_driveLine->setFixedHeight(kRow);
    m_driveLine->hide();
    // The drive line spans all three columns of row 3, at the top of the cell. Row 3 takes the
    // panel's spare height, so the line sits just under the comment row.
    g4->addWidget(m_driveLine, 3, 0, 1, 3, Qt::AlignTop);
    g4->setRowStretch(3, 1);
    // Panel4 gets the column's remaining height below the client panel.
    v->addWidget(p4, 1);
    return column;
}

QWidget *TBaza::buildContractPage()
{
    DataModule &d = *m_data;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("Default"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);

    // Contract.
    auto *p3 = panel(QStringLiteral("Panel3"));
    auto *g3 = grid(p3);
    g3->setColumnStretch(1, 1);
    g3->setColumnStretch(3, 1);
    // Puts the caption in `col` and the control in `col + 1` over `span` columns, then binds it as
    // lockable. Columns 1 and 3 stretch, so a row holds two label–field pairs.
    auto add = [this](QGridLayout *g, int row, int col, const QString &label, QWidget *control, Dataset &ds,
                      const QString &field, int span = 1) {
        g->addWidget(caption(label, control), row, col);
        g->addWidget(control, row, col + 1, 1, span);
        bind(control, ds, field);
    };
    add(g3, 0, 0, QStringLiteral("Договор"), edit(QStringLiteral("Dogovor")), d.Klient, QStringLiteral("Договор№"));
    add(g3, 0, 2, QStringLiteral("Дата"), dateEdit(QStringLiteral("DataDogovor")), d.Klient, QStringLiteral("ДоговорДата"));
    add(g3, 1, 0, QStringLiteral("Файл №"), edit(QStringLiteral("Fail")), d.Klient, QStringLiteral("Файл"));
    add(g3, 1, 2, QStringLiteral("Тариф"), dropDown(QStringLiteral("Tarif"), picklists::tariffs()), d.Klient,
        QStringLiteral("Тариф"));
    auto *jur = checkBox(QStringLiteral("DBCheckJurLico"), QStringLiteral("Юридическое лицо"));
    auto *vizov = checkBox(QStringLiteral("DBCheckPoVizovam"), QStringLiteral("Выезд по ситуации"));
    g3->addWidget(jur, 2, 0, 1, 2);
    g3->addWidget(vizov, 2, 2, 1, 2);
    bind(jur, d.Klient, QStringLiteral("ЮРлицо"));
    bind(vizov, d.Klient, QStringLiteral("ПоВызывам"));
    // A span of 3 runs the account, correspondent account and bank fields across columns 1–3.
    add(g3, 3, 0, QStringLiteral("Расч."), edit(QStringLiteral("RasSchet")), d.Klient, QStringLiteral("РасСчёт"), 3);
    add(g3, 4, 0, QStringLiteral("Кор.с"), edit(QStringLiteral("KorSchet")), d.Klient, QStringLiteral("КорСчёт"), 3);
    auto *bank = dropDown(QStringLiteral("Bank"), picklists::banks());
    add(g3, 5, 0, QStringLiteral("Банк"), bank, d.Klient, QStringLiteral("Банк"), 3);
    add(g3, 6, 0, QStringLiteral("Бик"), edit(QStringLiteral("Bik")), d.Klient, QStringLiteral("Бик"));
    v->addWidget(p3);

    // Device.
    auto *p5 = panel(QStringLiteral("Panel5"));
    auto *g5 = grid(p5);
    g5->setColumnStretch(1, 1);
    g5->setColumnStretch(3, 1);
    // These captions are kept in members, so they are placed by hand; add does not return the
    // caption it makes.
    QLineEdit *made = dateEdit(QStringLiteral("DataIzgotovlenia"));
    m_dataZav = caption(QStringLiteral("Дата зав."), made, QStringLiteral("DataZav"));
    g5->addWidget(m_dataZav, 0, 0);
    g5->addWidget(made, 0, 1);
    bind(made, d.KKM, QStringLiteral("ДатаИзготовления"));
    add(g5, 0, 2, QStringLiteral("ДатаТО"), dateEdit(QStringLiteral("DataTO")), d.KKM, QStringLiteral("ДатаТО"));
    m_regNom = edit(QStringLiteral("regNom"));
    m_labelRegN = caption(QStringLiteral("Регис. №"), m_regNom, QStringLiteral("LabelRegN"));
    g5->addWidget(m_labelRegN, 1, 0);
    g5->addWidget(m_regNom, 1, 1);
    bind(m_regNom, d.KKM, QStringLiteral("Рег№"));
    m_pasvordKKM = edit(QStringLiteral("PasvordKKM"));
    m_labelPasvord = caption(QStringLiteral("Пароль"), m_pasvordKKM, QStringLiteral("LabelPasvord"));
    g5->addWidget(m_labelPasvord, 1, 2);
    g5->addWidget(m_pasvordKKM, 1, 3);
    bind(m_pasvordKKM, d.KKM, QStringLiteral("Пароль"));
    m_kvartal = checkBox(QStringLiteral("DBCheckKvartal"), QStringLiteral("Квартальное ТО"));
    g5->addWidget(m_kvartal, 2, 0, 1, 2);
    bind(m_kvartal, d.KKM, QStringLiteral("КвартальноеТО"));
    m_versionKKM = dropDown(QStringLiteral("VersionKKM"), picklists::versions());
    add(g5, 2, 2, QStringLiteral("Версия"), m_versionKKM, d.KKM, QStringLiteral("Версия"));
    v->addWidget(p5, 1);

    // The contract text of the firm, kept at hand for printing and the settings.
    auto *text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("TextDogovorKKM"));
    text->hide();
    v->addWidget(text);
    bind(text, d.Rekvesit, QStringLiteral("ДоговорККМ"), false);
    return page;
}

// Builds a framed tool bar above a status bar of four fixed panels plus a hint area.
QWidget *TBaza::buildBottomBar()
{
    auto *bottom = new QWidget;
    auto *v = new QVBoxLayout(bottom);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *cool = new QFrame;
    cool->setObjectName(QStringLiteral("CoolBar1"));
    cool->setFrameShape(QFrame::StyledPanel);
    auto *coolRow = new QHBoxLayout(cool);
    coolRow->setContentsMargins(2, 1, 2, 1);
    auto *tb1 = new QToolBar;
    tb1->setObjectName(QStringLiteral("ToolBar1"));
    tb1->setIconSize(QSize(16, 16));
    coolRow->addWidget(tb1);
    coolRow->addStretch(1);
    v->addWidget(cool);

    using I = pictures::Icon;
    auto *first = toolButton(QStringLiteral("ToolButton1"), QStringLiteral("Первый"), I::First);
    auto *prior = toolButton(QStringLiteral("ToolButton2"), QStringLiteral("Назад"), I::Prior);
    auto *next = toolButton(QStringLiteral("ToolButton3"), QStringLiteral("Вперёд"), I::Next);
    auto *last = toolButton(QStringLiteral("ToolButton4"), QStringLiteral("Последний"), I::Last);
    m_btFinds = toolButton(QStringLiteral("btFinds"), QStringLiteral("Поиск"), I::Find);
    m_newKlient = toolButton(QStringLiteral("NewKlient"), QStringLiteral("Создать"), I::NewClient);
    m_newKKM = toolButton(QStringLiteral("NewKKM"), QStringLiteral("Добавить аппарат"), I::NewDevice);
    m_btSave = toolButton(QStringLiteral("btSave"), QStringLiteral("Сохранить"), I::Save);
    m_udalit = toolButton(QStringLiteral("Udalit"), QStringLiteral("Удалить"), I::Delete);
    m_btBaza = toolButton(QStringLiteral("btBaza"), QStringLiteral("База данных"), I::Database, true);
    m_btArhiv = toolButton(QStringLiteral("btArhiv"), QStringLiteral("Архив"), I::Archive, true);
    m_juredich = toolButton(QStringLiteral("Juredich"), QStringLiteral("Юридическии"), I::LegalEntity, true);
    m_btEdit = toolButton(QStringLiteral("btEdit"), QStringLiteral("Редактирование"), I::Edit, true);
    // The three view buttons show their text beside the icon.
    for (QToolButton *b : {m_btBaza, m_btArhiv, m_juredich}) b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // btBaza and btArhiv form an exclusive pair. Both run btArhivClick, which reopens the views
    // for whichever state is checked; btBaza starts checked.
    auto *views = new QButtonGroup(this);
    views->setExclusive(true);
    views->addButton(m_btBaza);
    views->addButton(m_btArhiv);
    m_btBaza->setChecked(true);

    // Nineteen slots: thirteen buttons and six nulls. A null becomes a separator, the last one
    // included. setToolBar1Enabled goes through this list by index.
    m_toolBar1 = {first, prior, next, last, nullptr, m_btFinds, nullptr, m_newKlient, m_newKKM, m_btSave, m_udalit,
                  nullptr, m_btBaza, m_btArhiv, nullptr, m_juredich, nullptr, m_btEdit, nullptr};
    // std::as_const keeps the range loop from detaching the shared QVector.
    for (QToolButton *b : std::as_const(m_toolBar1)) {
        if (b) tb1->addWidget(b);
        else tb1->addSeparator();
    }

    connect(first, &QToolButton::clicked, this, &TBaza::ToolButton1Click);
    connect(prior, &QToolButton::clicked, this, &TBaza::ToolButton2Click);
    connect(next, &QToolButton::clicked, this, &TBaza::ToolButton3Click);
    connect(last, &QToolButton::clicked, this, &TBaza::ToolButton4Click);
    // The lambdas read m_dialogs when clicked, not when connected, so a component installed after
    // construction is the one called. The menu lambdas below work the same way.
    connect(m_btFinds, &QToolButton::clicked, this, [this]() { m_dialogs->showSearch(); });
    connect(m_newKlient, &QToolButton::clicked, this, &TBaza::NewKlientClick);
    connect(m_newKKM, &QToolButton::clicked, this, &TBaza::NewKKMClick);
    // btSaveClick returns whether the save went through; this connection ignores it.
    connect(m_btSave, &QToolButton::clicked, this, &TBaza::btSaveClick);
    connect(m_udalit, &QToolButton::clicked, this, [this]() { m_dialogs->UdalitClick(); });
    connect(m_btBaza, &QToolButton::clicked, this, &TBaza::btArhivClick);
    connect(m_btArhiv, &QToolButton::clicked, this, &TBaza::btArhivClick);
    connect(m_juredich, &QToolButton::clicked, this, &TBaza::JuredichClick);
    connect(m_btEdit, &QToolButton::clicked, this, &TBaza::btEditClick);

    m_statusBar = new QStatusBar;
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusBar->setSizeGripEnabled(false);
    // Panels 0–3 are 70, 170, 70 and 100 pixels wide and named StatusPanel0 to StatusPanel3. The
    // first three centre their text; the last aligns it left.
    const int widths[4] = {70, 170, 70, 100};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel;
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setFixedWidth(widths[i]);
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setAlignment(i < 3 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        m_statusBar->addWidget(m_panels[i]);
    }
    m_lockedHint = new QLabel;
    m_lockedHint->setObjectName(QStringLiteral("LockedHint"));
    m_lockedHint->setToolTip(lockedHintText());
    // What is left beside the four panels; a hint never squeezes them.
    m_lockedHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Stretch 1 gives the hint the whole width left of the panels.
    m_statusBar->addWidget(m_lockedHint, 1);
    v->addWidget(m_statusBar);
    return bottom;
}

// Looks up the four menus that buildTopBar created and named, so it must run after buildTopBar.
void TBaza::buildMenus()
{
    auto *servisu = findChild<QMenu *>(QStringLiteral("Servisu"));
    auto *dokumets = findChild<QMenu *>(QStringLiteral("Dokumets"));
    auto *bazaVibr = findChild<QMenu *>(QStringLiteral("BazaVibr"));
    auto *mnSystem = findChild<QMenu *>(QStringLiteral("mnSystem"));

    QMenu *plans = submenu(servisu, QStringLiteral("mnPlans"), QStringLiteral("Планы механиков"));
    // Entries for mechanics 1 to 6 take their names from this table by m − 1. Mechanic 0 comes
    // after the separator, which covers the 0–6 range the mechanic field accepts.
    static const char *const mechanicItems[] = {"N111", "N24", "N32", "N41", "N52", "N2"};
    for (int m = 1; m <= 6; ++m)
        connect(item(plans, QString::fromLatin1(mechanicItems[m - 1]), QStringLiteral("Механик %1").arg(m)), &QAction::triggered,
                this, [this, m]() { m_field->showPlan(m); });
    plans->addSeparator();
    connect(item(plans, QStringLiteral("N01"), QStringLiteral("0 механик")), &QAction::triggered, this,
            [this]() { m_field->showPlan(0); });
    QMenu *call = submenu(servisu, QStringLiteral("mnVizovMehanika"), QStringLiteral("Вызов механика"));
    QAction *vizov = item(call, QStringLiteral("mnVizov"), QStringLiteral("Вызов"));
    vizov->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(vizov, &QAction::triggered, this, [this]() { m_field->serviceCall(); });
    call->addSeparator();
    // The journal and edit entries of the service call are shown but stay disabled.
    item(call, QStringLiteral("mnVizovZurnal"), QStringLiteral("Журнал"))->setEnabled(false);
    item(call, QStringLiteral("mnVizovEdit"), QStringLiteral("Редактировать"))->setEnabled(false);
    connect(item(servisu, QStringLiteral("Optiusm"), QStringLiteral("Настройки...")), &QAction::triggered, this,
            [this]() { m_settings->showSettings(); });
    // The results report entry exists, but it is hidden.
    item(servisu, QStringLiteral("mnOtchet"), QStringLiteral("Отчёт по итогам"))->setVisible(false);
    m_listOplatTO = item(servisu, QStringLiteral("ListOplatTO"), QStringLiteral("Список оплат ТО"));
    m_listOplatTO->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(m_listOplatTO, &QAction::triggered, this, [this]() { m_payments->showPaymentList(); });
    connect(item(servisu, QStringLiteral("VypiskaBanka"), QStringLiteral("Выписка банка...")), &QAction::triggered, this,
            [this]() { m_bank->loadBankStatement(); });
    // The scales-without-verification report starts disabled.
    m_noPoverka = item(servisu, QStringLiteral("NoPoverka"), QStringLiteral("Весы без поверки"));
    m_noPoverka->setEnabled(false);
    connect(m_noPoverka, &QAction::triggered, this, [this]() { m_field->reportNoVerification(); });
    connect(item(servisu, QStringLiteral("N16"), QStringLiteral("Исходящие письма...")), &QAction::triggered, this,
            [this]() { m_documents->showLetters(); });
    QAction *smena = item(servisu, QStringLiteral("SmenaPolzovatela"), QStringLiteral("Смена пользователя"));
    smena->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(smena, &QAction::triggered, this, [this]() { m_users->changeUser(); });
    servisu->addSeparator();
    connect(item(servisu, QStringLiteral("mnExit"), QStringLiteral("Завершение работы")), &QAction::triggered, this,
            &QWidget::close);
    // The about entry is hidden in the service menu. The first activation adds "О программе..." to
    // the window's own menu instead.
    QAction *about = item(servisu, QStringLiteral("mnAbouts"), QStringLiteral("О программе..."));
    about->setVisible(false);
    connect(about, &QAction::triggered, this, &TBaza::mnAboutsClick);
    // Shortcuts of menu items work while the window is active, not only while the menu is open.
    addActions({vizov, m_listOplatTO, smena});

    connect(item(dokumets, QStringLiteral("N15"), QStringLiteral("Договор")), &QAction::triggered, this,
            [this]() { m_documents->printContract(); });
    connect(item(dokumets, QStringLiteral("N18"), QStringLiteral("Заявление")), &QAction::triggered, this,
            [this]() { m_documents->printApplication(); });
    connect(item(dokumets, QStringLiteral("mnDolzhniki"), QStringLiteral("Должники...")), &QAction::triggered, this,
            [this]() { m_debtorList->showDebtors(); });
    dokumets->addSeparator();
    QAction *drive = item(dokumets, QStringLiteral("mnFN"), QStringLiteral("Фискальный накопитель..."));
    drive->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(drive, &QAction::triggered, this, [this]() { m_fiscal->showFiscalDrive(); });
    // Added to the window as well, so Ctrl+K works while the menu is closed.
    addAction(drive);
    connect(item(dokumets, QStringLiteral("mnFNReport"), QStringLiteral("ФН с истекающим сроком")), &QAction::triggered, this,
            [this]() { m_fiscal->reportFiscalDrives(); });
    QMenu *groups = submenu(dokumets, QStringLiteral("mnGruppy"), QStringLiteral("Группы "));
    // The groups submenu is hidden; each of its three entries opens the settings window.
    groups->menuAction()->setVisible(false);
    for (const auto &[name, text] : {std::pair{"N12", "Счета-фактуры"}, std::pair{"N14", "Платёжные требования"},
                                     std::pair{"N26", "Акты выполненых работ"}})
        connect(item(groups, S(name), S(text)), &QAction::triggered, this, [this]() { m_settings->showSettings(); });
    QMenu *exportMenu = submenu(dokumets, QStringLiteral("mnExport"), QStringLiteral("Экспорт"));
    // The export submenu is hidden, and its one entry has no connection.
    exportMenu->menuAction()->setVisible(false);
    item(exportMenu, QStringLiteral("mnExportDogovor"), QStringLiteral("Договор"));

    connect(item(bazaVibr, QStringLiteral("mnKKM"), baseCaption(BaseType::KKM)), &QAction::triggered, this,
            &TBaza::mnKKMClick);
    connect(item(bazaVibr, QStringLiteral("mnVesu"), baseCaption(BaseType::Vesy)), &QAction::triggered, this,
            &TBaza::mnVesuClick);
    connect(item(bazaVibr, QStringLiteral("mnSchetchik"), baseCaption(BaseType::Schetchiki)), &QAction::triggered,
            this, &TBaza::mnSchetchikClick);

    connect(item(mnSystem, QStringLiteral("N7"), QStringLiteral("Монитор событий")), &QAction::triggered, this,
            [this]() { m_users->showMonitor(); });
    m_n8 = item(mnSystem, QStringLiteral("N8"), QStringLiteral("Все данные..."));
    connect(m_n8, &QAction::triggered, this, &TBaza::N8Click);
    // Hides the System button and its separator through the actions kept in buildTopBar, until a
    // login as administrator or programmer shows them.
    setSystemMenuVisible(false);

    // The window's own menu (Alt+Space, right button on the top bar); the first activation adds
    // "О программе..." to it.
    m_systemMenu = new QMenu(this);
    m_systemMenu->setObjectName(QStringLiteral("SystemMenu"));
    connect(m_systemMenu->addAction(QStringLiteral("Свернуть")), &QAction::triggered, this, &QWidget::showMinimized);
    QAction *close = m_systemMenu->addAction(QStringLiteral("Закрыть"));
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);
}
} // namespace mirav
