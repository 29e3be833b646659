// Marks of written answers brought in from a CSV: every bad line named, and
// nothing changed unless every line is good.
#include "results/MarksImport.h"

#include <gtest/gtest.h>

using namespace tolvane;
using results::Item;

namespace {

// A multiple-choice question, a written one of 4 marks and one of 10.
QList<Item> items() {
    return {{1, 5, 2, 4, "A", ""}, {3, 7, 4, 0, "", ""}, {4, 9, 10, 0, "", ""}};
}

// Two copies read from scans, with their students.
QList<db::CopyResult> scanned() {
    QList<db::CopyResult> copies;
    for (int c = 1; c <= 2; ++c) {
        db::CopyResult copy;
        copy.sheetSet = 3;
        copy.copy = c;
        copy.student = QStringLiteral("2024%1").arg(c);
        copy.questions = {{1, 1, 5, "A", "A", 2, db::ResultState::Read},
                          {2, 3, 7, "", "", 0, db::ResultState::Read}};
        copies << copy;
    }
    return copies;
}

double markOf(const db::CopyResult& c, int typeId) {
    for (const db::QuestionResult& q : c.questions)
        if (q.typeId == typeId)
            return q.mark;
    return -1;
}

} // namespace

TEST(MarksImport, StudentsOrCopiesGetTheirWrittenMarks) {
    // A student ID and a copy number, quoted fields, CRLF, halves.
    const Outcome<results::MarksImport> read =
        results::readMarks("20242,2,3.5\r\n\"1\",3,\"10\"\r\n1,2,4\r\n\r\n", items(), scanned());
    ASSERT_TRUE(read) << read.message().toStdString();
    EXPECT_EQ(read->marks, 3);
    EXPECT_EQ(read->newCopies, 0);
    ASSERT_EQ(read->copies.size(), 2);
    EXPECT_EQ(markOf(read->copies[0], 3), 4);
    EXPECT_EQ(markOf(read->copies[0], 4), 10);
    EXPECT_EQ(markOf(read->copies[0], 1), 2); // the scanned mark stays
    EXPECT_EQ(markOf(read->copies[1], 3), 3.5);
    EXPECT_EQ(read->copies[1].questions.size(), 2);

    // With a header "copy", 20242 is a copy number, and no copy has it.
    EXPECT_FALSE(results::readMarks("copy,question,mark\n20242,2,1\n", items(), scanned()));
}

TEST(MarksImport, EveryBadLineIsNamedAndNothingIsTaken) {
    const Outcome<results::MarksImport> read =
        results::readMarks("student,question,mark\n"
                           "99999,2,1\n"   // 2: no such student
                           "20241,4,1\n"   // 3: no question 4
                           "20241,1,2\n"   // 4: multiple choice
                           "20241,2,x\n"   // 5: not a number
                           "20241,2,4.5\n" // 6: above the mark
                           "20241,2,-1\n"  // 7: below 0
                           "20241,3,5\n"   // good
                           "20241,3,6\n"   // 9: given twice
                           "20241,3\n",    // 10: two fields
                           items(), scanned());
    ASSERT_FALSE(read);
    const QStringList lines = read.message().split('\n');
    const QStringList expected = {
        "Line 2: No marked copy of student \"99999\".",
        "Line 3: The paper has no question \"4\" (1 to 3).",
        "Line 4: Question 1 is multiple choice: its mark comes from the scans.",
        "Line 5: The mark \"x\" is not a number.",
        "Line 6: The mark 4.5 is not from 0 to 4, the mark of question 2.",
        "Line 7: The mark -1 is not from 0 to 4, the mark of question 2.",
        "Line 9: Question 3 of that copy is given twice.",
        "Line 10: Expected student or copy, question, mark; found 2 fields.",
        "No mark was stored."};
    EXPECT_EQ(lines, expected) << read.message().toStdString();
}

TEST(MarksImport, APaperMarkedByHandTakesItsCopiesFromTheFile) {
    const Outcome<results::MarksImport> read =
        results::readMarks("student,question,mark\nanna,2,3\nben,2,1\nanna,3,7\n", items(), {});
    ASSERT_TRUE(read) << read.message().toStdString();
    EXPECT_EQ(read->newCopies, 2);
    ASSERT_EQ(read->copies.size(), 2);
    EXPECT_EQ(read->copies[0].student, "anna");
    EXPECT_EQ(read->copies[0].copy, 1);
    EXPECT_EQ(read->copies[0].sheetSet, 0);
    EXPECT_EQ(markOf(read->copies[0], 4), 7);
    EXPECT_EQ(read->copies[1].copy, 2);
}
