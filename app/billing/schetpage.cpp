/*
 * Builds the page of a billing document: a header holding the kind selector, the number and date,
 * a stacked pair of payment and power-of-attorney pages, the lines grid and the total, with a
 * vertical tool bar on the right. The header's children are placed by pixel rather than by layout,
 * so every change of kind, selector width or size goes through place(), which reads the kind's
 * positions from headerLayout. The edit fields are tied to `Schet` fields through FieldBinding,
 * and the lines grid works on `Uslugi`.
 */
#include "schetpage.h"

#include "billinglogic.h"
#include "fieldbinding.h"
#include "pictures.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

namespace mirav::billing {

namespace {

// The height of the header's edits; the selector is one pixel taller.
constexpr int kRowHeight = 20;
// The total's row is taken from the bottom of the lines' area in place(), so the grid ends this
// much above it.
constexpr int kTotalHeight = 18;
constexpr int kNotebookTop = 4;
// The row of the header: the selector at the left edge, then "№", the number and the date.
constexpr int kLeft = 4, kLabelLeft = 133, kNumberLeft = 145, kNumberWidth = 52, kDateLeft = 201;

// A width of 0 leaves the width to whoever places the edit.
QLineEdit *edit(const QString &name, int width = 0)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setFixedHeight(kRowHeight);
    if (width) e->setFixedWidth(width);
    return e;
}

// With no name the label keeps Qt's default empty object name.
QLabel *label(const QString &text, const QString &name = {})
{
    auto *l = new QLabel(text);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

QToolButton *button(const QString &name, const QString &text, pictures::Icon icon)
{
    QToolButton *b = pictures::toolButton(name, text, pictures::icon(icon));
    b->setFixedHeight(20);
    return b;
}

} // namespace

// The header gets stretch 1 in the row so the tool bar keeps its fixed width and the header takes
// the rest.
TSchetPage::TSchetPage(DataModule &data, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel7"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);

    // Header and lines, placed by pixel as each kind wants them.
    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("SchetHeader"));
    row->addWidget(m_header, 1);

    Notebook2 = new QStackedWidget(m_header);
    Notebook2->setObjectName(QStringLiteral("Notebook2"));
    auto *payment = new QWidget;
    payment->setObjectName(QStringLiteral("PlatPage"));
    auto *p0 = new QHBoxLayout(payment);
    p0->setContentsMargins(2, 0, 2, 0);
    p0->setSpacing(4);
    PlatDok = edit(QStringLiteral("PlatDok"), 70);
    DatePl = edit(QStringLiteral("DatePl"), 80);
    p0->addWidget(label(QStringLiteral("Платёжка № ")));
    p0->addWidget(PlatDok);
    p0->addWidget(label(QStringLiteral(" от")));
    p0->addWidget(DatePl);
    p0->addStretch(1);
    auto *attorney = new QWidget;
    attorney->setObjectName(QStringLiteral("DoverPage"));
    auto *p1 = new QGridLayout(attorney);
    p1->setContentsMargins(2, 1, 2, 1);
    p1->setHorizontalSpacing(4);
    p1->setVerticalSpacing(2);
    DBEdit2 = edit(QStringLiteral("DBEdit2"));
    DBEdit2->setMaxLength(100);
    DBNumberEditEh1 = edit(QStringLiteral("DBNumberEditEh1"), 70);
    DBDateTimeEditEh2 = edit(QStringLiteral("DBDateTimeEditEh2"), 80);
    p1->addWidget(label(QStringLiteral("Выдана:")), 0, 0);
    p1->addWidget(DBEdit2, 0, 1, 1, 4);
    p1->addWidget(label(QStringLiteral("Довер. №:")), 1, 0);
    p1->addWidget(DBNumberEditEh1, 1, 1);
    p1->addWidget(label(QStringLiteral("Дата:")), 1, 2);
    p1->addWidget(DBDateTimeEditEh2, 1, 3);
    p1->setColumnStretch(4, 1);
    Notebook2->addWidget(payment);
    Notebook2->addWidget(attorney);

    VuborSchet = new QComboBox(m_header);
    VuborSchet->setObjectName(QStringLiteral("VuborSchet"));
    VuborSchet->setEditable(false);
    VuborSchet->addItems(kindCaptions());
    VuborSchet->setFixedHeight(kRowHeight + 1);
    LabelNschet = new QLabel(QStringLiteral("№"), m_header);
    LabelNschet->setObjectName(QStringLiteral("LabelNschet"));
    // edit() makes a widget with no parent; the header's fields are reparented by hand because
    // they are placed by geometry, not added to a layout.
    NamberSchet = edit(QStringLiteral("NamberSchet"));
    NamberSchet->setParent(m_header);
    DataSchet = edit(QStringLiteral("DataSchet"));
    DataSchet->setParent(m_header);
    GridSchet = new TLinesGrid(data.Uslugi, m_header);
    ItogoSchet = new QLabel(m_header);
    ItogoSchet->setObjectName(QStringLiteral("ItogoSchet"));
    ItogoSchet->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = ItogoSchet->font();
    bold.setBold(true);
    ItogoSchet->setFont(bold);

    // Typing is kept to what the fields can hold; a date is checked as a whole when it is handed
    // over.
    auto *whole = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), this);
    // Each part may still be half typed: "1", "12." and "12.03.20" pass, while "123" or a fourth
    // part is refused at the keystroke; the whole date is judged on hand-over.
    auto *date = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}(\\.\\d{0,2}(\\.\\d{0,4})?)?")), this);
    for (QLineEdit *e : {NamberSchet, PlatDok, DBNumberEditEh1}) e->setValidator(whole);
    for (QLineEdit *e : {DataSchet, DatePl, DBDateTimeEditEh2}) {
        e->setValidator(date);
        e->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    }
    // PlatDok and DBNumberEditEh1 are bound to the same number field, and DatePl and
    // DBDateTimeEditEh2 to the same date field, so either notebook page edits those two fields.
    const struct {
        QLineEdit *control;
        const char *field;
    } bound[] = {{NamberSchet, "Номер"},           {DataSchet, "Дата"},   {PlatDok, "Довереность№"},
                 {DatePl, "ДовереностьДата"},      {DBEdit2, "Выдана"},   {DBNumberEditEh1, "Довереность№"},
                 {DBDateTimeEditEh2, "ДовереностьДата"}};
    // The field names are Cyrillic, so they are read as UTF-8.
    for (const auto &b : bound) new FieldBinding(&data.Schet, QString::fromUtf8(b.field), b.control);

    // The tool bar stands along the right edge: the header's rows need the page's whole height.
    ToolBar5 = new QToolBar;
    ToolBar5->setObjectName(QStringLiteral("ToolBar5"));
    ToolBar5->setOrientation(Qt::Vertical);
    ToolBar5->setIconSize(QSize(16, 16));
    ToolBar5->setFixedWidth(38);
    ToolBar5->setMovable(false);
    ToolBar5->setFloatable(false);
    ToolBar5->setContentsMargins(0, 0, 0, 0);
    // The tool bar's layout is checked first because QWidget::layout() may return null.
    if (ToolBar5->layout()) ToolBar5->layout()->setSpacing(0);
    using I = pictures::Icon;
    ToolButton20 = button(QStringLiteral("ToolButton20"), QStringLiteral("Первый"), I::First);
    ToolButton23 = button(QStringLiteral("ToolButton23"), QStringLiteral("Назад"), I::Prior);
    ToolButton28 = button(QStringLiteral("ToolButton28"), QStringLiteral("Вперёд"), I::Next);
    ToolButton31 = button(QStringLiteral("ToolButton31"), QStringLiteral("Последний"), I::Last);
    NewShet = button(QStringLiteral("NewShet"), QStringLiteral("Оплаты"), I::Bill);
    SchetSave = button(QStringLiteral("SchetSave"), QStringLiteral("Сохранить"), I::Save);
    DeleteSchet = button(QStringLiteral("DeleteSchet"), QStringLiteral("Удалить"), I::Delete);
    ToolButton38 = button(QStringLiteral("ToolButton38"), QStringLiteral("Просмотр"), I::Preview);
    ToolButton37 = button(QStringLiteral("ToolButton37"), QStringLiteral("Печать"), I::Print);
    mnNewOplata = new QMenu(this);
    mnNewOplata->setObjectName(QStringLiteral("mnNewOplata"));
    PredoplataSchet = mnNewOplata->addAction(QStringLiteral("Предоплата ТО"));
    PredoplataSchet->setObjectName(QStringLiteral("PredoplataSchet"));
    N3 = mnNewOplata->addAction(QStringLiteral("Новый Договор"));
    N3->setObjectName(QStringLiteral("N3"));
    NewShet->setMenu(mnNewOplata);
    // A click on the button itself stays separate from its arrow, which opens the menu with
    // "Предоплата ТО" and "Новый Договор".
    NewShet->setPopupMode(QToolButton::MenuButtonPopup);
    for (QToolButton *b : {ToolButton20, ToolButton23, ToolButton28, ToolButton31, NewShet, SchetSave, DeleteSchet,
                           ToolButton38, ToolButton37})
        ToolBar5->addWidget(b);
    CountSchets = new QLabel(QStringLiteral("0/0"));
    CountSchets->setObjectName(QStringLiteral("CountSchets"));
    CountSchets->setAlignment(Qt::AlignCenter);
    CountSchets->setFixedSize(36, 16);
    ToolBar5->addWidget(CountSchets);
    // Save and delete start disabled and are turned on from outside the page.
    SchetSave->setEnabled(false);
    DeleteSchet->setEnabled(false);
    row->addWidget(ToolBar5);

    // This comes last because place() moves every header widget, and all of them must exist by
    // then.
    layOut(kStartKind);
}

QList<QWidget *> TSchetPage::notebookFields() const { return {PlatDok, DatePl, DBEdit2, DBNumberEditEh1, DBDateTimeEditEh2}; }

QList<QToolButton *> TSchetPage::toolBar5Buttons() const
{
    return {ToolButton20, ToolButton23, ToolButton28, ToolButton31, NewShet, SchetSave, DeleteSchet, ToolButton38, ToolButton37};
}

// Each date control is paired with the label that dateError puts into its message.
QList<QPair<QLineEdit *, QString>> TSchetPage::dateFields() const
{
    return {{DataSchet, QStringLiteral("Дата документа")},
            {DatePl, QStringLiteral("Платёжка от")},
            {DBDateTimeEditEh2, QStringLiteral("Дата доверенности")}};
}

void TSchetPage::layOut(int kind)
{
    m_kind = kind;
    place();
}

void TSchetPage::setSelectorWide(bool wide)
{
    m_wide = wide;
    place();
}

void TSchetPage::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    place();
}

void TSchetPage::place()
{
    const HeaderLayout l = headerLayout(m_kind);
    // A floor of 290 keeps the right-hand controls placeable before the header has its real width,
    // for example while it is still 0.
    const int width = std::max(m_header->width(), 290);
    Notebook2->setCurrentIndex(l.notebookPage);
    Notebook2->setGeometry(2, kNotebookTop, width - 4, l.notebookHeight);
    // A kind whose layout gives the notebook height 0 hides it entirely.
    Notebook2->setVisible(l.notebookHeight > 0);
    // The narrow selector ends at 4 + 125 = 129, short of the "№" label at 133; the wide one ends
    // at 194 and runs over the label and the number (145 … 197), hence the two steps below.
    VuborSchet->setGeometry(kLeft, l.top, m_wide ? kSelectorWidthNew : kSelectorWidth, kRowHeight + 1);
    LabelNschet->setGeometry(kLabelLeft, l.labelTop, kNumberLeft - kLabelLeft, 15);
    NamberSchet->setGeometry(kNumberLeft, l.top, kNumberWidth, kRowHeight);
    // The date runs to 4 pixels from the right edge but is never narrower than 80: at width 290 it
    // gets 290 − 4 − 201 = 85.
    DataSchet->setGeometry(kDateLeft, l.top, std::max(80, width - 4 - kDateLeft), kRowHeight);
    // While a new document is open the wide selector covers the number.
    NamberSchet->setVisible(!m_wide);
    VuborSchet->raise();
    // The total takes the last row of the lines' area, within the page: there is no room below.
    const int bottom = m_header->height() > 0 ? std::min(l.gridTop + l.gridHeight, m_header->height()) : l.gridTop + l.gridHeight;
    GridSchet->setGeometry(2, l.gridTop, width - 4, bottom - kTotalHeight - l.gridTop);
    ItogoSchet->setGeometry(2, bottom - kTotalHeight, width - 8, kTotalHeight);
}

} // namespace mirav::billing
