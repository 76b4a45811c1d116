#pragma once
// The report container: every layout of the program by name, the composites, the before-print
// handlers, the datasets the layouts read, and the operations that produce a layout or a
// composite into the preview, the printer or a PDF file.
//
// Later code registers its layouts once at start:
//
//   Pechat.addDataset(ReportSchet);                        // or setSource(name, source)
//   Pechat.addLayout(buildShet());                         // a LayoutBuilder result
//   Pechat.setBeforePrint("Trebovanie", [](Layout &l) { l.element("SummaPropis").setText(…); });
//   Pechat.setBandBeforePrint("Shet", "QRBand3", [](BandPrint &b) { … b.value("ItogSum") … });
//   Pechat.Preview("QRCompositeReportSchet");              // or Print(…), SavePdf(…, path)

#include "paginator.h"
#include "reportoutput.h"
#include "reportsource.h"

#include <QHash>
#include <QString>
#include <map>
#include <memory>

namespace mirav {

class Dataset;

// Layouts produced one after another into one job.
class Composite {
public:
    Composite(QString name, int copies) : m_name(std::move(name)), m_copies(copies) {}

    const QString &name() const { return m_name; }
    int copies() const { return m_copies; }
    void setCopies(int copies) { m_copies = std::max(1, copies); }

    // Run at every production: fills the member list again from empty.
    using AddReports = std::function<void(Composite &)>;
    void setAddReports(AddReports handler) { m_addReports = std::move(handler); }
    const AddReports &addReports() const { return m_addReports; }

    void clear() { m_members.clear(); }
    void add(const QString &layout) { m_members.append(layout); }
    const QStringList &members() const { return m_members; }

private:
    QString m_name;
    int m_copies = 1;
    AddReports m_addReports;
    QStringList m_members;
};

class TPechat {
public:
    // Creates the seven composites of the program with their members and copy counts.
    TPechat();
    ~TPechat();
    TPechat(const TPechat &) = delete;
    TPechat &operator=(const TPechat &) = delete;

    // Sources, by the name layouts use. Not owned.
    void setSource(const QString &name, report::ReportSource *source);
    // A dataset of the main window under its own name.
    void addDataset(Dataset &dataset);
    report::ReportSource *source(const QString &name) const;

    // Refuses a layout whose expressions do not parse, with a message naming layout and element,
    // and names already taken.
    Status addLayout(report::Layout layout);
    report::Layout *layout(const QString &name);
    QStringList layoutNames() const;

    // Handlers are kept by layout (and band) name; setting one again replaces it.
    Status setBeforePrint(const QString &layout, report::LayoutHandler handler);
    Status setBandBeforePrint(const QString &layout, const QString &band, report::BandHandler handler);

    Composite *composite(const QString &name);
    Composite &addComposite(const QString &name, int copies);

    // A layout or a composite into the page model.
    Result<report::Document> produce(const QString &name);

    // Shows the document and returns when the window is closed.
    report::RunResult Preview(const QString &name);
    // The same with a command of the caller's in the window: Done when the command was done,
    // Cancelled when the window was closed without it.
    report::RunResult Preview(const QString &name, const report::PreviewCommand &command);
    // Straight to the default printer.
    report::RunResult Print(const QString &name);
    Status SavePdf(const QString &name, const QString &path);

    // Not owned; nullptr restores the screen.
    void setOutput(report::ReportOutput *output) { m_output = output; }
    void setMessenger(report::Messenger messenger);

private:
    report::ReportOutput &output();
    void tell(const Status &status) const;

    std::map<QString, std::unique_ptr<report::Layout>> m_layouts;        // by case-folded name
    std::map<QString, report::LayoutHandlers> m_handlers;                // by case-folded layout name
    std::map<QString, std::unique_ptr<Composite>> m_composites;          // by case-folded name
    QHash<QString, report::ReportSource *> m_sources;                    // by case-folded name
    std::vector<std::unique_ptr<report::ReportSource>> m_ownedSources;
    report::ReportOutput *m_output = nullptr;
    std::unique_ptr<report::ReportOutput> m_screen;
    report::Messenger m_messenger;
};

} // namespace mirav
