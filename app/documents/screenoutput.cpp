#include "screenoutput.h"

#include "asker.h"
#include "documentpainter.h"
#include "previewwindow.h"

#include <QApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

namespace mirav::report {

namespace {
const QString kTitle = QStringLiteral("Печать");
}

ScreenOutput::ScreenOutput(Messenger messenger, std::function<QString()> defaultPrinter)
    : m_messenger(std::move(messenger)), m_defaultPrinter(std::move(defaultPrinter))
{
    if (!m_messenger) m_messenger = messageBoxMessenger();
    if (!m_defaultPrinter) m_defaultPrinter = [] { return QPrinterInfo::defaultPrinterName(); };
}

QString ScreenOutput::noPrinterMessage()
{
    return QStringLiteral("Принтер по умолчанию не найден, документ не напечатан. Установите принтер в системе "
                          "или сохраните документ в PDF из окна предварительного просмотра.");
}

void ScreenOutput::preview(const Document &doc)
{
    PreviewWindow window(doc, m_messenger, QApplication::activeWindow());
    Asker::current().exec(&window);
}

bool ScreenOutput::previewWith(const Document &doc, const PreviewCommand &command)
{
    PreviewWindow window(doc, m_messenger, QApplication::activeWindow());
    window.addCommand(command);
    Asker::current().exec(&window);
    return window.commandDone();
}

RunResult ScreenOutput::print(const Document &doc)
{
    const QString name = m_defaultPrinter();
    if (name.isEmpty()) {
        m_messenger(kTitle, noPrinterMessage());
        return RunResult::NoPrinter;
    }
    QPrinter printer(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    printer.setDocName(doc.title);

    const int total = static_cast<int>(doc.pages.size());
    QProgressDialog progress(QStringLiteral("Печать документа..."), QStringLiteral("Отмена"), 0, total,
                             QApplication::activeWindow());
    progress.setWindowTitle(kTitle);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const auto outcome = DocumentPainter::print(printer, doc, [&](int done, int all) {
        progress.setValue(done);
        if (done < all) progress.setLabelText(QStringLiteral("Печать страницы %1 из %2").arg(done + 1).arg(all));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    });
    progress.close();
    switch (outcome) {
    case DocumentPainter::Outcome::Done: return RunResult::Done;
    case DocumentPainter::Outcome::Cancelled: return RunResult::Cancelled;
    case DocumentPainter::Outcome::Failed: break;
    }
    m_messenger(kTitle, QStringLiteral("Не удалось напечатать документ на принтере «%1».").arg(name));
    return RunResult::Failed;
}

std::unique_ptr<ReportOutput> makeScreenOutput(Messenger messenger)
{
    return std::make_unique<ScreenOutput>(std::move(messenger));
}

Messenger messageBoxMessenger()
{
    return [](const QString &title, const QString &text) { Asker::current().inform(QApplication::activeWindow(), title, text); };
}

} // namespace mirav::report
