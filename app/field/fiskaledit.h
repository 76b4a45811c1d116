#pragma once
// The drive typed in for "Установить...", "Заменить..." and "Изменить": number, term,
// registration date and a note. "ОК" hands the typing to whoever opened it; the dialog closes
// only when that says so, and keeps the typing otherwise.

#include "fiscaldrives.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mirav::field {

class TFiskalEdit : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Install, Replace, Correct };

    explicit TFiskalEdit(QWidget *parent = nullptr);

    // Caption and the line about the drive being replaced or corrected; the boxes start from
    // `start`.
    void FormShow(Mode mode, const QString &about, const DriveInput &start);
    Mode mode() const { return m_mode; }
    DriveInput input() const;

    // Run by "ОК" (and Enter); true closes the dialog.
    std::function<bool(const DriveInput &)> onOk;

    QLabel *LabelAbout;
    QLineEdit *EditNumber, *EditDate, *EditNote;
    QComboBox *ComboTerm;
    QPushButton *btnOk, *btnCancel;

public Q_SLOTS:
    void accept() override;

private:
    Mode m_mode = Mode::Install;
};

} // namespace mirav::field
