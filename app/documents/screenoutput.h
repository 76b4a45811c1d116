#pragma once
// The preview window and the default printer as the place documents go.

#include "reportoutput.h"

namespace mirav::report {

class ScreenOutput : public ReportOutput {
public:
    // defaultPrinter gives the name of the default printer, empty when there is none; the system's
    // when not given.
    explicit ScreenOutput(Messenger messenger, std::function<QString()> defaultPrinter = {});

    void preview(const Document &doc) override;
    bool previewWith(const Document &doc, const PreviewCommand &command) override;
    // With no default printer the user is told so and nothing is printed.
    RunResult print(const Document &doc) override;

    static QString noPrinterMessage();

private:
    Messenger m_messenger;
    std::function<QString()> m_defaultPrinter;
};

} // namespace mirav::report
