/*
 * A separate window for one mechanic's plan. It holds a tool bar, a fill panel with a progress bar
 * and "отмена", an editable grid over PlanRows through PlanModel, and two status panels.
 * showMechanic narrows both Plans and EditMehanik to one mechanic and then runs FormShow. Preview
 * and Print first run CreateOplat, which writes the six month columns through a PlanOplata dataset
 * while it pumps events. They go on only when that fill completes. m_filling and m_cancel are
 * shared between the fill loop and every path that can stop it: Esc, the Cancel button, Refresh,
 * choosing another mechanic and closing the window.
 */
#include "editplan.h"

#include "asker.h"
#include "busycursor.h"
#include "clock.h"
#include "fieldpictures.h"
#include "pictures.h"
#include "journaltexts.h"
#include "pechat.h"
#include "session.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirav::field {

// Qt::Window makes the widget its own top-level window even when it has a parent. m_rows is built
// over data.EditMehanik.
TEditPlan::TEditPlan(DataModule &data, Session &session, TPechat &pechat, QMenu *plansMenu, QWidget *parent)
    : QWidget(parent, Qt::Window), m_data(data), m_session(session), m_pechat(pechat), m_rows(data.EditMehanik)
{
    setObjectName(QStringLiteral("EditPlan"));
    setWindowTitle(planCaption(1));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    setFont(f);
    resize(900, 600);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(16, 16));
    ToolButtonPlans = mirav::pictures::toolButton(QStringLiteral("ToolButtonPlans"), QStringLiteral("Планы механиков"), pictures::plans());
    ToolButtonPlans->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolButtonPlans->setPopupMode(QToolButton::InstantPopup);
    // The menu is only borrowed. InstantPopup opens it on any click on the button, not only on its
    // arrow.
    ToolButtonPlans->setMenu(plansMenu);
    ToolButtonRefresh = mirav::pictures::toolButton(QStringLiteral("ToolButtonRefresh"), QStringLiteral("Обновить"), pictures::refresh());
    ToolButtonPreview = mirav::pictures::toolButton(QStringLiteral("ToolButtonPreview"), QStringLiteral("Просмотр"), mirav::pictures::icon(mirav::pictures::Icon::Preview));
    ToolButtonPrint = mirav::pictures::toolButton(QStringLiteral("ToolButtonPrint"), QStringLiteral("Печать"), mirav::pictures::icon(mirav::pictures::Icon::Print));
    bar->addWidget(ToolButtonPlans);
    bar->addWidget(ToolButtonRefresh);
    bar->addSeparator();
    bar->addWidget(ToolButtonPreview);
    bar->addWidget(ToolButtonPrint);
    bar->addSeparator();
    ToolButtonClose = mirav::pictures::toolButton(QStringLiteral("ToolButtonClose"), QStringLiteral("Закрыть"),
                                                  style()->standardIcon(QStyle::SP_DialogCloseButton));
    ToolButtonClose->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolButtonClose->setToolTip(QStringLiteral("Закрыть (Esc)"));
    bar->addWidget(ToolButtonClose);
    v->addWidget(bar);
    connect(ToolButtonClose, &QToolButton::clicked, this, &QWidget::close);
    connect(ToolButtonRefresh, &QToolButton::clicked, this, &TEditPlan::RefreshClick);
    connect(ToolButtonPreview, &QToolButton::clicked, this, &TEditPlan::PreviewClick);
    connect(ToolButtonPrint, &QToolButton::clicked, this, &TEditPlan::PrintClick);

    // Shown only while the month columns are filled.
    auto *fill = new QWidget;
    fill->setObjectName(QStringLiteral("PanelLoad"));
    auto *h = new QHBoxLayout(fill);
    h->setContentsMargins(6, 3, 6, 3);
    LabelLoad = new QLabel(QStringLiteral("Загрузка оплат..."));
    LabelLoad->setObjectName(QStringLiteral("LabelLoad"));
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    Cancel = new QPushButton(QStringLiteral("отмена"));
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setFocusPolicy(Qt::NoFocus);
    h->addWidget(LabelLoad);
    h->addWidget(ProgressBar1, 1);
    h->addWidget(Cancel);
    connect(Cancel, &QPushButton::clicked, this, &TEditPlan::cancelFill);
    v->addWidget(fill);
    // The panel starts hidden. setFillVisible also hides its container, so no empty strip stays
    // above the grid.
    setFillVisible(false);

    DBGrid1 = new QTableView;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Any key press or click on a cell starts editing it.
    DBGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid1->verticalHeader()->setDefaultSectionSize(18);
    DBGrid1->verticalHeader()->setVisible(false);
    m_model = new PlanModel(m_rows, this);
    m_model->attach(DBGrid1);
    for (int c = 0; c < PlanModel::columns().size(); ++c) DBGrid1->setColumnWidth(c, PlanModel::columnWidth(c));
    // The comments take whatever width the window has beyond the other columns.
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // Key presses reach the view and mouse presses reach its viewport, so both are filtered to
    // catch all of them.
    DBGrid1->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);
    v->addWidget(DBGrid1, 1);

    auto *status = new QStatusBar;
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        // Panel 0 is fixed at 80 px and holds the row count. Because the stretch factor is i,
        // panel 1 takes the rest of the bar.
        m_panels[i] = new QLabel;
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        if (i == 0) {
            m_panels[i]->setFixedWidth(80);
            m_panels[i]->setAlignment(Qt::AlignCenter);
        }
        status->addWidget(m_panels[i], i);
    }
    v->addWidget(status);
}

TEditPlan::~TEditPlan()
{
    // The grid and an open cell editor still ask the model for data while the QWidget base hides
    // them, and the model reads m_rows, which is gone by then: the grid goes first.
    DBGrid1->removeEventFilter(this);
    DBGrid1->viewport()->removeEventFilter(this);
    delete DBGrid1;
    DBGrid1 = nullptr;
}

void TEditPlan::report(const Status &st)
{
    // A failing status shows an error box and a good one shows nothing. Callers report each step
    // on its own, so one failure does not stop the steps after it.
    if (!st.ok()) Asker::current().error(this, QStringLiteral("Мирав"), st.message());
}

// A panel index outside 0..1 returns an empty string instead of reading past the array.
QString TEditPlan::statusText(int panel) const { return panel >= 0 && panel < 2 ? m_panels[panel]->text() : QString(); }

// The count comes from EditMehanik's records, not from the grid's rows.
void TEditPlan::countRows() { m_panels[0]->setText(QString::number(m_data.EditMehanik.recordCount())); }

void TEditPlan::setFillVisible(bool visible)
{
    LabelLoad->setVisible(visible);
    ProgressBar1->setVisible(visible);
    Cancel->setVisible(visible);
    if (QWidget *panel = LabelLoad->parentWidget()) panel->setVisible(visible);
}

void TEditPlan::showMechanic(int mechanic)
{
    // A fill runs over the rows of the mechanic it started with.
    if (m_filling) cancelFill();
    m_mechanic = mechanic;
    const QString filter = planFilter(mechanic);
    report(m_data.Plans.setFilter(filter));
    report(m_data.EditMehanik.setFilter(filter));
    setWindowTitle(planCaption(mechanic));
    // The geometry and maximizing change only when the window is hidden or minimized. An open
    // window is just raised and activated.
    if (!isVisible() || isMinimized()) {
        // Without a window manager maximizing does nothing: take the screen's free area first.
        if (const QScreen *s = QGuiApplication::primaryScreen(); s && !isVisible()) setGeometry(s->availableGeometry());
        showMaximized();
    }
    raise();
    activateWindow();
    FormShow();
}

void TEditPlan::FormShow()
{
    m_model->activate();
    // Plans is walked only by a fill: read again when that comes.
    report(m_data.Plans.setFilter(m_data.Plans.filter()));
    report(m_data.EditMehanik.refresh());
    countRows();
    // The journal entry takes the caption that showMechanic has just set.
    m_session.LOGwrite(journal::planShown(windowTitle()));
}

void TEditPlan::RefreshClick()
{
    if (m_filling) cancelFill();
    report(m_data.Plans.refresh());
    report(m_data.EditMehanik.refresh());
    countRows();
}

bool TEditPlan::CreateOplat()
{
    // This guards against re-entry: a Preview or Print click that arrives through processEvents
    // during a fill returns false instead of starting a second fill.
    if (m_filling) return false;
    // The month dataset is opened on first use and then kept. If opening fails it is reset, so the
    // next call tries again.
    if (!m_months) {
        m_months = std::make_unique<Dataset>(m_data.db, QStringLiteral("PlanOplata"), QStringLiteral("Оплата"),
                                             Dataset::Writes::Immediate);
        if (Status st = m_months->open(); !st) {
            m_months.reset();
            report(st);
            return false;
        }
    }
    BusyCursor busy;
    m_filling = true;
    m_cancel = false;
    const int rows = m_data.Plans.recordCount();
    ProgressBar1->reset();
    // std::max keeps the range valid for an empty plan: 0 rows gives 1..1.
    ProgressBar1->setRange(1, std::max(1, rows));
    setFillVisible(true);
    const QStringList labels = planMonthLabels(Clock::today());
    // The bar is redrawn some 25 times a second, not for every row: on a short plan a redraw
    // would cost more than the row.
    QElapsedTimer shown;
    // The callback pumps events so that Cancel, Esc, closing or a menu choice can set m_cancel.
    // Returning false stops the fill.
    const auto filled = fillPlanMonths(m_data.Plans, *m_months, labels, [&](int row, int rows) {
        QApplication::processEvents();
        if (m_cancel) return false;
        // The first and last rows are always drawn, and between them a row is drawn only once 40
        // ms have passed. Row 1 starts the timer. For example, 1000 rows over 2 s give about 50
        // redraws.
        if (row == 1 || row == rows || shown.elapsed() >= 40) {
            ProgressBar1->setValue(row);
            shown.start();
        }
        return true;
    });
    setFillVisible(false);
    // Both flags are cleared and the panel is hidden before the result is looked at, so an error
    // return does not leave the window stuck in its filling state.
    m_filling = false;
    // The sheet prints what was just written.
    report(m_data.EditMehanik.refresh());
    countRows();
    // If the fill failed, its status is reported. If it finished but m_cancel was set, for example
    // after Cancel at row 300, the result is false and no sheet is printed.
    if (!filled) {
        report(filled.status());
        return false;
    }
    return *filled && !m_cancel;
}

void TEditPlan::PreviewClick()
{
    if (CreateOplat()) m_pechat.Preview(QStringLiteral("Plan"));
}

void TEditPlan::PrintClick()
{
    if (CreateOplat()) m_pechat.Print(QStringLiteral("Plan"));
}

bool TEditPlan::eventFilter(QObject *watched, QEvent *e)
{
    // During a fill, Esc in the grid or its editor is consumed here and only cancels the fill. Any
    // other key or mouse press recounts the rows before the grid handles it.
    if ((watched == DBGrid1 || watched == DBGrid1->viewport()) &&
        (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress)) {
        if (m_filling && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
            cancelFill();
            return true;
        }
        countRows();
    }
    return QWidget::eventFilter(watched, e);
}

void TEditPlan::keyPressEvent(QKeyEvent *e)
{
    // Esc stops a fill first; otherwise it closes the window. A cell editor keeps its own Esc.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Only a plain Esc is handled here. With modifiers the key goes on to QWidget.
        if (m_filling) cancelFill();
        else close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TEditPlan::closeEvent(QCloseEvent *e)
{
    // Closing stops a fill; the rows filled so far keep their values.
    if (m_filling) cancelFill();
    QWidget::closeEvent(e);
}

} // namespace mirav::field
