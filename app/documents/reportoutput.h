#pragma once
// Where a produced document goes: the preview window or the printer. The container talks to
// this interface only, so that tests put a recorder in place of the screen.

#include "pagemodel.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace mirav::report {

enum class RunResult {
    Done,        // shown, or sent to the printer
    Empty,       // nothing to produce (a composite without members)
    Cancelled,   // the user stopped the print run
    NoPrinter,   // no default printer: the user was told, nothing printed
    Failed,      // the layout or the device failed: the user was told
};

// Tells the user something (title, text). The main window passes its own; the default shows a
// message box.
using Messenger = std::function<void(const QString &title, const QString &text)>;

// A command of the caller's shown beside the preview's own, for a document that is only a
// proposal until the user says so ("Создать письма"). `run` does it and returns the document to
// show from then on; nothing when it failed (it told the user why) and the command stays.
struct PreviewCommand {
    QString text;
    QString doneText;   // what the command's button says once it was done
    std::function<std::optional<Document>()> run;
};

class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    // Shows the document and returns when the user has closed the window.
    virtual void preview(const Document &doc) = 0;
    // The same with a command; true when the command was done before the window was closed.
    virtual bool previewWith(const Document &doc, const PreviewCommand &command)
    {
        (void)command;
        preview(doc);
        return false;
    }
    // Sends the document to the default printer without a dialog.
    virtual RunResult print(const Document &doc) = 0;
};

// The preview window and the default printer (defined with the windows).
std::unique_ptr<ReportOutput> makeScreenOutput(Messenger messenger);
// A modal information box.
Messenger messageBoxMessenger();

} // namespace mirav::report
