#pragma once
// The page "Счёт": the panel `Panel7` with the shown billing document (bound to the current row
// of `Schet`), its lines in `GridSchet` and the tool bar `ToolBar5`. The page only holds and lays
// out the controls; what they do is in TBilling.

#include "datamodule.h"
#include "linesgrid.h"

#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace mirav::billing {

class TSchetPage : public QFrame {
    Q_OBJECT
public:
    explicit TSchetPage(DataModule &data, QWidget *parent = nullptr);

    // The header of a kind (VuborSchetSelect): Notebook2's page and height, the row of the
    // selector, the number and the date, the grid below.
    void layOut(int kind);
    // The selector's width: 125, or 190 over the hidden number while a new document is open.
    void setSelectorWide(bool wide);

    // The five fields of Notebook2.
    QList<QWidget *> notebookFields() const;
    // ToolBar5's buttons in order (the count label is not one).
    QList<QToolButton *> toolBar5Buttons() const;
    // The date boxes and the labels their messages name.
    QList<QPair<QLineEdit *, QString>> dateFields() const;

    QComboBox *VuborSchet = nullptr;
    QLabel *LabelNschet = nullptr;
    QLineEdit *NamberSchet = nullptr, *DataSchet = nullptr;
    QStackedWidget *Notebook2 = nullptr;
    QLineEdit *PlatDok = nullptr, *DatePl = nullptr;                                  // page 0
    QLineEdit *DBEdit2 = nullptr, *DBNumberEditEh1 = nullptr, *DBDateTimeEditEh2 = nullptr;   // page 1
    TLinesGrid *GridSchet = nullptr;
    QLabel *ItogoSchet = nullptr;   // "Итого: … р." under the lines

    QToolBar *ToolBar5 = nullptr;
    QToolButton *ToolButton20 = nullptr, *ToolButton23 = nullptr, *ToolButton28 = nullptr, *ToolButton31 = nullptr;
    QToolButton *NewShet = nullptr, *SchetSave = nullptr, *DeleteSchet = nullptr;
    QToolButton *ToolButton38 = nullptr, *ToolButton37 = nullptr;
    QLabel *CountSchets = nullptr;
    QMenu *mnNewOplata = nullptr;
    QAction *PredoplataSchet = nullptr, *N3 = nullptr;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void place();

    QWidget *m_header = nullptr;   // the area the pixel positions refer to
    int m_kind = 0;
    bool m_wide = false;
};

} // namespace mirav::billing
