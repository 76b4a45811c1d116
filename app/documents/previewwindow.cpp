/*
 * A modal dialog shows a Document in a QPrintPreviewWidget, which asks for pages through
 * paintRequested. Each request draws the whole document with DocumentPainter, using a pixel size
 * that matches the current zoom. Zoom buttons and view resizes restart a 100 ms single-shot timer,
 * and its timeout redraws only when the zoom has moved more than 1% from the zoom last drawn. The
 * toolbar moves between pages, zooms, prints through a dialog, and saves a PDF. It may also carry
 * one caller command, placed before Close, that replaces the document. Failures are reported only
 * when a messenger is set.
 */
#include "previewwindow.h"

#include "asker.h"
#include "documentpainter.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QStyle>
#include <QScreen>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirav::report {

// Separate printers: one feeds the preview widget, while the other keeps the user's print dialog
// choices between prints.
PreviewWindow::PreviewWindow(Document doc, Messenger messenger, QWidget *parent)
    : QDialog(parent), m_doc(std::move(doc)), m_messenger(std::move(messenger)),
      m_previewPrinter(QPrinter::HighResolution), m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Предварительный просмотр — %1").arg(m_doc.title));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setModal(true);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On a 1920×1040 available area this gives min(1100, 1728) = 1100 by 936 pixels.
        resize(std::min(1100, area.width() * 9 / 10), area.height() * 9 / 10);
    }
    m_printer.setDocName(m_doc.title);

    m_view = new QPrintPreviewWidget(&m_previewPrinter, this);
    m_view->setViewMode(QPrintPreviewWidget::SinglePageView);
    // The view scales the pages drawn once: a thin line drawn small would fade below a pixel, so
    // the pages are drawn for the zoom they are shown at, and again when it moves.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        // The zoom is recorded at draw time so that redrawForZoom can compare against it.
        m_drawnZoom = m_view->zoomFactor();
        DocumentPainter::print(*printer, m_doc, {}, screenPixel());
    });
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &PreviewWindow::updatePageLabel);
    m_redraw = new QTimer(this);
    m_redraw->setSingleShot(true);
    // 100 ms gathers repeated zoom clicks or resize events into one redraw.
    m_redraw->setInterval(100);
    connect(m_redraw, &QTimer::timeout, this, &PreviewWindow::redrawForZoom);
    m_view->installEventFilter(this);

    auto *bar = m_bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Actions show only their icon unless withText is set, and their tooltip adds the shortcut in
    // native text.
    const auto add = [&](QStyle::StandardPixmap icon, const QString &text, const QKeySequence &key, auto slot,
                         bool withText = false) {
        QAction *a = bar->addAction(style()->standardIcon(icon), text);
        // The style is set on the button itself, because the bar as a whole shows text beside
        // icons.
        if (!withText)
            if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        a->setShortcut(key);
        a->setToolTip(key.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStyle::SP_MediaSkipBackward, QStringLiteral("Первая"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { setCurrentPage(1); });
    // setCurrentPage clamps, so Page Up on page 1 stays on page 1.
    add(QStyle::SP_MediaSeekBackward, QStringLiteral("Назад"), QKeySequence(Qt::Key_PageUp), [this] { setCurrentPage(currentPage() - 1); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setMinimumWidth(110);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_pageLabel);
    add(QStyle::SP_MediaSeekForward, QStringLiteral("Вперёд"), QKeySequence(Qt::Key_PageDown), [this] { setCurrentPage(currentPage() + 1); });
    add(QStyle::SP_MediaSkipForward, QStringLiteral("Последняя"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] { setCurrentPage(pageCount()); });
    bar->addSeparator();
    // The zoom changes at once, but the sharper redraw waits for the timer.
    add(QStyle::SP_ArrowUp, QStringLiteral("Крупнее"), QKeySequence(QKeySequence::ZoomIn), [this] { m_view->zoomIn(); m_redraw->start(); });
    add(QStyle::SP_ArrowDown, QStringLiteral("Мельче"), QKeySequence(QKeySequence::ZoomOut), [this] { m_view->zoomOut(); m_redraw->start(); });
    add(QStyle::SP_TitleBarMaxButton, QStringLiteral("По ширине"), QKeySequence(), [this] { m_view->fitToWidth(); m_redraw->start(); });
    add(QStyle::SP_TitleBarNormalButton, QStringLiteral("Страница целиком"), QKeySequence(), [this] { m_view->fitInView(); m_redraw->start(); });
    bar->addSeparator();
    add(QStyle::SP_FileDialogDetailedView, QStringLiteral("Печать..."), QKeySequence(QKeySequence::Print), [this] { printDocument(); }, true);
    add(QStyle::SP_DialogSaveButton, QStringLiteral("Сохранить в PDF..."), QKeySequence(QKeySequence::Save), [this] { saveAsPdf(); }, true);
    // The separator is kept as the point where addCommand inserts its action, so the command sits
    // just before Close.
    m_beforeClose = bar->addSeparator();
    add(QStyle::SP_DialogCloseButton, QStringLiteral("Закрыть"), QKeySequence(), [this] { accept(); }, true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);
    m_view->updatePreview();
    m_view->fitInView();
    updatePageLabel();
}

double PreviewWindow::screenPixel() const
{
    // Pixels per document unit, taking 2540 units to the inch. At zoom 1, 96 dpi and ratio 1 that
    // is 96/2540 ≈ 0.0378, so one pixel is about 26.5 units.
    const double pixelsPerUnit = m_view->zoomFactor() * m_view->logicalDpiY() * m_view->devicePixelRatioF() / 2540.0;
    // A zero zoom or dpi gives 0 instead of dividing by zero.
    return pixelsPerUnit > 0 ? 1 / pixelsPerUnit : 0;
}

void PreviewWindow::redrawForZoom()
{
    const double zoom = m_view->zoomFactor();
    // Drawn at 1.0, a zoom of 1.005 keeps the old pages, while 1.02 redraws them.
    if (zoom > 0 && std::abs(zoom - m_drawnZoom) > m_drawnZoom * 0.01) m_view->updatePreview();
}

bool PreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A page fitted to the view takes another zoom when the window is resized.
    if (watched == m_view && event->type() == QEvent::Resize) m_redraw->start();
    // The event is passed on, not consumed, so the view still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

void PreviewWindow::addCommand(const PreviewCommand &command)
{
    // The command is shown in bold with its text beside the icon, unlike the icon-only navigation
    // buttons.
    m_command = new QAction(style()->standardIcon(QStyle::SP_DialogApplyButton), command.text, this);
    m_command->setObjectName(QStringLiteral("PreviewCommand"));
    m_bar->insertAction(m_beforeClose, m_command);
    if (auto *button = qobject_cast<QToolButton *>(m_bar->widgetForAction(m_command))) {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
    }
    // run and doneText are copied so the lambda does not depend on the caller's command object.
    const auto run = command.run;
    const QString doneText = command.doneText;
    connect(m_command, &QAction::triggered, this, [this, run, doneText] {
        std::optional<Document> done = run();
        // When run gives nothing, the command stays enabled and the document unchanged, so it can
        // be tried again.
        if (!done) return;
        m_commandDone = true;
        m_command->setEnabled(false);
        if (!doneText.isEmpty()) m_command->setText(doneText);
        m_doc = std::move(*done);
        m_printer.setDocName(m_doc.title);
        m_view->updatePreview();
        updatePageLabel();
    });
}

int PreviewWindow::pageCount() const { return m_view->pageCount(); }
int PreviewWindow::currentPage() const { return m_view->currentPage(); }

void PreviewWindow::setCurrentPage(int page)
{
    // The page is held to 1..pageCount, and to 1 when there are no pages. With 3 pages, a request
    // for 5 shows page 3.
    m_view->setCurrentPage(std::clamp(page, 1, std::max(1, pageCount())));
    updatePageLabel();
}

void PreviewWindow::updatePageLabel()
{
    m_pageLabel->setText(QStringLiteral("Стр. %1 из %2").arg(currentPage()).arg(pageCount()));
}

Status PreviewWindow::savePdf(const QString &path) const { return DocumentPainter::writePdf(m_doc, path); }

void PreviewWindow::printDocument()
{
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать"));
    // The dialog's page range is limited to the pages the document has.
    dialog.setMinMax(1, pageCount());
    if (Asker::current().exec(&dialog) != QDialog::Accepted) return;
    // Only a Failed outcome is reported, and only when a messenger exists.
    if (DocumentPainter::print(m_printer, m_doc) == DocumentPainter::Outcome::Failed && m_messenger)
        m_messenger(QStringLiteral("Печать"), QStringLiteral("Не удалось напечатать документ на принтере «%1».").arg(m_printer.printerName()));
}

void PreviewWindow::saveAsPdf()
{
    QString name = m_doc.title;
    // Characters that Windows rejects in file names become underscores, so "Счёт 1/2" is offered
    // as "Счёт 1_2.pdf".
    for (QChar &c : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c)) c = u'_';
    QString path = Asker::current().saveFileName(this, QStringLiteral("Сохранить в PDF"),
                                                 QStringLiteral("Документ PDF (*.pdf)"),
                                                 QDir::home().filePath(name + QStringLiteral(".pdf")));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    // The suffix is checked without case, so "a.PDF" is kept as it is.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    if (Status st = savePdf(path); !st && m_messenger) m_messenger(QStringLiteral("Сохранение в PDF"), st.message());
}

} // namespace mirav::report
