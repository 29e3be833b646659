/*
 * Validates user-management input and runs the writes to table YH for the options dialog. Each
 * check returns a UserRefusal, which refusalMessage turns into a text and a caption; None means
 * the input passed. openUsers loads the users keyed by rowid, exposed as K. userKey reads that key
 * from the current row, and changeUser and deleteUser address rows by it. findUser locates a name
 * among the loaded rows.
 */
#include "options/UserAdmin.h"

#include "db/Query.h"

namespace tolvane::options {

// The checks run in a fixed order and only the first failure is reported; a blank name with
// mismatched passwords reports NameBlank. Only the name is trimmed, so a password of spaces counts
// as filled.
UserRefusal checkNewUser(const UserInput& input, bool nameExists) {
    // A user without a name could never log in.
    if (input.name.trimmed().isEmpty())
        return UserRefusal::NameBlank;
    if (input.permission < 0)
        return UserRefusal::NoPermission;
    if (input.password.isEmpty())
        return UserRefusal::PasswordBlank;
    if (input.password != input.confirmation)
        return UserRefusal::PasswordsDiffer;
    if (nameExists)
        return UserRefusal::UserExists;
    return UserRefusal::None;
}

// A change skips the blank name and blank password checks. Demoting the only administrator is
// refused: stored kAdministrator, a new permission of anything else and administrators 1 gives
// LastAdministrator, while administrators 2 passes.
UserRefusal checkChangedUser(const UserInput& input, int storedPermission, int administrators) {
    if (input.password != input.confirmation)
        return UserRefusal::PasswordsDiffer;
    if (input.permission < 0)
        return UserRefusal::NoPermission;
    if (storedPermission == kAdministrator && input.permission != kAdministrator &&
        administrators < 2)
        return UserRefusal::LastAdministrator;
    return UserRefusal::None;
}

// Deleting follows the same rule as demotion: an administrator can be removed only while at least
// two exist.
UserRefusal checkDeletion(int storedPermission, int administrators) {
    if (storedPermission == kAdministrator && administrators < 2)
        return UserRefusal::LastAdministratorDeletion;
    return UserRefusal::None;
}

UserMessage refusalMessage(UserRefusal refusal) {
    switch (refusal) {
    case UserRefusal::NameBlank:
        return {QStringLiteral("Error: User name cannot be blank!"),
                QStringLiteral("Information incomplete")};
    case UserRefusal::NoPermission:
        return {QStringLiteral("Error: Please select user permission!"),
                QStringLiteral("Information incomplete")};
    case UserRefusal::PasswordBlank:
        return {QStringLiteral("Error: Password cannot be blank!"),
                QStringLiteral("Information incorrect")};
    case UserRefusal::PasswordsDiffer:
        return {QStringLiteral("Error: Two passwords not the same, please re-enter!"),
                QStringLiteral("Error in passwords")};
    case UserRefusal::UserExists:
        return {QStringLiteral("Error: User already existed!"),
                QStringLiteral("Information incorrect")};
    case UserRefusal::LastAdministrator:
        return {QStringLiteral("Programme needs at least one Administrator, cannot degrade the "
                               "permission!"),
                QStringLiteral("Error")};
    case UserRefusal::LastAdministratorDeletion:
        return {QStringLiteral("Programme needs at least one Administrator, cannot delete the "
                               "last one!"),
                QStringLiteral("Error")};
    // None has no message, so the caller gets an empty UserMessage.
    case UserRefusal::None:
        break;
    }
    return {};
}

void openUsers(db::Query& users) {
    users.close();
    // The password column is not selected, and rowid is aliased as K so userKey and the writes can
    // address the row.
    users.setSql(db::Sql::storedOrder(QStringLiteral("SELECT rowid AS K,UserName,QXID FROM YH")));
    users.open();
}

qint64 userKey(const db::Query& users) {
    return users.fieldInt(QStringLiteral("K"));
}

void insertUser(db::Connection& connection, const QString& name, const QString& passwordHash,
                int permission) {
    db::Query q(&connection);
    q.setSql(QStringLiteral("INSERT INTO YH (UserName,Password,QXID) VALUES (:Name,:Pw,:QXID)"));
    q.bindText(QStringLiteral("Name"), name);
    q.bindText(QStringLiteral("Pw"), passwordHash);
    q.bindInt(QStringLiteral("QXID"), permission);
    q.execSql();
}

bool changeUser(db::Connection& connection, qint64 key, const QString& passwordHash,
                int permission) {
    db::Query q(&connection);
    // Only a null hash keeps the stored password and updates just the permission; an empty but
    // non-null string would be written as the password.
    if (passwordHash.isNull()) {
        q.setSql(QStringLiteral("UPDATE YH SET QXID=:QXID WHERE rowid=:K"));
    } else {
        q.setSql(QStringLiteral("UPDATE YH SET Password=:Pw,QXID=:QXID WHERE rowid=:K"));
        q.bindText(QStringLiteral("Pw"), passwordHash);
    }
    q.bindInt(QStringLiteral("QXID"), permission);
    q.bindInt(QStringLiteral("K"), key);
    // False when no row has this key, for example when the user was deleted elsewhere after the
    // grid was loaded.
    return q.execSql() > 0;
}

bool deleteUser(db::Connection& connection, qint64 key) {
    db::Query q(&connection);
    q.setSql(QStringLiteral("DELETE FROM YH WHERE rowid=:K"));
    q.bindInt(QStringLiteral("K"), key);
    return q.execSql() > 0;
}

// An exact match wins. Otherwise the first case-insensitive match is returned: for rows "bob",
// "Ann", the name "ann" gives row 1. The result is -1 when nothing matches or there is no UserName
// column.
int findUser(const db::Query& users, const QString& name) {
    const int column = users.columnIndex(QStringLiteral("UserName"));
    if (column < 0)
        return -1;
    int loose = -1;
    for (int row = 0; row < users.recordCount(); ++row) {
        const QString stored = db::Query::displayText(users.value(row, column));
        if (stored == name)
            return row;
        if (loose < 0 && stored.compare(name, Qt::CaseInsensitive) == 0)
            loose = row;
    }
    return loose;
}

} // namespace tolvane::options
