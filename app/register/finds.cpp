/*
 * Drives the search pop-up of the register window. Typing in FindStr moves the current row of the
 * client dataset Klient or the device dataset KKM1 to the first name that starts with the text,
 * and the main window follows after a short delay. Two NameColumn objects index those datasets,
 * and NameListModel shows whichever one the mode selects, so list() is the single switch between
 * them. Typed and chosen entries go through goTo, which sets the record and restarts TimerFind;
 * TimerFindTimer then calls showMain unless the window is busy. SpeedButton1Click and the Enter
 * key skip or flush that delay, and setDeviceMode clears the text whenever the mode changes.
 */
#include "finds.h"

#include "asker.h"
#include "baza.h"
#include "pictures.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

namespace mirav {

namespace {
const QString kClientMode = QStringLiteral("в поле Заказчика");
const QString kDeviceMode = QStringLiteral("в поле Аппарата");
} // namespace

TFinds::TFinds(TBaza &baza) : QWidget(&baza, Qt::Popup | Qt::FramelessWindowHint), m_baza(baza)
{
    setObjectName(QStringLiteral("Finds"));
    setFixedSize(308, 140);
    m_picture = pictures::findsBackground();
    // The pop-up's shape follows the outline of its background picture, and 230/255 makes it about
    // 90% opaque.
    setMask(outlineOf(m_picture.toImage()));
    setWindowOpacity(230.0 / 255.0);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    DataModule &d = baza.data();
    m_clients = new NameColumn(d.Klient, QStringLiteral("Имя"), this);
    m_devices = new NameColumn(d.KKM1, QStringLiteral("Модель"), this);
    m_model = new NameListModel(this);
    // Starts in client mode, which matches NamePole's text and the checked FindName below.
    m_model->setColumn(m_clients);

    Label1 = new QLabel(QStringLiteral("Искать:"));
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    FindStr = new QComboBox;
    FindStr->setObjectName(QStringLiteral("FindStr"));
    FindStr->setEditable(true);
    FindStr->setInsertPolicy(QComboBox::NoInsert);
    // Matching is ours: the beginning of a name in any case, the first in view order.
    FindStr->setCompleter(nullptr);
    FindStr->setModel(m_model);
    FindStr->setMaxVisibleItems(14);
    FindStr->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FindStr->setMinimumContentsLength(12);
    if (auto *v = qobject_cast<QListView *>(FindStr->view())) v->setUniformItemSizes(true);
    // No entry is selected at first, so the box starts with empty text.
    FindStr->setCurrentIndex(-1);
    // Keys arrive at the box, the focus widget; it hands them to its line itself, past any filter.
    FindStr->installEventFilter(this);
    connect(FindStr->lineEdit(), &QLineEdit::textEdited, this, &TFinds::textTyped);
    connect(FindStr, &QComboBox::activated, this, &TFinds::entryChosen);
    // A list read again (its rows changed while shown) keeps the search text.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this]() { m_keptText = FindStr->currentText(); });
    // The box's signals are blocked while its index is cleared and the kept text is put back, so
    // it emits no change signals for the reset.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this]() {
        const QSignalBlocker block(FindStr);
        FindStr->setCurrentIndex(-1);
        FindStr->setEditText(m_keptText);
    });

    // A hidden box that showMain fills with the found device's name.
    findKKMpoNameStr = new QComboBox(this);
    findKKMpoNameStr->setObjectName(QStringLiteral("findKKMpoNameStr"));
    findKKMpoNameStr->setEditable(true);
    findKKMpoNameStr->hide();

    NamePole = new QLabel(kClientMode);
    NamePole->setObjectName(QStringLiteral("NamePole"));
    NamePole->setCursor(Qt::PointingHandCursor);
    NamePole->setToolTip(QStringLiteral("Щёлкните, чтобы искать в другом поле"));
    QPalette link = NamePole->palette();
    link.setColor(QPalette::WindowText, QColor(38, 92, 170));
    NamePole->setPalette(link);
    QFont underlined = NamePole->font();
    underlined.setUnderline(true);
    NamePole->setFont(underlined);
    NamePole->installEventFilter(this);

    SpeedButton1 = new QToolButton;
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Найти..."));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(pictures::icon(pictures::Icon::Find));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton1->setToolTip(QStringLiteral("Найти далее: текст после «**» в любом месте"));
    connect(SpeedButton1, &QToolButton::clicked, this, &TFinds::SpeedButton1Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    FindNext = PopupMenu1->addAction(QStringLiteral("Найти далее"));
    FindNext->setObjectName(QStringLiteral("FindNext"));
    PopupMenu1->setDefaultAction(FindNext);
    connect(FindNext, &QAction::triggered, this, &TFinds::SpeedButton1Click);
    QMenu *choose = PopupMenu1->addMenu(QStringLiteral("Выбрать поиск"));
    choose->setObjectName(QStringLiteral("VyboPoiska"));
    auto *modes = new QActionGroup(this);
    FindName = choose->addAction(QStringLiteral("По заказчику"));
    FindName->setObjectName(QStringLiteral("FindName"));
    FindKKM = choose->addAction(QStringLiteral("По аппарату"));
    FindKKM->setObjectName(QStringLiteral("FindKKM"));
    for (QAction *a : {FindName, FindKKM}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    FindName->setChecked(true);
    connect(FindName, &QAction::triggered, this, &TFinds::FindNameClick);
    connect(FindKKM, &QAction::triggered, this, &TFinds::FindKKMClick);
    PopupMenu1->addSeparator();
    Close = PopupMenu1->addAction(QStringLiteral("Закрыть"));
    Close->setObjectName(QStringLiteral("Close"));
    connect(Close, &QAction::triggered, this, &QWidget::close);

    TimerFind = new QTimer(this);
    TimerFind->setObjectName(QStringLiteral("TimerFind"));
    // Each move restarts the 50 ms timer, so fast typing updates the main window only once, after
    // the last key.
    TimerFind->setInterval(50);
    connect(TimerFind, &QTimer::timeout, this, &TFinds::TimerFindTimer);

    auto *g = new QGridLayout(this);
    g->setContentsMargins(16, 12, 16, 24);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(6);
    g->addWidget(Label1, 0, 0, 1, 2);
    g->addWidget(FindStr, 1, 0, 1, 2);
    g->addWidget(NamePole, 2, 0, Qt::AlignLeft | Qt::AlignVCenter);
    g->addWidget(SpeedButton1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    g->setRowStretch(3, 1);
    g->setColumnStretch(0, 1);
}

// Picks the column for the current mode. Every lookup below goes through it, so each row number is
// an index into that column's dataset.
NameColumn &TFinds::list() const { return m_deviceMode ? *m_devices : *m_clients; }

void TFinds::btFindsClick()
{
    const QRect main = m_baza.frameGeometry();
    // Places the pop-up 65 px right of the main frame's left edge, with its bottom 10 px above the
    // frame's bottom. For example, a frame at top 100 with height 600 puts the 140 px pop-up at y
    // 550.
    move(main.left() + 65, main.top() + main.height() - 10 - height());
    show();
    raise();
    activateWindow();
    // Focus plus a full selection let the first key typed replace the previous search.
    FindStr->setFocus();
    FindStr->lineEdit()->selectAll();
}

void TFinds::showEvent(QShowEvent *e)
{
    // The model is set live only while the pop-up is shown; hideEvent switches it off again.
    m_model->setLive(true);
    QWidget::showEvent(e);
}

void TFinds::hideEvent(QHideEvent *e)
{
    m_model->setLive(false);
    QWidget::hideEvent(e);
}

void TFinds::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

void TFinds::contextMenuEvent(QContextMenuEvent *e) { PopupMenu1->exec(e->globalPos()); }

bool TFinds::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == NamePole && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
        NamePoleClick();
        return true;
    }
    if (watched == FindStr && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // The keypad flag is masked out so that keypad Enter and Delete pass the same tests as the
        // main keys.
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        // Shift+Delete empties the search. m_typed is cleared too, so the next letter counts as
        // growth in textTyped and gets completed.
        if (k->key() == Qt::Key_Delete && mods == Qt::ShiftModifier) {
            FindStr->clearEditText();
            m_typed.clear();
            return true;
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            // Enter takes what was found at once and gives the window back.
            if (TimerFind->isActive()) TimerFindTimer();
            close();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TFinds::setDeviceMode(bool device)
{
    m_deviceMode = device;
    FindName->setChecked(!device);
    FindKKM->setChecked(device);
    NamePole->setText(device ? kDeviceMode : kClientMode);
    // Only the list changes: the main window's datasets, their pending changes and the client
    // shown stay as they are.
    m_model->setColumn(device ? m_devices : m_clients);
    {
        const QSignalBlocker block(FindStr);
        FindStr->setCurrentIndex(-1);
    }
    FindStr->clearEditText();
    m_typed.clear();
}

void TFinds::textTyped(const QString &text)
{
    // Growth is measured against the previous text. After Backspace the text shrinks and no
    // completion is added; otherwise the deleted letter would come straight back.
    const bool grew = text.size() > m_typed.size();
    m_typed = text;
    const int row = list().firstWithPrefix(text);
    // When no name starts with the text, the current row stays where it was.
    if (row < 0) return;
    goTo(row);

    // The list opens on the match; a longer text is completed with the rest of the name,
    // selected, so that the next letter replaces it.
    QLineEdit *e = FindStr->lineEdit();
    const QString name = list().name(row);
    const bool complete = grew && name.size() > text.size();
    const int cursor = e->cursorPosition();
    {
        const QSignalBlocker block(FindStr);
        FindStr->setCurrentIndex(row);
    }
    if (complete) {
        e->setText(name);
        // A negative length selects backwards. For text "Iv" and name "Ivanov", setSelection(6,
        // -4) selects "anov" and leaves the cursor after "Iv".
        e->setSelection(name.size(), text.size() - name.size());
    } else {
        e->setText(text);
        // Without completion, the typed text and the cursor are put back, because setCurrentIndex
        // replaced the line's text with the whole name.
        e->setCursorPosition(cursor);
    }
}

void TFinds::entryChosen(int index)
{
    // Names are the key of the list: an entry stands for the first row of that name.
    const QString name = list().name(index);
    m_typed = name;
    // m_typed takes the chosen name, so the next keystroke is measured against it.
    goTo(list().firstEqual(name));
}

void TFinds::goTo(int row)
{
    // Rows are 0-based and record numbers are 1-based, so row 0 is record 1. A failed move starts
    // no timer, and the main window is not refreshed.
    if (row < 0 || !list().dataset().setRecNo(row + 1)) return;
    TimerFind->start();
}

void TFinds::TimerFindTimer()
{
    TimerFind->stop();
    // The register views are being reopened: the rows found may be gone.
    if (m_baza.isBusy()) return;
    showMain();
}

void TFinds::showMain()
{
    DataModule &d = m_baza.data();
    if (m_deviceMode) {
        // The owner by its number: names repeat, numbers do not.
        const QVariant owner = d.KKM1.value(QStringLiteral("№Заказчика"));
        findKKMpoNameStr->setEditText(d.KKM1.text(QStringLiteral("Имя")));
        if (owner.isNull() || !d.Klient.locate(QStringLiteral("№"), owner)) return;
    }
    m_baza.updateStatus();
}

void TFinds::SpeedButton1Click()
{
    const QString text = FindStr->currentText();
    const std::optional<QString> pattern = findPattern(text);
    Dataset &ds = list().dataset();
    // With a pattern, the search starts from the current row (recNo() - 1 is its 0-based index)
    // via nextContaining. Plain text falls back to the first name with that prefix.
    const int row = pattern ? list().nextContaining(ds.recNo() - 1, *pattern) : list().firstWithPrefix(text);
    // Plain text with no match does nothing; only a pattern that is found nowhere is reported.
    if (row < 0) {
        if (pattern) {
            // A pop-up holds the mouse: the box would need a click to close it first.
            close();
            Asker::current().inform(&m_baza, QStringLiteral("Поиск..."), patternNotFoundText(m_baza.windowTitle(), *pattern));
        }
        return;
    }
    if (!ds.setRecNo(row + 1)) return;
    // The record has already moved, so any pending timer is stopped and the window is updated at
    // once, unless it is busy.
    TimerFind->stop();
    if (!m_baza.isBusy()) showMain();
}

} // namespace mirav
