// Pictures that come in with an import are the bank's documents, on either
// kind of bank: a paper prints them from where the bank's documents are read,
// and an export embeds them again.
#include "db/DataModule.h"
#include "db/Documents.h"
#include "docs/PaperDocuments.h"
#include "exchange/BankExchange.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/RecordingWord.h"
#include "tests/support/TestBank.h"
#include "tests/support/TestFiles.h"

#include <QDir>

using namespace tolvane;

namespace {

// Builds a one-question Moodle XML quiz: an essay whose HTML text shows
// @@PLUGINFILE@@/circuit.png, carries that picture base64-encoded in a file element, and has a
// grader answer.
QByteArray quizWithPicture(const QByteArray& png) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n"
           "<question type=\"essay\"><name><text>circuit</text></name>"
           "<questiontext format=\"html\"><text><![CDATA[Explain <img "
           "src=\"@@PLUGINFILE@@/circuit.png\" alt=\"c\"> here.]]></text>"
           "<file name=\"circuit.png\" path=\"/\" encoding=\"base64\">" +
           png.toBase64() +
           "</file></questiontext>"
           "<graderinfo format=\"html\"><text>Ohm</text></graderinfo></question>\n</quiz>\n";
}

// GetParam() supplies the bank kind that each test passes to TestBank.
class ImportedPictures : public test::OnBothKinds {};

} // namespace

TOLVANE_ON_BOTH_KINDS(ImportedPictures);

TEST_P(ImportedPictures, AreInTheBankPrintFromItsDocumentsAndAreEmbeddedAgain) {
    test::TestBank bank(GetParam());
    test::MessageRecorder messages;
    const QByteArray png = test::pngBytes(30, 20, Qt::red);
    db::Documents& documents = db::documents();
    exchange::ImportOptions options;
    options.lockWaitMs = 0;
    const Outcome<exchange::ImportReport> imported =
        exchange::importFile(bank.connection(), documents, quizWithPicture(png), options);
    ASSERT_TRUE(imported.ok()) << imported.message().toStdString();
    const exchange::ImportReport& report = imported.value();
    ASSERT_EQ(report.total(), 1) << report.lines().join('\n').toStdString();
    EXPECT_TRUE(report.problems.isEmpty());
    // The img element is replaced in the stored text by a [image: circuit.png] marker, and the
    // picture's bytes go to the bank's documents.
    EXPECT_EQ(bank.rows("SELECT TM FROM JianDaTi"),
              QStringList{"Explain [image: circuit.png] here."});
    if (bank.isServer()) {
        // A server bank records the picture in WJ with the checksum that db::documentChecksum
        // gives for the same bytes, and writes nothing into the Doc folder.
        EXPECT_EQ(bank.rows("SELECT WJM, JYM FROM WJ"),
                  QStringList{"circuit.png|" + db::documentChecksum(png)});
        EXPECT_FALSE(QFileInfo::exists(bank.dir() + "Doc/circuit.png"))
            << "a server bank's documents are not the folder's";
        // This machine's cache starts empty: the paper fetches it.
        QDir(bank.docFolder()).removeRecursively();
    } else {
        // A bank file keeps the picture as a file in Doc beside the bank, under the name the quiz
        // gave it.
        EXPECT_EQ(QDir(bank.dir() + "Doc").entryList(QDir::Files), QStringList{"circuit.png"});
    }

    // A saved paper of that question prints the picture.
    bank.exec("INSERT INTO SJ (SJDH, CJLS, ND) VALUES ('P1', 'admin', 'Easy')");
    // Puts every JianDaTi question, here only the imported essay, on paper P1 as type 3 with FZ 5.
    bank.exec("INSERT INTO SJT (SJDH, TypeID, BH, FZ) SELECT 'P1', 3, BH, 5 FROM JianDaTi");
    docs::RecordingWordApplication word;
    NullProgress progress;
    const auto store = db::Store::of(bank.connection());
    docs::AnswerLines answers;
    const QString folder = documents.folder();
    // The folder the documents are read from must be the bank's doc folder, the place the paper
    // looks for pictures.
    EXPECT_EQ(folder, bank.docFolder());
    // On a server bank the cache was just removed, so rendering has to fetch the picture from the
    // bank before it can insert it.
    ASSERT_TRUE(docs::renderSavedPaper(word, progress, *store, "P1", 1, folder, answers));
    const QString text = word.lastDocument().text();
    // The picture marker, built from the folder and the name, stands exactly where the [image:
    // circuit.png] marker was, between the surrounding words.
    EXPECT_TRUE(text.contains(
        "Explain " + docs::RecordingWordDocument::pictureMarker(folder + "circuit.png") + " here."))
        << QString(text).replace('\r', '|').toStdString();
    // Any message raised while rendering, such as one for a picture that could not be found, fails
    // this check.
    EXPECT_EQ(messages.count(), 0) << messages.last().text.toStdString();

    // The export reads it from the bank again.
    const exchange::ExportReport exported = exchange::exportBank(bank.connection(), documents, {});
    EXPECT_TRUE(exported.missingDocuments.isEmpty());
    // The export embeds the picture again, with base64 identical to what came in.
    EXPECT_TRUE(exported.data.contains(png.toBase64()));

    // Importing the file again adds nothing, the picture neither.
    const Outcome<exchange::ImportReport> again =
        exchange::importFile(bank.connection(), documents, quizWithPicture(png), options);
    ASSERT_TRUE(again.ok()) << again.message().toStdString();
    // The question already exists, so nothing is imported. The picture is not stored a second
    // time: names() still holds one entry.
    EXPECT_EQ(again->total(), 0);
    EXPECT_EQ(documents.names(), QStringList{"circuit.png"});
}

TEST_P(ImportedPictures, AFailedImportLeavesNoDocumentBehind) {
    test::TestBank bank(GetParam());
    db::Documents& documents = db::documents();
    // The question's row cannot go in: its table is gone.
    bank.exec("DROP TABLE JianDaTi");
    exchange::ImportOptions options;
    options.lockWaitMs = 0;
    // The import fails because its table is gone, and the picture it had read must be undone along
    // with the rows.
    EXPECT_FALSE(exchange::importFile(bank.connection(), documents,
                                      quizWithPicture(test::pngBytes(30, 20, Qt::red)), options)
                     .ok());
    // The failure leaves no transaction open on the connection.
    EXPECT_FALSE(bank.connection().inTransaction());
    EXPECT_EQ(documents.names(), QStringList());
    // Hidden files are listed too, so a left-over temporary file in Doc would also fail this
    // check.
    EXPECT_EQ(QDir(bank.dir() + "Doc").entryList(QDir::Files | QDir::Hidden), QStringList());
}
