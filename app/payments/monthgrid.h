#pragma once
// The twenty month cells of the current device: label `MansLabel`i left of edit `Mans`i, five
// rows of four, each edit bound to `Оплата` of the row source oplata i.

#include "datamodule.h"

#include <QFrame>
#include <QSet>
#include <array>

class QLabel;
class QLineEdit;

namespace mirav {
class FieldBinding;
}

namespace mirav::payments {

class TMonthGrid : public QFrame {
    Q_OBJECT
public:
    explicit TMonthGrid(DataModule &data, QWidget *parent = nullptr);

    QLabel *MansLabel(int i) const { return m_labels[i]; }
    QLineEdit *Mans(int i) const { return m_edits[i]; }

    // Relabels the cells for today and binds them to the current device's month rows, creating
    // the missing ones; a correction typed into a cell is written on the way. Narrows `Dolg` to
    // the device's months after its ДатаТО.
    void UpdateNameMans();
    // Label and edit of cell i together.
    void EnabledMans(int i, bool enabled);
    // false: only empty cells take typing (a payment is being entered); true: only filled ones.
    void OplataWrite(bool flag);
    void OplataWriteALL();
    // Empties what cell i shows and rebuilds the grid.
    void RefreshOplata(int i);

    // Bold exactly the labels whose caption is in `labels`.
    void markMonths(const QSet<QString> &labels);
    void DeSelectMans();
    bool isBold(int i) const;

    bool isEditable(int i) const;
    bool isEmpty(int i) const;
    // Cells typed into while a payment's months were open (the last pattern was false). Only
    // these belong to the payment being entered.
    bool wasTypedInEntry(int i) const { return m_typed[i]; }
    void forgetTyped() { m_typed.fill(false); }

private:
    DataModule &m_data;
    std::array<QLabel *, 20> m_labels{};
    std::array<QLineEdit *, 20> m_edits{};
    std::array<FieldBinding *, 20> m_bindings{};
    std::array<bool, 20> m_typed{};
    bool m_entryPattern = false;
    // The last pattern set, applied again whenever the cells are bound to other rows.
    bool m_allLocked = true;
    bool m_flag = true;
};

} // namespace mirav::payments
