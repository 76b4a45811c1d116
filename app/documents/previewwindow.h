#pragma once
// The preview window: pages, zoom, printer settings and printing, saving as PDF.

#include "pagemodel.h"
#include "reportoutput.h"
#include "status.h"

#include <QDialog>
#include <QPrinter>

class QLabel;
class QPrintPreviewWidget;
class QTimer;

namespace mirav::report {

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    PreviewWindow(Document doc, Messenger messenger, QWidget *parent = nullptr);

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
    QTimer *m_redraw = nullptr;
    double m_drawnZoom = 0;
};

} // namespace mirav::report
