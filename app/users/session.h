#pragma once
// Who is working: the current user (a row of `PasvordList`, read once at start), whether their
// password was checked in the login dialog, the rights check `CheckPrava` and the journal
// writer `LOGwrite`.

#include "datamodule.h"

#include <QObject>
#include <QStringList>
#include <functional>

namespace mirav {

namespace roles {
inline QString administrator() { return QStringLiteral("Администратор"); }
inline QString accountant() { return QStringLiteral("Бухгалтер"); }
inline QString operatorRole() { return QStringLiteral("Оператор"); }
inline QString mechanic() { return QStringLiteral("Механик"); }
inline QString programmer() { return QStringLiteral("Программист"); }
// The roles the new-user dialog offers, in its order.
inline QStringList offered() { return {administrator(), accountant(), operatorRole(), mechanic()}; }
} // namespace roles

// The sets of roles the program's protected actions allow. Role names compare exactly; any
// other text passes AllButMechanic and nothing else.
enum class Right {
    AllButMechanic,   // every role but "Механик"
    Settings,         // "Администратор", "Бухгалтер", "Программист"
    Accounts,         // "Администратор", "Программист"
};

bool roleAllows(Right right, const QString &role);

// The protected actions by their controls, so that every window asks for the same set.
namespace rights {
inline constexpr Right NewKlient = Right::AllButMechanic;      // "Создать": client and contract
inline constexpr Right NewKKM = Right::AllButMechanic;         // "Добавить аппарат"
inline constexpr Right Udalit = Right::AllButMechanic;         // "Удалить": to or from the archive
inline constexpr Right NewPlata = Right::AllButMechanic;       // ToolButton27 "Создать": payment document
inline constexpr Right DeletaPlata = Right::AllButMechanic;    // "Удалить": payment document
inline constexpr Right DeleteSchet = Right::AllButMechanic;    // "Удалить": billing document
inline constexpr Right PreviewSchet = Right::AllButMechanic;   // ToolButton38
inline constexpr Right PrintSchet = Right::AllButMechanic;     // ToolButton37
inline constexpr Right PrintDogovor = Right::AllButMechanic;   // N15 "Договор"
inline constexpr Right PrintZajavlenie = Right::AllButMechanic;   // N18 "Заявление"
inline constexpr Right Ishodiashie = Right::AllButMechanic;    // N16 "Исходящие письма..."
inline constexpr Right Dolzhniki = Right::AllButMechanic;      // "Должники..." and its reminder letters
inline constexpr Right Vizov = Right::AllButMechanic;          // mnVizov "Вызов"
inline constexpr Right Optius = Right::Settings;               // "Настройки..." and N12, N14, N26
inline constexpr Right Vypiska = Right::Settings;              // "Выписка банка..."
inline constexpr Right AddUser = Right::Accounts;              // "Добавить" on the accounts page
inline constexpr Right DeleteUser = Right::Accounts;           // "Удалить" on the accounts page
} // namespace rights

// What a successful login as `role` does to the "Система" menu, its button and separator, and
// "Все данные...".
struct SystemMenuRights {
    bool visible = false;
    bool allDataEnabled = false;
};
SystemMenuRights systemMenuRights(const QString &role);

class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(DataModule &data, QObject *parent = nullptr);

    DataModule &data() const { return m_data; }

    // Reads the users list once, as the program does at start; the first account is current.
    void load();
    bool hasAccounts() const;
    QStringList accountNames() const;   // in table order
    // 1-based row of the current user in the users list; 0 when there is none.
    int currentAccount() const;
    void setCurrentAccount(int row);
    // Makes the first account of that name current; false when there is none.
    bool chooseUser(const QString &name);

    QString userName() const;   // empty when nobody is current
    QString role() const;
    // The main window's user label for the current user: role, " - ", name.
    QString userLabel() const;

    bool isAuthenticated() const { return m_authenticated; }
    void setAuthenticated(bool on);

    // The current user's stored password value, for the password check only.
    QString storedPassword() const;
    // Replaces the stored value of an account by a password record and writes it at once. On
    // failure nothing changes, in memory or in the database.
    bool storePasswordRecord(int row, const QString &record);

    // Runs when the role allows it and the password was checked, or when there are no accounts;
    // otherwise offers the login (refusal text) and tests again after it closed. The caller
    // calls it first thing, so a pass after the login runs the action from its beginning.
    bool CheckPrava(Right right);
    // The client edit mode: by the current user's role alone, password state not tested.
    bool mayEdit() const;
    // "Полностью удалить" in the archive dialog: only a "Программист" whose password was checked.
    // The user label is no test: it also holds the typed name.
    bool mayDeleteCompletely() const { return m_authenticated && role() == roles::programmer(); }

    // One journal line with today's date and time and the current user's name.
    void LOGwrite(const QString &action);

    // Shows the login dialog modally with the given explanation text; installed by the users
    // windows. Without it a refusal simply refuses.
    std::function<void(const QString &explanation)> showLogin;

    // The login dialog's three explanation texts.
    static QString startupText();
    static QString changeUserText();
    static QString refusalText();

Q_SIGNALS:
    void userChanged();

private:
    DataModule &m_data;
    bool m_authenticated = false;
};

} // namespace mirav
