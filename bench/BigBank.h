#pragma once

// A bank of a size a department may reach after years, for the benchmarks:
// questions over 500 sections, texts of 400 characters, and saved papers of
// 100 questions each.
#include "db/Query.h"
#include "db/QuestionTypes.h"
#include "db/Schema.h"

#include <QStringList>

namespace tolvane::bench {

inline constexpr int kChapters = 50;
inline constexpr int kSectionsPerChapter = 10;

inline QString sectionText(int i) {
    return QString("%1.%2  Section %3")
        .arg(i / kSectionsPerChapter + 1)
        .arg(i % kSectionsPerChapter + 1)
        .arg(i);
}

inline QString bigBankPaperId(int p) {
    return QString("12/%1/26 9:00:00 AM").arg(p);
}

// Makes the bank on an empty connection (a new file or an empty database):
// `questions` questions spread over the six types, `papers` saved papers.
// Returns the section item texts.
inline QStringList fillBigBank(db::Connection& connection, int questions, int papers) {
    QStringList sections;
    db::createBank(connection);
    db::insertRequiredRows(connection);
    connection.execScript("BEGIN");
    db::Query q(&connection);
    q.setSql("INSERT INTO ZhangJie (ZJ, ZJName) VALUES (:ZJ, :Name)");
    for (int c = 0; c < kChapters; ++c) {
        q.bindText("ZJ", QString::number(c + 1));
        q.bindText("Name", QString("Chapter %1").arg(c + 1));
        q.execSql();
    }
    const int sectionCount = kChapters * kSectionsPerChapter;
    for (int s = 0; s < sectionCount; ++s)
        sections << sectionText(s);
    for (const db::QuestionType& row : db::kQuestionTypes) {
        const bool choices = row.typeId == 1;
        // Multiple choice as courses write it: half the questions with six
        // choices, a tenth with several correct ones.
        q.setSql(choices ? QString("INSERT INTO XuanZeTi (TypeID, TM, CZ, NY, A, B, C, D, E, F, "
                                   "DA) VALUES (1, :TM, :CZ, :NY, 'first', 'second', 'third', "
                                   "'fourth', :E, :F, :DA)")
                         : QString("INSERT INTO %1 (TypeID, TM, CZ, NY) VALUES (%2, :TM, :CZ, "
                                   ":NY)")
                               .arg(row.table)
                               .arg(row.typeId));
        for (int i = 0; i < questions / 6; ++i) {
            if (choices) {
                if (i % 2 == 0) {
                    q.bindText("E", "fifth");
                    q.bindText("F", "sixth");
                } else {
                    q.bindNull("E");
                    q.bindNull("F");
                }
                q.bindText("DA", i % 10 == 0 ? "AC" : "B");
            }
            q.bindText("TM", QString("Question %1: ").arg(i) + QString(400, 'x'));
            q.bindText("CZ", sections[(i * 7919) % sectionCount]);
            q.bindInt("NY", 12 + i % 3);
            q.execSql();
        }
    }
    // Saved papers of the mix the benchmarks draw: 20 questions of each of
    // the first two types, 15 of each other, spread over the tables.
    q.setSql("INSERT INTO SJ (SJDH, CJLS, ND) VALUES (:SJDH, 'admin', 'Medium')");
    db::Query t(&connection);
    t.setSql("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES (:SJDH, :T, :BH, 1)");
    unsigned next = 12345;
    for (int p = 0; p < papers; ++p) {
        const QString id = bigBankPaperId(p);
        q.bindText("SJDH", id);
        q.execSql();
        t.bindText("SJDH", id);
        for (int r = 0; r < 6; ++r) {
            t.bindInt("T", db::kQuestionTypes[r].typeId);
            for (int i = 0; i < (r < 2 ? 20 : 15); ++i) {
                next = next * 1103515245u + 12345u;
                t.bindInt("BH", 1 + (next >> 8) % (questions / 6));
                t.execSql();
            }
        }
    }
    connection.execScript("COMMIT");
    return sections;
}

} // namespace tolvane::bench
