#pragma once
// `Deletus`, the delete/restore dialog: what "Удалить" moves to the archive or brings back. It
// keeps its choice from one showing to the next.

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace mirav {

class TDeletus : public QDialog {
    Q_OBJECT
public:
    explicit TDeletus(QWidget *parent = nullptr);

    // The working view asks about moving to the archive, the archive view about restoring.
    void setArchiveView(bool archiveView);
    // "Полностью удалить" is shown only when offered; a hidden choice is never the checked one.
    void offerCompleteDeletion(bool offered);

    // What "Да" is to do with the choice checked.
    bool wholeContract() const;
    bool completeDeletion() const;

    QLabel *Label1;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3;
    QPushButton *btYes, *btNo;
};

} // namespace mirav
