// Reading a file the lecturer names: bounded whatever the file is.
#include "core/BoundedFile.h"
#include "tests/support/TestFiles.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

using namespace tolvane;

// A 1000-byte file at limit 1000 is read whole, while 1001 bytes is refused.
TEST(BoundedFile, ReadsUpToTheLimitAndRefusesBeyondItWhateverTheFileIs) {
    QTemporaryDir dir;
    const QString exact = dir.filePath("exact.txt");
    const QString over = dir.filePath("over.txt");
    test::writeFile(exact, QByteArray(1000, 'a'));
    test::writeFile(over, QByteArray(1001, 'a'));

    const Outcome<QByteArray> fits = readBounded(exact, 1000);
    ASSERT_TRUE(fits) << fits.message().toStdString();
    EXPECT_EQ(fits.value().size(), 1000);

    // A FIFO has no size to check beforehand, so the limit must hold while reading; the feed lives
    // only inside the lambda.
    const Outcome<QByteArray> fedToLimit = [&] {
        test::FifoFeed feed(dir.path(), 1000);
        return readBounded(feed.path(), 1000);
    }();
    ASSERT_TRUE(fedToLimit) << fedToLimit.message().toStdString();
    EXPECT_EQ(fedToLimit.value(), QByteArray(1000, 'x'));

    struct Case {
        QString path;
        qint64 bytesFed; // through a FIFO when > 0
    } cases[] = {{over, 0}, {"/dev/zero", 0}, {QString(), 512ll * 1024 * 1024}};
    for (const Case& c : cases) {
        std::unique_ptr<test::FifoFeed> feed;
        if (c.bytesFed > 0)
            feed = std::make_unique<test::FifoFeed>(dir.path(), c.bytesFed);
        const QString path = feed ? feed->path() : c.path;
        QElapsedTimer clock;
        clock.start();
        // The hint follows "; " and ends with the full stop the message adds.
        const Outcome<QByteArray> read =
            readBounded(path, 1000, QStringLiteral("split it and import the parts"));
        ASSERT_FALSE(read) << path.toStdString();
        EXPECT_EQ(read.message(),
                  QStringLiteral("\"%1\" is larger than 1000 bytes; split it and import the parts.")
                      .arg(path));
        // A bound of five seconds shows that reading stopped near the limit instead of draining
        // the whole source.
        EXPECT_LT(clock.elapsed(), 5000)
            << "read no further than the limit: " << path.toStdString();
    }
}

TEST(BoundedFile, SaysWhyAFileCannotBeRead) {
    QTemporaryDir dir;
    const Outcome<QByteArray> missing = readBounded(dir.filePath("none.ini"), 100);
    ASSERT_FALSE(missing);
    // Only the prefix is fixed; the system's reason follows it.
    EXPECT_TRUE(missing.message().startsWith(
        QStringLiteral("Cannot read \"%1\": ").arg(dir.filePath("none.ini"))))
        << missing.message().toStdString();
    const Outcome<QByteArray> folder = readBounded(dir.path(), 100);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.message(),
              QStringLiteral("Cannot read \"%1\": it is a folder, not a file.").arg(dir.path()));
    // Sizes print as whole megabytes, so 256*1024*1024 gives "256 MB".
    EXPECT_EQ(sizeText(256ll * 1024 * 1024), "256 MB");
    EXPECT_EQ(sizeText(1024 * 1024), "1 MB");
}
