#include "tform1.h"

#include "installer.h"
#include "prompts.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

static void initSetupResources() { Q_INIT_RESOURCE(setup); }

namespace setup {

namespace {

// Busy cursor for the time of the work, restored however the work ends.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

const QString kNoStatus = QStringLiteral("    ");

}  // namespace

void LinkLabel::enterEvent(QEnterEvent *event)
{
    setHot(true);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent *event)
{
    setHot(false);
    QLabel::leaveEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void LinkLabel::setHot(bool hot)
{
    QFont f = font();
    f.setUnderline(hot);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, hot ? QColor(Qt::blue) : QApplication::palette().color(QPalette::WindowText));
    setPalette(p);
}

TForm1::TForm1(const SetupNames &names, Prompts &prompts, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_names(names), m_prompts(prompts)
{
    initSetupResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Установка: ") + m_names.product);

    // White header: picture and display name.
    auto *header = new QFrame(this);
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, Qt::white);
    hp.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(hp);
    Image1 = new QLabel(header);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap(QStringLiteral(":/PROGA")));
    Image1->setFixedSize(34, 36);
    lbTitle = new QLabel(m_names.displayName, header);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont tf = lbTitle->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.25);
    lbTitle->setFont(tf);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 8, 12, 8);
    headerLayout->setSpacing(12);
    headerLayout->addWidget(Image1);
    headerLayout->addWidget(lbTitle, 1);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    // Folder panel.
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    QSizePolicy keep = Panel2->sizePolicy();
    keep.setRetainSizeWhenHidden(true);  // the window keeps its shape when the panel goes
    Panel2->setSizePolicy(keep);
    lnkBrose = new LinkLabel(QStringLiteral("Выбор места размещения:"), Panel2);
    lnkBrose->setObjectName(QStringLiteral("lnkBrose"));
    auto *pathCaption = new QLabel(QStringLiteral("Путь:"), Panel2);
    Edit1 = new QLineEdit(QDir::toNativeSeparators(m_names.defaultFolder), Panel2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(280);
    pathCaption->setBuddy(Edit1);
    btNext = new QPushButton(QStringLiteral("Далее >>"), Panel2);
    btNext->setObjectName(QStringLiteral("btNext"));
    btNext->setDefault(true);
    auto *panelLayout = new QGridLayout(Panel2);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(lnkBrose, 0, 0, 1, 3, Qt::AlignLeft);
    panelLayout->addWidget(pathCaption, 1, 0);
    panelLayout->addWidget(Edit1, 1, 1);
    panelLayout->addWidget(btNext, 1, 2);
    panelLayout->setColumnStretch(1, 1);

    FileNameExtra = new QLabel(kNoStatus, this);
    FileNameExtra->setObjectName(QStringLiteral("FileNameExtra"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setEnabled(false);
    btCancel->setAutoDefault(false);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 10, 12, 12);
    body->setSpacing(8);
    body->addWidget(Panel2);
    body->addSpacing(6);
    body->addWidget(FileNameExtra);
    body->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btCancel);
    body->addLayout(buttons);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(header);
    root->addWidget(line);
    root->addLayout(body);
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(lnkBrose, &LinkLabel::clicked, this, &TForm1::lnkBroseClick);
    connect(btNext, &QPushButton::clicked, this, &TForm1::btNextClick);
    connect(btCancel, &QPushButton::clicked, this, &TForm1::btCancelClick);
    btNext->setFocus();
}

void TForm1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_centred) return;
    m_centred = true;
    if (const QScreen *s = screen()) move(s->availableGeometry().center() - rect().center());
    btNext->setFocus();
}

void TForm1::setStatus(const QString &text) { FileNameExtra->setText(text); }

void TForm1::lnkBroseClick()
{
    const QString folder = m_prompts.chooseFolder(QStringLiteral("Выберите путь установки"), Edit1->text());
    if (!folder.isEmpty()) Edit1->setText(folder);
}

void TForm1::btNextClick()
{
    if (m_busy) return;
    const QString folder = Installer::folderFromText(Edit1->text());
    if (folder.isEmpty()) {
        m_prompts.error(QStringLiteral("Укажите папку, в которую устанавливать программу."));
        return;
    }
    Panel2->hide();
    InstallResult result;
    {
        BusyCursor cursor;
        m_busy = true;
        m_cancelRequested = false;
        btCancel->setEnabled(true);

        InstallHooks hooks;
        hooks.progress.file = [this](const QString &name) {
            setStatus(QStringLiteral("Распаковка: ") + name);
            QCoreApplication::processEvents();
            return !m_cancelRequested;
        };
        hooks.progress.skipped = [this](const QString &name) {
            setStatus(QStringLiteral("Пропущен ") + name + QStringLiteral(": в папке уже есть данные программы, они сохранены"));
            QCoreApplication::processEvents();
        };
        hooks.progress.overall = [this](double percent) {
            ProgressBar1->setValue(int(percent));
            QCoreApplication::processEvents();
        };
        hooks.cancelRequested = [this] { return m_cancelRequested; };
        hooks.registering = [this] {
            btCancel->setEnabled(false);
            setStatus(QStringLiteral("Регистрация компонентов в системе..."));
            QCoreApplication::processEvents();
        };
        result = Installer(m_names, QDate::currentDate()).install(folder, hooks);
        m_busy = false;
        btCancel->setEnabled(false);
    }

    switch (result.outcome) {
    case ExtractResult::Done:
        if (!result.message.isEmpty()) m_prompts.error(result.message);
        done(QDialog::Accepted);
        break;
    case ExtractResult::Cancelled:
        done(QDialog::Rejected);
        break;
    case ExtractResult::Failed:
        m_prompts.error(result.message);
        setStatus(kNoStatus);
        ProgressBar1->setValue(0);
        Panel2->show();
        btNext->setFocus();
        break;
    }
}

void TForm1::btCancelClick()
{
    if (!m_busy || !btCancel->isEnabled() || m_cancelRequested) return;
    if (m_prompts.question(QStringLiteral("Удаление"),
                           QStringLiteral("Отменить установку программы ") + m_names.product + QStringLiteral(" ?")))
        m_cancelRequested = true;
}

void TForm1::reject()
{
    // Escape or the window's close box during the work are a press of "Отмена".
    if (m_busy) {
        btCancelClick();
        return;
    }
    QDialog::reject();
}

}  // namespace setup
