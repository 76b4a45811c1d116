#pragma once
// The preview window: pages, zoom, printer settings and printing, saving as PDF.

#include "pagemodel.h"
#include "reportoutput.h"
#include "status.h"

#include <QDialog>
#include <QPrinter>

class QAction;
class QLabel;
class QPrintPreviewWidget;
class QTimer;
class QToolBar;

namespace mirav::report {

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(Document doc, Messenger messenger, QWidget *parent = nullptr);

    // A command of the caller's before "Закрыть"; once done, its document is shown and the
    // command is disabled.
    void addCommand(const PreviewCommand &command);
    QAction *commandAction() const { return m_command; }
    bool commandDone() const { return m_commandDone; }
    const Document &document() const { return m_doc; }

    int pageCount() const;
    int currentPage() const;   // 1-based
    void setCurrentPage(int page);
    Status savePdf(const QString &path) const;

    // One pixel of the screen in 0.01 mm at the view's zoom: no line of the pages shown is thinner.
    double screenPixel() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void printDocument();
    void saveAsPdf();
    void updatePageLabel();
    // The pages drawn again when the zoom moved since they were drawn.
    void redrawForZoom();

    Document m_doc;
    Messenger m_messenger;
    QPrinter m_previewPrinter;
    QPrinter m_printer;
    QPrintPreviewWidget *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
    QToolBar *m_bar = nullptr;
    QAction *m_beforeClose = nullptr;
    QAction *m_command = nullptr;
    bool m_commandDone = false;
    QTimer *m_redraw = nullptr;
    double m_drawnZoom = 0;
};

} // namespace mirav::report
