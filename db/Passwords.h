#pragma once

#include "db/Database.h"

#include <QString>

namespace tolvane::db {

class Query;

// The users' passwords (YH.Password) are kept as salted slow hashes:
// libsodium's Argon2id text, "$argon2id$v=19$m=65536,t=2,p=1$<salt>$<hash>".
// Anyone who reads the table learns no password, and guessing one costs a
// full Argon2id computation per guess. An empty password (a user whose
// Password was null logs in with an empty box) is hashed like any other.
namespace passwords {

// A new hash of `password` with a fresh salt. Throws DbError when the
// memory for it cannot be had.
QString hash(const QString& password);
// Whether `stored` is such a hash (anything else is a password kept as
// typed by an earlier copy of the program).
bool isHash(const QString& stored);
// Whether `typed` is the password `stored` keeps: a hash is verified; a
// password kept as typed (a bank not yet upgraded) is compared exactly; a
// null or empty one matches only the empty password.
bool matches(const QString& stored, const QString& typed);

// What a hash was made with and is not secret: the algorithm, its costs and
// the salt ("$argon2id$v=19$m=...,t=...,p=1$<salt>"). Empty for anything
// that is not a hash.
QString settingsOf(const QString& stored);
// The hash `password` gives with those settings: equal to the stored hash
// exactly when the password is right. Empty for settings this program does
// not make or would spend unreasonable time or memory on.
QString hashWith(const QString& settings, const QString& password);

} // namespace passwords

// Replaces every password of YH kept as typed (null and empty included) by
// its hash, all in one transaction (the caller's, when one is open); does
// nothing when none is left. Throws DbError when the bank cannot be written
// (nothing is changed then).
void hashPlainPasswords(Connection& connection);

// On a server: the functions with which the login asks the bank whether a
// user's password is right, given by the owner of the bank (SECURITY
// DEFINER) so that a role that may not read YH.Password can still log in.
// They read the password column and nothing else, and never give it out:
//   tolvane_login_settings(name) the settings of the user's hash ('' when
//                                the password is not a hash, null when there
//                                is no such user);
//   tolvane_login(name, given)   the user's permission when `given` is the
//                                stored password, else no row.
// Does nothing for a bank file.
void createLoginFunctions(Connection& connection);

// What an older bank lacks, done when the program opens it: its passwords
// hashed and, on a server, the login functions made. A bank that cannot be
// written, or a role without the rights, leaves it as it is: the passwords
// kept as typed still log in.
void upgradePasswords(Connection& connection);

// The answer of the login to a name and a typed password.
struct LoginCheck {
    bool found = false;           // a user of that name exists
    bool passwordMatches = false; // the password is right (for no such user: the box is empty)
    qint64 permission = 0;        // the user's QXID, when found
};
// Checks a login. On a bank file (and on a server bank whose login
// functions were never made) `query` runs "Select Password,QXID From YH
// Where UserName=(:Name)" and the password is checked here; on a server
// bank with the functions the server checks it, and no password leaves it.
// A user whose name is not in YH counts as having an empty password.
LoginCheck checkLogin(Query& query, const QString& name, const QString& typed);

} // namespace tolvane::db
