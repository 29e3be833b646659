#include "db/Passwords.h"

#include <gtest/gtest.h>

using namespace tolvane;
namespace passwords = db::passwords;

TEST(Passwords, AHashVerifiesOnlyItsOwnPasswordAndAStoredTextOnlyItself) {
    const QString hashed = passwords::hash("Secret pw");
    EXPECT_TRUE(hashed.startsWith("$argon2id$v=19$")) << hashed.toStdString();
    EXPECT_FALSE(hashed.contains("Secret"));
    EXPECT_NE(passwords::hash("Secret pw"), hashed) << "salted: one password, two hashes";
    const QString emptyHash = passwords::hash("");
    // Kept alive for the cases, which point into it.
    const QByteArray hashedBytes = hashed.toUtf8();

    const struct {
        QString stored;
        const char* typed;
        bool matches;
    } cases[] = {
        {hashed, "Secret pw", true},
        {hashed, "secret pw", false}, // letter case counts
        {hashed, "Secret pw ", false},
        {hashed, "", false},
        {emptyHash, "", true},
        {emptyHash, " ", false},
        // Kept as typed by an earlier copy: compared exactly.
        {"lect", "lect", true},
        {"lect", "Lect", false},
        {"", "", true},
        {QString(), "", true},
        {QString(), "x", false},
        // Typing a stored hash is no way in.
        {hashed, hashedBytes.constData(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString() + " / " + c.typed);
        EXPECT_EQ(passwords::matches(c.stored, QString::fromUtf8(c.typed)), c.matches);
    }
}

// The server's login sends the hash made again from the stored settings: it
// must come out as the very text libsodium stored, and only for the right
// password.
TEST(Passwords, TheSettingsOfAHashMakeItAgainFromTheRightPasswordOnly) {
    const QString hashed = passwords::hash("Grüße 42");
    const QString settings = passwords::settingsOf(hashed);
    EXPECT_TRUE(hashed.startsWith(settings + '$'));
    EXPECT_EQ(passwords::hashWith(settings, "Grüße 42"), hashed);
    EXPECT_NE(passwords::hashWith(settings, "Grüsse 42"), hashed);
    EXPECT_EQ(passwords::settingsOf("lect"), "");

    // Settings this program never makes, or that would cost the login
    // unreasonable memory or time, make nothing.
    const QString salt = settings.section('$', -1);
    for (const QString& bad : {
             QString(),
             QStringLiteral("$argon2i$v=19$m=65536,t=2,p=1$") + salt,
             QStringLiteral("$argon2id$v=19$m=65536,t=2,p=4$") + salt,
             QStringLiteral("$argon2id$v=19$m=67108864,t=2,p=1$") + salt,
             QStringLiteral("$argon2id$v=19$m=65536,t=1000,p=1$") + salt,
             QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2hvcnQ"),
             QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$") + salt + "$",
         }) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(passwords::hashWith(bad, "pw"), "");
    }
}
