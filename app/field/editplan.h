#pragma once
// `EditPlan`, a mechanic's plan: his devices in an editable grid, filled with the payments of six
// months and printed as his route sheet.

#include "planlogic.h"
#include "planmodel.h"

#include <QWidget>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QToolButton;

namespace mirav {
class DataModule;
class Session;
class TPechat;
}

namespace mirav::field {

class TEditPlan : public QWidget {
    Q_OBJECT
public:
    // plansMenu: the main window's "Планы механиков", opened by the tool bar's drop-down.
    TEditPlan(DataModule &data, Session &session, TPechat &pechat, QMenu *plansMenu, QWidget *parent = nullptr);
    ~TEditPlan() override;

    // A menu item of "Планы механиков": both row sources narrowed to mechanic k, the caption,
    // the window shown maximized (or brought to the front) and FormShow.
    void showMechanic(int mechanic);
    int mechanic() const { return m_mechanic; }
    // Re-reads the rows, counts them into panel 0 and journals the showing.
    void FormShow();
    void RefreshClick();
    // CreateOplat, then the sheet `Plan` into the preview or straight to the printer.
    void PreviewClick();
    void PrintClick();
    // Fills the six month columns of every row; false when "отмена" stopped it.
    bool CreateOplat();
    bool isFilling() const { return m_filling; }
    void cancelFill() { m_cancel = true; }

    PlanRows &rows() { return m_rows; }
    QString statusText(int panel) const;

    QTableView *DBGrid1;
    QProgressBar *ProgressBar1;
    QPushButton *Cancel;
    QLabel *LabelLoad;
    QToolButton *ToolButtonPlans, *ToolButtonRefresh, *ToolButtonPreview, *ToolButtonPrint;
    QToolButton *ToolButtonClose;   // also Esc

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void countRows();
    void setFillVisible(bool visible);
    void report(const Status &st);

    DataModule &m_data;
    Session &m_session;
    TPechat &m_pechat;
    PlanRows m_rows;
    PlanModel *m_model;
    std::unique_ptr<Dataset> m_months;
    QLabel *m_panels[2] = {};
    int m_mechanic = 0;
    bool m_filling = false;
    bool m_cancel = false;
};

} // namespace mirav::field
